// The echo record `Data`: 91 bytes, the same in memory and in ZEP.DAT.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zep {

using string8 = char[8];
using string15 = char[15];
using string80 = char[80];

constexpr int kMaxRecords = 300;  // the table, stamp record included
constexpr std::size_t kRecordSize = 91;

// A 16-bit signed integer stored as ZEP.DAT stores it: two bytes, least
// significant first, with no alignment of its own. It reads and writes like
// an int16_t; pass it to printf as static_cast<int>(x).
class LeInt16 {
 public:
  constexpr LeInt16() = default;
  constexpr LeInt16(int16_t v) { Set(v); }  // NOLINT: converts like an int16_t
  constexpr operator int16_t() const {      // NOLINT
    return static_cast<int16_t>(static_cast<uint16_t>(b_[0] | (b_[1] << 8)));
  }
  constexpr LeInt16& operator=(int16_t v) {
    Set(v);
    return *this;
  }
  constexpr LeInt16& operator+=(int v) { return *this = static_cast<int16_t>(*this + v); }
  constexpr LeInt16& operator-=(int v) { return *this = static_cast<int16_t>(*this - v); }
  constexpr LeInt16& operator++() { return *this += 1; }
  constexpr LeInt16& operator--() { return *this -= 1; }
  constexpr int16_t operator++(int) {
    int16_t old = *this;
    *this += 1;
    return old;
  }
  constexpr int16_t operator--(int) {
    int16_t old = *this;
    *this -= 1;
    return old;
  }

 private:
  constexpr void Set(int16_t v) {
    auto u = static_cast<uint16_t>(v);
    b_[0] = static_cast<unsigned char>(u & 0xFF);
    b_[1] = static_cast<unsigned char>(u >> 8);
  }
  unsigned char b_[2] = {0, 0};
};
static_assert(sizeof(LeInt16) == 2 && alignof(LeInt16) == 1);

// One echo (or, as record 0, the last-run stamp: date in EchoID, time in
// Source, year in EchoDay). Texts are zero-terminated inside their fields;
// the bytes after a terminator mean nothing and are kept as they are.
struct Data {
  LeInt16 NoDays;       // days without mail
  char EchoID[8];       // Exx/nnn, the key of the table
  char EchoDay[5];      // day code of the last receipt, or a mark
  char EchoName[30];    // description from the echo list
  char Source[8];       // net/node the echo comes from, or "SPONSOR"
  char sysop[20];       // sponsor's name from the echo list
  char NetNode[8];      // sponsor's net/node from the echo list
  LeInt16 ConMessDist;  // 1: the message distribution names it this run
  LeInt16 ConRec;       // 1: received since the last day change
  LeInt16 RecDup;       // 1: a further packet came the same day
  LeInt16 Sponsor;      // 1: this system sponsors the echo
  LeInt16 RoutCheck;    // 1: a routing instruction of this run names it
};

static_assert(sizeof(Data) == kRecordSize);
static_assert(offsetof(Data, NoDays) == 0);
static_assert(offsetof(Data, EchoID) == 2);
static_assert(offsetof(Data, EchoDay) == 10);
static_assert(offsetof(Data, EchoName) == 15);
static_assert(offsetof(Data, Source) == 45);
static_assert(offsetof(Data, sysop) == 53);
static_assert(offsetof(Data, NetNode) == 73);
static_assert(offsetof(Data, ConMessDist) == 81);
static_assert(offsetof(Data, ConRec) == 83);
static_assert(offsetof(Data, RecDup) == 85);
static_assert(offsetof(Data, Sponsor) == 87);
static_assert(offsetof(Data, RoutCheck) == 89);

// The record is its own file image: a record from its 91 bytes in the file,
// and back.
Data DecodeRecord(const unsigned char (&bytes)[kRecordSize]);

// The 91 bytes that stand for a record in the file.
void EncodeRecord(const Data& rec, unsigned char (&bytes)[kRecordSize]);

}  // namespace zep
