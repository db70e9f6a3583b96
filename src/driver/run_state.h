// The run state: what the phases of one run share, and only that. Whatever
// a phase uses alone (its line buffers, the path of the file it opens) is
// its own.
//
// One plain struct, zero at the start (`Days` 1). Phases read and write its
// fields by name; a test builds a fresh one with `RunState{}` (it is large:
// put it on the heap, e.g. std::make_unique<RunState>()). Fixed texts are
// written only through the helpers of platform/fixed_text.h.
#pragma once

#include <cstdint>

#include "echotable/echo_table.h"
#include "platform/files.h"

namespace zep {

constexpr int kRoutDatSize = 300;
constexpr int kMessListSize = 300;  // MessDup, MessProb
constexpr int kEchoErrSize = 100;   // RetEchoErrs, ChgEchoErrs1/2
constexpr int kFfileSize = 300;

// One routing duplicate: an echo that two routing instructions name.
struct Data2 {
  string8 EchoID;
  string8 Source1;  // source of the instruction read first
  string8 Source2;  // source of the one read later
};

struct DosDate {
  int16_t da_year;
  int8_t da_day;
  int8_t da_mon;
};

struct DosTime {
  uint8_t ti_min;
  uint8_t ti_hour;
};

struct RunState {
  // Counters and flags.
  int16_t e1 = 0;          // RoutDat entries
  int16_t e2 = 0;          // MessDup entries
  int16_t e3 = 0;          // MessProb entries
  int16_t e4 = 0;          // echo records with ConMessDist 0 (counted by ZEP.BBS)
  int16_t e5 = 0;          // RetEchoErrs entries
  int16_t e6 = 0;          // ChgEchoErrs1/2 entries
  int16_t e7 = 0;          // Ffileprob entries
  int16_t Days = 1;        // threshold of the not-received report
  int16_t FileChecks = 0;  // 1: a required input file is missing
  int16_t initfile = 0;    // 1: ZEP.DAT was missing, the table begun afresh

  // Set when a file that the run had to write could not be written: the
  // run goes on, and ends with exit status 2.
  int16_t WriteFault = 0;
  // Set when the routing instructions could not be read whole (the file
  // unreadable, or more than the lists hold): DeleteOldEchos then drops
  // nothing, so that no record is lost to a line that was never seen.
  int16_t KeepEchos = 0;

  // Paths and file names.
  pathbuf gtpath = {};  // host directory, upper case, ending in a backslash
  pathbuf RoutFile = {};
  pathbuf RoutInstFile = {};
  pathbuf MessDistFile = {};
  pathbuf ZEPfile = {};
  pathbuf ZEPErrFile = {};

  // Date and time of the run.
  DosDate date = {};
  DosTime time = {};
  char year[5] = {};
  char month[3] = {};
  char day[3] = {};
  char hour[3] = {};
  char min[3] = {};

  // The echo table: record 0 the last-run stamp, 1 to s1 - 1 the echos.
  EchoTable table;

  // Error lists.
  Data2 RoutDat[kRoutDatSize] = {};
  string8 MessDup[kMessListSize] = {};
  string8 MessProb[kMessListSize] = {};
  string8 RetEchoErrs[kEchoErrSize] = {};
  string8 ChgEchoErrs1[kEchoErrSize] = {};
  string8 ChgEchoErrs2[kEchoErrSize] = {};
  string15 Ffileprob[kFfileSize] = {};
};

}  // namespace zep
