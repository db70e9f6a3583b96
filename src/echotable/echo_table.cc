#include "echotable/echo_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep {

int EchoTable::InUse() const {
  if (s1 < 0) return 0;
  return s1 > kMaxRecords ? kMaxRecords : s1;
}

void EchoTable::SetStampDate(const char* date) { SetText(EchoData[0].EchoID, date); }
void EchoTable::SetStampTime(const char* time) { SetText(EchoData[0].Source, time); }
void EchoTable::SetStampYear(const char* year) { SetText(EchoData[0].EchoDay, year); }

bool EchoTable::FreshStamp() const { return std::strcmp(StampDate(), "00-00") == 0; }

void EchoTable::NewStamp() {
  Data& stamp = EchoData[0];
  stamp.NoDays = 0;
  SetStampDate("00-00");
  SetStampYear("0000");
  SetText(stamp.EchoName, "0");
  SetStampTime("00:00");
  SetText(stamp.sysop, "0");
  SetText(stamp.NetNode, "0");
  stamp.ConMessDist = 0;
  stamp.ConRec = 0;
  stamp.RecDup = 0;
  stamp.Sponsor = 0;
  stamp.RoutCheck = 0;
}

bool EchoTable::Add(const Data& rec) {
  if (Full()) return false;
  EchoData[s1] = rec;
  ++s1;
  sSort(*this);
  return true;
}

void EchoTable::Drop(int i) {
  SetText(EchoData[i].EchoID, "zzzzzzz");
  sSort(*this);
  --s1;
}

namespace {

// Where every echo ID ends in its field and no two compare equal, the sorted
// table is the one order of their keys, whatever way it is reached: the
// records are put in it at once. False, nothing moved, otherwise (where
// equal IDs are left as the shell sort leaves them).
bool SortDistinct(EchoTable& table) {
  const int n = table.InUse() - 1;  // the echos, from record 1
  if (n < 2) return false;
  std::array<std::pair<std::uint64_t, int>, kMaxRecords> keys;
  for (int i = 0; i < n; ++i) {
    const char* id = table.EchoData[i + 1].EchoID;
    std::uint64_t bytes;
    std::memcpy(&bytes, id, sizeof bytes);
    if (!HasZeroByte(bytes)) return false;  // compared beyond
    keys[i] = {FieldKeyOrder(table.EchoData[i + 1].EchoID), i + 1};
  }
  const auto end = keys.begin() + n;
  if (std::is_sorted(keys.begin(), end)) {
    return std::adjacent_find(keys.begin(), end, [](const auto& x, const auto& y) {
             return x.first == y.first;
           }) == end;
  }
  std::sort(keys.begin(), end);
  for (int k = 1; k < n; ++k) {
    if (keys[k].first == keys[k - 1].first) return false;
  }
  std::array<Data, kMaxRecords> sorted;
  for (int k = 0; k < n; ++k) sorted[k] = table.EchoData[keys[k].second];
  std::copy(sorted.begin(), sorted.begin() + n, table.EchoData + 1);
  return true;
}

}  // namespace

void sSort(EchoTable& table) {
  if (SortDistinct(table)) return;
  int offset = table.InUse();
  const int count = offset;
  for (;;) {
    offset /= 2;
    if (offset == 0) return;
    const int Cmprs = count - offset;
    int Swpflg;
    do {
      Swpflg = 1;
      for (int i = 1; i < Cmprs; ++i) {
        Data& lo = table.EchoData[i];
        Data& hi = table.EchoData[i + offset];
        // KeyCompare, on whole words: IDs that differ in their 8 bytes
        // compare so; only equal ones need the texts.
        const std::uint64_t x = FieldKeyOrder(lo.EchoID);
        const std::uint64_t y = FieldKeyOrder(hi.EchoID);
        if (x > y || (x == y && KeyCompare(lo.EchoID, hi.EchoID) > 0)) {
          Data temp = lo;
          lo = hi;
          hi = temp;
          Swpflg = 0;
        }
      }
    } while (Swpflg == 0);
  }
}

namespace {

// bSearch's probes, for a key in its number form; true when one of them was
// record 0.
bool Probe(const EchoTable& table, std::uint64_t key, int* avg, int* found) {
  int high = table.InUse() - 1;
  int low = 0;
  bool probed_stamp = false;
  *found = 0;
  while (*found != 1 && high >= low) {
    const int pos = (high + low) / 2;
    *avg = pos;
    probed_stamp = probed_stamp || pos == 0;
    const std::uint64_t id = FieldKeyOrder(table.EchoData[pos].EchoID);
    if (key == id) {
      *found = 1;
    } else if (key < id) {
      high = pos - 1;
    } else {
      low = pos + 1;
    }
  }
  return probed_stamp;
}

}  // namespace

void bSearch(const EchoTable& table, const char* key, int* avg, int* found) {
  Probe(table, KeyOrder(key), avg, found);
}

SearchMemo::SearchMemo(const EchoTable& table) : table_(table) { Forget(); }

void SearchMemo::Forget() {
  s1_ = table_.s1;
  for (std::int16_t& a : answers_) a = kNone;
}

void SearchMemo::bSearch(const char (&key)[8], int* avg, int* found) {
  if (table_.s1 != s1_) Forget();
  std::uint64_t bytes;
  std::memcpy(&bytes, key, sizeof bytes);
  // Only a key that ends in its field (no more than 7 characters: one of
  // its bytes is zero) is kept, under its bytes: the same bytes, the same
  // text, the same answer.
  const bool ends = HasZeroByte(bytes);
  if (!ends || table_.InUse() == 0) {
    Probe(table_, KeyOrder(key), avg, found);
    return;
  }
  std::size_t at = (bytes * 0x9e3779b97f4a7c15ULL) >> (64 - 10);
  static_assert(kSlots == 1 << 10);
  for (int probe = 0; probe < kProbes; ++probe, at = (at + 1) % kSlots) {
    const std::int16_t answer = answers_[at];
    if (answer != kNone && keys_[at] == bytes) {
      *found = answer >= kMaxRecords ? 1 : 0;
      *avg = answer - (*found == 1 ? kMaxRecords : 0);
      return;
    }
    if (answer != kNone) continue;
    if (!Probe(table_, FieldKeyOrder(key), avg, found)) {
      keys_[at] = bytes;
      answers_[at] = static_cast<std::int16_t>(*avg + (*found == 1 ? kMaxRecords : 0));
    }
    return;
  }
  Probe(table_, FieldKeyOrder(key), avg, found);
}

bool StampIs(const Data& stamp, const char (&date)[8], const char (&time)[8],
             const char (&year)[5]) {
  return strncmp(stamp.EchoID, date, sizeof date) == 0 &&
         strncmp(stamp.Source, time, sizeof time) == 0 &&
         strncmp(stamp.EchoDay, year, sizeof year) == 0;
}

bool SameStamp(const Data& stamp, const EchoTable& table) {
  const Data& now = table.EchoData[0];
  return StampIs(stamp, now.EchoID, now.Source, now.EchoDay);
}

}  // namespace zep
