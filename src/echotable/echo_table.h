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

// Puts records 1 to s1 - 1 in ascending order of EchoID by the
// diminishing-gap exchange sort: gaps s1/2, s1/4, ... 1, the passes at each
// gap repeated until one exchanges nothing. Not stable. Record 0 and the
// records from s1 on are never touched.
void sSort(EchoTable& table);

// Binary search of records 0 to s1 - 1 for `key`. Stores the position
// probed through `avg` at every probe (the midpoint taken downwards) and
// sets `found` to 1 on a hit, else 0. With s1 of 0 or less nothing is
// probed and *avg keeps its value. Record 0 acts as a sentinel below every
// echo ID.
void bSearch(const EchoTable& table, const char* key, int* avg, int* found);

}  // namespace zep
