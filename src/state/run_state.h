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

#include "echotable/calendar.h"
#include "echotable/echo_table.h"
#include "platform/files.h"
#include "platform/text_reader.h"

namespace zep {

constexpr int kRoutDatSize = 300;
constexpr int kMessListSize = 300;  // MessDup, MessProb
constexpr int kEchoErrSize = 100;   // RetEchoErrs, ChgEchoErrs1/2
constexpr int kFfileSize = 300;
// Host file errors: this many problems, and one more entry for the line
// that says the list overflowed.
constexpr int kHostFileErrSize = 50;
constexpr int kHostFileErrWidth = 256;
using HostErrText = char[kHostFileErrWidth];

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

// What a list of the run left out once it was full: how many entries, the
// first of them by name, and whether the list's message has been said.
struct ListOverflow {
  int count = 0;
  string15 first = {};
  bool said = false;
};

struct RunState {
  // Counters and flags.
  int16_t e1 = 0;                // RoutDat entries
  int16_t e2 = 0;                // MessDup entries
  int16_t e3 = 0;                // MessProb entries
  int16_t e4 = 0;                // echo records with ConMessDist 0 (counted by ZEP.BBS)
  int16_t e5 = 0;                // RetEchoErrs entries
  int16_t e6 = 0;                // ChgEchoErrs1/2 entries
  int16_t e7 = 0;                // Ffileprob entries
  int16_t HostFileErrCount = 0;  // HostFileErrs entries
  int16_t Days = 1;              // threshold of the not-received report
  int16_t FileChecks = 0;        // 1: a required input file is missing
  // 0: the table loaded from ZEP.DAT. Else the table is begun afresh:
  // 1 ZEP.DAT was missing (a first run), 2 it held no whole record (damaged).
  int16_t initfile = 0;

  // Set when a file that the run had to write could not be written: the
  // run goes on, and ends with exit status 2.
  int16_t WriteFault = 0;
  // Set when the routing instructions could not be read whole (the file
  // unreadable, or more than the lists hold): DeleteOldEchos then drops
  // nothing, so that no record is lost to a line that was never seen.
  int16_t KeepEchos = 0;

  // Paths and file names.
  PathText gtpath = {};  // host directory, upper case, ending in a backslash
  PathText RoutFile = {};
  PathText RoutInstFile = {};
  PathText MessDistFile = {};
  PathText ZEPfile = {};
  PathText ZEPErrFile = {};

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
  // The receipt calendar; its rows stand beside the table's records from
  // the bagger log on (AlignCalendar).
  Calendar calendar;

  // Error lists.
  Data2 RoutDat[kRoutDatSize] = {};
  string8 MessDup[kMessListSize] = {};
  string8 MessProb[kMessListSize] = {};
  string8 RetEchoErrs[kEchoErrSize] = {};
  string8 ChgEchoErrs1[kEchoErrSize] = {};
  string8 ChgEchoErrs2[kEchoErrSize] = {};
  string15 Ffileprob[kFfileSize] = {};
  // Problems with the host's files that kept the run from reading one whole
  // (or from keeping all it read): the console text of each, without its
  // leading CR LF. Filled only through SayHostFileError.
  HostErrText HostFileErrs[kHostFileErrSize + 1] = {};
  ListOverflow HostFileErrsLeftOut;
};

// Whether a list that holds `held` of its `size` entries takes one more.
// When it does not, the entry (`name`) is left out (LeaveOut).
bool HasRoom(int held, int size, ListOverflow& out, const char* name);
void LeaveOut(ListOverflow& out, const char* name);

// Says, as SayHostFileError does, that a list was full: once, and only
// when it left something out. A list says it at its first entry left out
// (naming that entry) or after its walk (saying how many).
[[gnu::format(printf, 4, 5)]] void SayListFull(RunState& rs, Env& env, ListOverflow& out,
                                               const char* fmt, ...);

// Says a problem with a host file on the console, as Env::Say does (the
// text begins with "\r\n"), and records it in HostFileErrs for the error
// report: the text without its leading CR LF, any other CR or LF in it
// turned into a blank (an entry is one line of the report), cut at the
// entry's width. A text that the list holds already is not recorded again
// (a file that two walks read, GT.CNF read for each key). Past
// kHostFileErrSize problems the list records, and the console says, once,
// that it is full; later problems are only said.
[[gnu::format(printf, 3, 4)]] void SayHostFileError(RunState& rs, Env& env, const char* fmt, ...);

// SayHostFileError for a file some of whose lines held zero bytes (the text
// of platform's ZeroLinesMessage). True when there were such lines.
bool SayHostZeroLines(RunState& rs, Env& env, int zero_lines, const char* path, const char* level);
bool SayHostZeroLines(RunState& rs, Env& env, const FileReader& in, const char* path,
                      const char* level);

}  // namespace zep
