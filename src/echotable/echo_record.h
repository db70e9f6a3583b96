// The echo record `Data`: 91 bytes, the same in memory and in ZEP.DAT.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zep {

using string8 = char[8];
using string15 = char[15];
using string25 = char[25];
using string80 = char[80];
using string180 = char[180];

constexpr int kMaxRecords = 300;  // the table, stamp record included
constexpr std::size_t kRecordSize = 91;

#pragma pack(push, 1)
// One echo (or, as record 0, the last-run stamp: date in EchoID, time in
// Source, year in EchoDay). Texts are zero-terminated inside their fields;
// the bytes after a terminator mean nothing and are kept as they are.
struct Data {
  int16_t NoDays;       // days without mail
  char EchoID[8];       // Exx/nnn, the key of the table
  char EchoDay[5];      // day code of the last receipt, or a mark
  char EchoName[30];    // description from the echo list
  char Source[8];       // net/node the echo comes from, or "SPONSOR"
  char sysop[20];       // sponsor's name from the echo list
  char NetNode[8];      // sponsor's net/node from the echo list
  int16_t ConMessDist;  // 1: the message distribution names it this run
  int16_t ConRec;       // 1: received since the last day change
  int16_t RecDup;       // 1: a further packet came the same day
  int16_t Sponsor;      // 1: this system sponsors the echo
  int16_t RoutCheck;    // 1: a routing instruction of this run names it
};
#pragma pack(pop)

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

// A record from its 91 bytes in the file (integers least significant byte
// first, whatever the machine).
Data DecodeRecord(const unsigned char (&bytes)[kRecordSize]);

// The 91 bytes that stand for a record in the file.
void EncodeRecord(const Data& rec, unsigned char (&bytes)[kRecordSize]);

}  // namespace zep
