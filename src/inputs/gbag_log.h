// The bagger log GBAG.LOG: days and receipts.
//
// A line is considered when it begins with a space or "1" followed by a
// digit; its first three tokens are a date (mm-dd), a time (hh:mm) and a
// word ("UNPACK:", "PACK:", a packet name or anything else). A considered
// line is dated when its date has "-" at index 2; every other line is passed
// over. The log carries no year: each time the date goes down from one
// dated line to the next, a new year begins. Where the log holds the
// stamp's day (the newest dated line of the stamp's date), that line is of
// the stamp's year, and the years of every other line follow from it,
// whatever the clock says. Only where it does not (a fresh stamp, a log cut
// shorter) does the run's day place the log: the last dated line belongs to
// the run's year, or the year before when its month-day is later than the
// run's. So (year, date) never decreases through the log.
//
// Record 0 of the table is the last-run stamp: EchoID the date, Source the
// time, EchoDay the year of the newest log day read; "00-00" is a fresh
// stamp. A dated line later than the stamp by (year, date) closes a day and
// becomes the stamp (with a fresh stamp, the first dated line does); a dated
// line's word is looked at when the line is not earlier than the stamp as it
// stood before the line (a later day, or the stamp day at or after the stamp
// time), so the stamp day is read again at every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "echotable/echo_table.h"
#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// Width of the line buffer: lines are read in pieces of at most 179
// characters.
constexpr int kGbagLine = 180;

// The log is read backwards from its end in blocks of this many bytes at
// first, each block twice the one after it up to kGbagBlockMax.
constexpr std::uint64_t kGbagBlock = 1 << 16;
constexpr std::uint64_t kGbagBlockMax = 1 << 20;

// The phase: reads gtpath + "GBAG.LOG" from the stamp on, closing a day
// (EchoDayAdd) at every later date, which opens a log day in the calendar,
// and recording every packet of an
// "UNPACK:" stretch (GbaglogData); moves the stamp. The log is read up to
// where it ended when it was opened: lines added while it is read wait for
// the next run. A stamp of the run's year more than half a year after the
// run's day (an earlier version's, which wrote the run's year) first takes
// the year before; the phase says so. With a fresh stamp the log is read
// once from its start; else it is first read backwards from its end, the
// years of its dated lines assigned on the way, back to the stamp's day and
// a dated line earlier than it (to the log's start where it holds no
// stamp's day), and then forward from there, so a run reads little more
// than what is new. A stamp left later than the run's day says that the
// clock is behind the log: a host-file error. A log that cannot be opened,
// or read backwards, is said on the console and changes nothing more; a
// read error later ends the reading there (as if the log ended), and is
// said too.
void GetGbaginfo(RunState& rs, Env& env);

// What the log holds, as the reading of the days sees it: the date (mm-dd)
// of its first and of its last dated line, and whether a dated line has the
// date `stamp_date` (the table's stamp). `dated` is false for a log without
// dated lines.
struct LogSurvey {
  bool dated = false;
  std::string first;
  std::string newest;
  bool holds_stamp = false;
};

// Reads the whole log `path` once from its start into `survey`. False when
// it cannot be opened or read; `reason` then says why.
bool SurveyLog(Env& env, const char* path, const char* stamp_date, LogSurvey* survey,
               std::string* reason);

// Splits a line into its date `a`, time `b` and word `c` (the first three
// tokens, each at most 79 characters; a missing one is empty). A date or
// time of exactly 4 characters gets a leading "0"; a time that begins with
// "24" has those two characters replaced by "00". Returns the length of `c`.
std::size_t GetlineBreakdown(const char* get, char (&a)[80], char (&b)[80], char (&c)[80]);
// The same of a piece of FileReader::NextLine, `len` bytes at `get`, which
// may be read beyond its end (its tokens are found a word at a time).
std::size_t GetlineBreakdown(const char* get, std::size_t len, char (&a)[80], char (&b)[80],
                             char (&c)[80]);

// Records a receipt of the packet named `c`: for an echo the table holds,
// the first packet since the last day close sets ConRec 1, EchoDay to the
// receipt day and NoDays 0; a further one sets RecDup 1. Other names change
// nothing. The echo is found by bSearch, through `search` when it is given.
void GbaglogData(RunState& rs, std::string_view c, SearchMemo* search = nullptr);

// Closes the current day: says "EchoDayAdd..." with the stamp time and date,
// raises NoDays of every echo not received (ConRec 0) and clears it for every
// echo received, marking its mail on the closing day in the calendar; then
// clears ConRec, and gives every sponsored echo NoDays 0
// and EchoDay " NA ". Record 0 is not touched.
void EchoDayAdd(RunState& rs, Env& env);

}  // namespace zep
