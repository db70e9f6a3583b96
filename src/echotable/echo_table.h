// The echo table: the records of every carried echo, in order of echo ID,
// with the last-run stamp in record 0; how it is kept in order, searched,
// grown and shrunk.
#pragma once

#include <cstdint>

#include "echotable/echo_record.h"

namespace zep {

// Records 0 to s1 - 1 are in use: record 0 is the last-run stamp, records 1
// to s1 - 1 are the echos, in ascending order of EchoID by KeyCompare
// whenever a phase looks one up. Records from s1 on are free (their bytes
// mean nothing). The stamp's date begins with a digit or is empty, so it
// sorts below every echo ID and serves the search as a sentinel.
struct EchoTable {
  Data EchoData[kMaxRecords] = {};
  int16_t s1 = 0;  // records in use, the stamp included: the next record goes here

  // s1, never more than the table holds (nor below 0).
  int InUse() const;
  bool Full() const { return s1 >= kMaxRecords; }

  // The last-run stamp: how far the bagger log has been read. Its date
  // (MM-DD, "00-00" in a fresh stamp) is held in EchoID, its time (HH:MM) in
  // Source and its year (four digits) in EchoDay.
  const char* StampDate() const { return EchoData[0].EchoID; }
  const char* StampTime() const { return EchoData[0].Source; }
  const char* StampYear() const { return EchoData[0].EchoDay; }
  void SetStampDate(const char* date);
  void SetStampTime(const char* time);
  void SetStampYear(const char* year);
  // A fresh stamp has seen no line of the bagger log yet.
  bool FreshStamp() const;
  // Record 0 becomes a fresh stamp: "00-00", "00:00", "0000", "0" in the
  // other texts and 0 in every number.
  void NewStamp();

  // Adds `rec` at index s1, raises s1 and sorts the table, so that the
  // record stands in its place. False, with nothing changed, when the table
  // is full.
  bool Add(const Data& rec);

  // Drops echo record `i` (1 to s1 - 1): its EchoID becomes "zzzzzzz",
  // which sorts after every echo ID, the table is sorted (the record moves
  // to s1 - 1 and the records behind `i` one place forward) and s1 falls by
  // one. Every other record keeps its fields.
  void Drop(int i);
};

// True when `stamp` (a record 0) holds the stamp of the date, time and year
// given (in the stamp's own fields' widths).
bool StampIs(const Data& stamp, const char (&date)[8], const char (&time)[8],
             const char (&year)[5]);

// True when `stamp` (a record 0) holds the table's stamp: its date, time
// and year.
bool SameStamp(const Data& stamp, const EchoTable& table);

// Puts records 1 to s1 - 1 in ascending order of EchoID by the
// diminishing-gap exchange sort: gaps s1/2, s1/4, ... 1, the passes at each
// gap repeated until one exchanges nothing. Not stable. Record 0 and the
// records from s1 on are never touched.
void sSort(EchoTable& table);

// Binary search of records 0 to s1 - 1 for `key`. Stores the position
// probed through `avg` at every probe (the midpoint taken downwards) and
// sets `found` to 1 on a hit, else 0. With s1 of 0 or less nothing is
// probed and *avg keeps its value. Record 0 acts as a sentinel below every
// echo ID. Keys compare by KeyCompare, as whole numbers (KeyOrder): the IDs
// are texts of at most 7 characters in their 8-byte fields.
void bSearch(const EchoTable& table, const char* key, int* avg, int* found);

// bSearch for a reader that looks up the same few keys again and again (the
// bagger log: a packet for most echos every day): it remembers the answers
// bSearch gave for the keys it has been asked (texts of at most 7
// characters in 8-byte fields, as the packet-name rule builds them), and
// gives them again. So it holds only while the table keeps its echo IDs
// (records 1 to s1 - 1) as they were; when s1 changes it forgets. An answer
// whose search looked at record 0, the stamp, whose date changes as the log
// is read, is not kept: such a key is searched again each time.
class SearchMemo {
 public:
  explicit SearchMemo(const EchoTable& table);
  void bSearch(const char (&key)[8], int* avg, int* found);

 private:
  static constexpr int kSlots = 1 << 10;
  static constexpr int kProbes = 8;
  static constexpr std::int16_t kNone = -1;
  void Forget();

  const EchoTable& table_;
  int s1_ = 0;
  // The keys asked (their 8 bytes as they stand), and for each the answer:
  // avg, with found 1 as avg + kMaxRecords; kNone for a free slot.
  std::uint64_t keys_[kSlots] = {};
  std::int16_t answers_[kSlots] = {};
};

}  // namespace zep
