// The receipt calendar: for each echo of the table, on which of its known
// days it had mail, and the dates of the log days; kept between runs in
// ZEP.HIS beside ZEP.DAT. Its byte format lives here alone (EncodeCalendar,
// DecodeCalendar), and so does the rhythm read out of it (RhythmOf).
//
// A log day is a day the bagger log holds: each day close counts one. The
// open day is the stamp's day, the newest log day; its marks stay from run
// to run until it closes. An echo's known days are the log days since it
// joined the table (the day open when it joined the first of them), at most
// the last kCalendarDays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "echotable/echo_table.h"
#include "platform/env.h"
#include "platform/files.h"

namespace zep {

constexpr int kCalendarDays = 366;
constexpr int kCalendarVersion = 2;
// 8 bytes of the echo ID, 2 of the known days, the marks a bit a day.
constexpr std::size_t kCalendarMarkBytes = (kCalendarDays + 7) / 8;
constexpr std::size_t kCalendarRowSize = 8 + 2 + kCalendarMarkBytes;
constexpr std::size_t kCalendarHeadSize = 60;
constexpr std::size_t kCalendarDaySize = 4;

// The date of a log day: the year as the log's years are counted, and the
// month and day of its date (0 for a date that holds no such number).
struct LogDate {
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;

  bool operator==(const LogDate&) const = default;
};

// The log day of `date_text` (mm-dd, as the day close cut it) in `year`.
LogDate LogDateOf(int year, const char* date_text);

// One echo's marks: bit k (of mail[k / 64], from the least significant)
// is set when it had mail k log days before the open day; only bits below
// `known` are ever set.
struct CalendarRow {
  char EchoID[8] = {};
  int16_t known = 0;
  uint64_t mail[(kCalendarDays + 63) / 64] = {};

  bool Mail(int k) const { return ((mail[k / 64] >> (k % 64)) & 1U) != 0; }
};

// Row 0 stands for the stamp and holds nothing; rows 1 to rows - 1 are
// echos in ascending order of echo ID. Once aligned with a table
// (AlignCalendar), row i is the echo of table record i.
struct Calendar {
  int16_t days = 0;  // log days held, the open day among them
  // date[0] is the open day, date[k] the log day k days before it.
  LogDate date[kCalendarDays] = {};
  int16_t rows = 0;
  CalendarRow row[kMaxRecords] = {};
  // The table's stamp when the calendar was saved: date, time and year.
  char stamp_date[8] = {};
  char stamp_time[8] = {};
  char stamp_year[5] = {};
  // The stamp of the table the night began from, the table ZEP.BAK keeps
  // (empty when not known): a calendar saved with it is a run ahead of
  // that table, which a run killed before its table was saved, or a
  // ZEP.BAK copied over ZEP.DAT, leaves beside it.
  char prior_date[8] = {};
  char prior_time[8] = {};
  char prior_year[5] = {};

  // Row i had mail on the open day.
  void Mark(int i) {
    if (days <= 0 || i <= 0 || i >= rows) return;
    if (behind == 0) {
      row[i].mail[0] |= 1U;
    } else {
      recent[i] |= uint64_t{1} << (64 - behind);
    }
  }
  // A day close: the log day of `date_text` (mm-dd) in `year` is now the
  // open day, a known day of every row.
  void OpenDay(int year, const char* date_text);

  // Day closes one after the other (a log's reading): between DeferRows and
  // SettleRows the rows move only every kDeferredCloses day closes, not at
  // each (a day close of a long log would otherwise shift every row's
  // year), and they are read only after SettleRows.
  void DeferRows() { deferring = true; }
  void SettleRows();
  void MoveRows();  // by the day closes they are behind

  // The day closes the rows have not yet moved by, and the marks of the
  // days those opened: the day opened by the j-th of them in bit 64 - j.
  static constexpr int kDeferredCloses = 63;
  bool deferring = false;
  int behind = 0;
  uint64_t recent[kMaxRecords] = {};
  // The years of every log day held move by `by` (the log's years counted
  // anew).
  void ShiftYears(int by);
  // The `k` newest log days are no longer held: the log day k days before
  // the open day is open again, with its marks; rows of echos that joined
  // after it go.
  void DropNewest(int k);
};

// Row `i` of the table: marks the open day for every echo record with
// ConRec 1 (a receipt counted since the last day close).
void MarkReceived(Calendar& cal, const EchoTable& table);

// Lays the rows out as the table's records: each echo keeps its row (found
// by echo ID), an echo without one gets a new row whose first known day is
// the open day, and rows of echos the table no longer holds are dropped.
// A calendar without a log day for a table whose stamp has seen one begins
// with the stamp's day as its open day.
void AlignCalendar(Calendar& cal, const EchoTable& table);

// The calendar's stamp becomes the table's.
void StampCalendar(Calendar& cal, const EchoTable& table);
// The calendar was saved with this stamp (a table's record 0).
bool SameStamp(const Calendar& cal, const Data& stamp);
// The night the calendar is kept for began from the table of `stamp` (the
// stamp a run loaded, when the run moves it).
void SetPriorStamp(Calendar& cal, const Data& stamp);

// How a calendar read stands to a table (its record 0, `stamp`).
enum class CalendarFit {
  kSame,      // saved with this table
  kRunAhead,  // saved by a run that began from this table and whose table
              // was not kept: now rolled back to the table's stamp day
  kOther,     // saved with another table: its days cannot be trusted
};
// Rolls a calendar a run ahead back to the table's stamp day (its later
// days are read again from the log by the run) and gives it the table's
// stamp; the receipts it held of that day stay, and the run's marks of the
// lines it reads again are the same marks.
CalendarFit FitCalendar(Calendar& cal, const Data& stamp);

// The row of `echo_id` (rows 1 on, by KeyCompare), or nullptr.
const CalendarRow* FindRow(const Calendar& cal, const char* echo_id);

// The file image of a calendar, and the calendar from one (of this version,
// or of version 1, which knew no prior stamp). False with `reason` when the
// bytes are no calendar of either: `*version` is then the version they hold
// (0 when they are no receipt calendar at all).
std::vector<unsigned char> EncodeCalendar(const Calendar& cal);
bool DecodeCalendar(const unsigned char* bytes, std::size_t size, Calendar* cal,
                    std::string* reason, int* version);

// The calendar of a run: `gtpath` + "ZEP.HIS", read for `table` as
// GetData loaded it. A missing file is a calendar without a day. One that
// is damaged, of another version, no calendar at all, or saved with
// another table's stamp is said on the console and left out: the run keeps
// what the table and its log give. One a run ahead of the table is rolled
// back to it (FitCalendar), and said. One that exists but cannot be
// read (a symbolic link at its name among them, which is never followed)
// is said too, and `*keep` becomes false: the run then leaves the file as
// it is.
void GetCalendar(Calendar& cal, Env& env, const char* gtpath, const EchoTable& table, bool* keep);

// Writes the calendar, with the table's stamp, to `gtpath` + "ZEP.HIS" as
// SaveData writes ZEP.DAT: whole or not at all. False on a failure, which
// the console names; the old file is then left as it was.
bool SaveCalendar(Calendar& cal, Env& env, const char* gtpath, const EchoTable& table);

enum class CalendarLoad {
  kRead,        // the calendar is in `cal`
  kMissing,     // no such file
  kUnreadable,  // it exists but cannot be read
  kDamaged,     // read, but no calendar of this version (reason says why)
};

// Reads the calendar at `path`; `reason` says why one could not be used.
// With AtLink::kRefuse a symbolic link at `path` is kUnreadable.
CalendarLoad ReadCalendar(Env& env, const char* path, Calendar* cal, std::string* reason,
                          AtLink links = AtLink::kFollow);

// The rhythm of an echo from its row and its days without mail as the
// table has them (NoDays): the days with mail among its newest 7, 30, 90
// and 365 known days (the open day included); its usual silence, the
// longest run of known days without mail among the 90 known days that end
// with its newest day with mail (-1, none, when those hold fewer than 3
// days with mail); and whether its days without mail exceed it.
struct Rhythm {
  int mail_7 = 0;
  int mail_30 = 0;
  int mail_90 = 0;
  int mail_365 = 0;
  int usual_silence = -1;
  bool beyond_usual = false;
};
constexpr int kUsualWindow = 90;
constexpr int kUsualMailDays = 3;
Rhythm RhythmOf(const CalendarRow& row, int no_days);

}  // namespace zep
