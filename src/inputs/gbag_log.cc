#include "inputs/gbag_log.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "inputs/packet_name.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

// The line filter: a space or "1", then a digit.
bool IsConsidered(const char* g) {
  return (g[0] == ' ' || g[0] == '1') && g[1] >= '0' && g[1] <= '9';
}

// A text of the log as the rules compare it: cut to the 7 characters the
// stamp holds (so that the stamp holds what was compared), in the number
// form of the key comparison (KeyOrder).
std::uint64_t StampKey(const char* text) { return KeyOrder(text) & ~std::uint64_t{0xff}; }
// The same of a text in a field of 8 bytes or more, read a word at once.
template <std::size_t N>
[[gnu::always_inline]] inline std::uint64_t FieldStampKey(const char (&field)[N]) {
  return FieldKeyOrder(field) & ~std::uint64_t{0xff};
}

// A dated line taken apart (GetlineBreakdown), with its date and time as
// the rules compare them.
struct LogLine {
  char a[80];
  char b[80];
  char c[80];
  std::size_t word;  // the length of c
  std::uint64_t date;
  std::uint64_t time;
};

// Takes the piece `g` of `len` bytes (a piece of NextLine) apart: false when it is no dated line
// (not considered, or its date has no "-" at index 2).
bool ReadDatedLine(const char* g, std::size_t len, LogLine* line) {
  if (!IsConsidered(g)) return false;
  line->word = GetlineBreakdown(g, len, line->a, line->b, line->c);
  if (line->a[0] == '\0' || line->a[1] == '\0' || line->a[2] != '-') return false;
  if constexpr (std::endian::native == std::endian::little) {
    // Each field was set by SetText: its first word holds zeros after the
    // text's end.
    std::uint64_t date, time;
    std::memcpy(&date, line->a, sizeof date);
    std::memcpy(&time, line->b, sizeof time);
    line->date = WordKeyOrder(date) & ~std::uint64_t{0xff};
    line->time = WordKeyOrder(time) & ~std::uint64_t{0xff};
  } else {
    line->date = FieldStampKey(line->a);
    line->time = FieldStampKey(line->b);
  }
  return true;
}

// The leading number of a text (an optional sign, then digits), or
// `fallback` when it has no digit.
int ParseNumber(const char* text, int fallback) {
  int sign = 1;
  if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1 : 1;
  if (*text < '0' || *text > '9') return fallback;
  long value = 0;
  for (; *text >= '0' && *text <= '9' && value < 100000; ++text) value = value * 10 + (*text - '0');
  return static_cast<int>(sign * value);
}

// The run's own day, from the run-state texts.
struct RunDay {
  int year = 0;
  std::uint64_t md = 0;  // mm-dd, as the rules compare it
};

RunDay RunDayOf(const RunState& rs) {
  RunDay run;
  run.year = ParseNumber(rs.year, 0);
  char md[8];
  FormatText(md, "%02d-%02d", ParseNumber(rs.month, 0) % 100, ParseNumber(rs.day, 0) % 100);
  run.md = StampKey(md);
  return run;
}

// The stamp's year as a number; a stamp year without digits (a damaged
// record 0) is taken as the run's year.
int StampYearOf(const EchoTable& table, const RunDay& run) {
  return ParseNumber(table.StampYear(), run.year);
}

// The years of dated lines read one after the other: each time the date
// goes down from one dated line to the next, a new year begins. Where the
// run's day places the log, it counts as one more dated line after the
// log's last, of the run's year: so the last line belongs to the run's
// year, or to the year before when its month-day is later than the run's.
class YearCount {
 public:
  // Takes the next dated line's date: true when it is the date of the
  // dated line before it (nothing changes then).
  bool Take(std::uint64_t date) {
    if (dated_ && date == date_) return true;
    if (dated_ && date < date_) ++year_;
    if (!dated_) first_ = date;
    dated_ = true;
    date_ = date;
    return false;
  }
  // Goes on as if the next dated line were the first, of `year`.
  void StartAt(int year) {
    dated_ = false;
    year_ = year;
  }
  bool dated() const { return dated_; }
  int year() const { return year_; }              // of the last dated line
  std::uint64_t date() const { return date_; }    // of the last dated line
  std::uint64_t first() const { return first_; }  // of the first one

 private:
  bool dated_ = false;
  int year_ = 0;
  std::uint64_t date_ = 0;
  std::uint64_t first_ = 0;
};

// Says "Cannot read": the log changes nothing.
void SayUnread(RunState& rs, Env& env, const char* path, const std::string& reason) {
  SayHostFileError(rs, env, "\r\nERROR! Cannot read %s (%s). Days and receipts not counted.", path,
                   reason.c_str());
}

// ------------------------------------------------------------ backwards

// Where the forward reading starts: a line start, and the year of the first
// dated line at or after it.
struct Start {
  std::uint64_t offset = 0;
  int year = 0;
};

// Reads the log backwards from `end`, block by block, each block cut into
// its pieces by the one cutter, its dated lines' years counted from the
// block after it. The years are the stamp's where the log holds the stamp
// day: the newest dated line of the stamp's date is of the stamp's year,
// whatever the clock says. Until that line is found they are counted from
// the run's day after the last line, which places the log where it does not
// hold the stamp day. The reading stops at a block whose first dated line is
// earlier than the stamp by (year, date), or at the log's start: every line
// before that block is earlier than the stamp, so the reading of the days
// can start there. While the stamp day is not found, the first such block
// is only noted, and the search goes on to the log's start. False on a read
// error.
bool FindStart(FileReader& in, const RunDay& run, const EchoTable& table, std::uint64_t end,
               Start* start) {
  const int stamp_year = StampYearOf(table, run);
  const std::uint64_t stamp_date = StampKey(table.StampDate());
  // The first dated line after the block (the run's day after the last
  // block): its date and year.
  std::uint64_t after_date = run.md;
  int after_year = run.year;
  bool anchored = false;  // the stamp day is found: the years are the stamp's
  bool placed = false;    // where the run's day puts the start is noted
  Start by_run;
  std::uint64_t block = kGbagBlock;
  const char* g;
  std::size_t len;
  LogLine line{};  // the bytes after each text's end are read too
  for (std::uint64_t high = end;;) {
    std::uint64_t low = 0;
    if (high > block && !in.LineStartBefore(high - block, &low)) return false;
    in.ReadRegion(low, high);
    YearCount years;
    bool held = false;
    int held_year = 0;  // of the block's newest line of the stamp's date, from its first line's
    while (in.NextLine(kGbagLine, &g, &len)) {
      if (!ReadDatedLine(g, len, &line)) continue;
      years.Take(line.date);
      if (!anchored && line.date == stamp_date) {
        held = true;
        held_year = years.year();
      }
    }
    if (in.Failed()) return false;
    if (years.dated()) {
      const std::uint64_t first_date = years.first();
      years.Take(after_date);
      int first_year = after_year - years.year();
      if (held) {
        first_year = stamp_year - held_year;
        anchored = true;
      }
      const bool before = low == 0 || first_year < stamp_year ||
                          (first_year == stamp_year && first_date < stamp_date);
      if (before && anchored) {
        *start = Start{low, first_year};
        return true;
      }
      if (before && !placed) {
        by_run = Start{low, first_year};
        placed = true;
      }
      if (low == 0) {
        *start = by_run;
        return true;
      }
      after_date = first_date;
      after_year = first_year;
    } else if (low == 0) {
      *start = !anchored && placed ? by_run : Start{0, after_year};
      return true;
    }
    high = low;
    if (block < kGbagBlockMax) block *= 2;
  }
}

// ------------------------------------------------------------ forwards

struct Reading {
  YearCount years;               // of the lines read
  bool fresh = false;            // the stamp is still fresh
  int stamp_year = 0;            // the stamp's year, counted as `years` counts
  std::uint64_t stamp_date = 0;  // the stamp's date and time, as the rules compare them
  std::uint64_t stamp_time = 0;
  int order = 0;       // the last dated line's day against the stamp after that line
  bool moved = false;  // the stamp has moved
  bool check = false;  // the unpacking flag
};

// The word of an examined line: the unpacking flag set or cleared, or a
// receipt. A word can be equal to a keyword by KeyCompare only when its
// first character is the keyword's, in either case: that character picks
// the one comparison that can hold.
void Examine(RunState& rs, SearchMemo& search, Reading* r, const char* c, std::size_t len) {
  switch (UpperAsciiChar(c[0])) {
    case 'U':
      if (KeyCompare(c, "UNPACK:") == 0) r->check = true;
      break;
    case 'P':
      if (KeyCompare(c, "PACK:") == 0) r->check = false;
      break;
    default:
      if (r->check && (c[0] == 'E' || c[0] == 'Q')) GbaglogData(rs, {c, len}, &search);
      break;
  }
}

// One dated line, against the stamp as it stands before it.
void TakeLine(RunState& rs, Env& env, SearchMemo& search, Reading* r, const LogLine& line) {
  EchoTable& table = rs.table;
  int order;
  if (r->years.Take(line.date)) {
    order = r->order;  // the same day as the line before
  } else if (r->fresh) {
    order = 1;
  } else {
    order = r->years.year() - r->stamp_year;
    if (order == 0) order = (line.date > r->stamp_date) - (line.date < r->stamp_date);
  }
  if (order >= 0) {
    const bool examined = order > 0 || line.time >= r->stamp_time;
    if (order > 0) {
      EchoDayAdd(rs, env);
      table.SetStampDate(line.a);  // cut to the width it was compared at
      table.SetStampTime(line.b);
      r->stamp_date = line.date;
      r->stamp_time = line.time;
      r->stamp_year = r->years.year();
      rs.calendar.OpenDay(r->stamp_year, table.StampDate());
      r->fresh = false;
      r->moved = true;
    }
    if (examined) Examine(rs, search, r, line.c, line.word);
  }
  // A later day has become the stamp day.
  r->order = order > 0 ? 0 : order;
}

// Goes through the dated lines `in` gives, closing days and recording
// receipts. False on a read error.
bool ReadDays(RunState& rs, Env& env, FileReader& in, Reading* r) {
  SearchMemo search(rs.table);  // only the stamp changes while the log is read
  const char* g;
  std::size_t len;
  LogLine line{};  // the bytes after each text's end are read too
  rs.calendar.DeferRows();
  while (in.NextLine(kGbagLine, &g, &len)) {
    if (ReadDatedLine(g, len, &line)) TakeLine(rs, env, search, r, line);
  }
  rs.calendar.SettleRows();
  return !in.Failed();
}

// Reads the opened log (GetGbaginfo below); the number of the lines read
// that hold zero bytes.
int ReadLog(RunState& rs, Env& env, FileReader& in, const char* path) {
  const RunDay run = RunDayOf(rs);
  EchoTable& table = rs.table;
  const std::uint64_t end = in.Size();
  Reading r;
  r.fresh = table.FreshStamp();
  const bool from_fresh = r.fresh;
  r.stamp_date = StampKey(table.StampDate());
  r.stamp_time = StampKey(table.StampTime());
  Start start;
  if (!r.fresh) {
    if (!FindStart(in, run, table, end, &start)) {
      SayUnread(rs, env, path, in.Reason());
      return 0;
    }
    r.years.StartAt(start.year);
    r.stamp_year = StampYearOf(table, run);
  }
  const int zero_before = in.ZeroLines();
  in.ReadRegion(start.offset, end);
  if (!ReadDays(rs, env, in, &r)) {
    SayHostFileError(rs, env,
                     "\r\nERROR! Reading %s stopped (%s); the lines after it were not read.", path,
                     in.Reason().c_str());
  }
  if (r.moved) {
    // From a fresh stamp the years were counted from the first dated line;
    // the run's day after the last one read gives them.
    int year = r.stamp_year;
    if (from_fresh) {
      r.years.Take(run.md);
      year += run.year - r.years.year();
      rs.calendar.ShiftYears(run.year - r.years.year());
    }
    char text[8];
    FormatText(text, "%d", year);
    table.SetStampYear(text);
  }
  return in.ZeroLines() - zero_before;
}

// The day of the year of a month and day (of a leap year, so that every
// date has its own), and half a year in those days.
constexpr int kHalfYear = 183;
int DayOfYear(int month, int day) {
  static constexpr int kBefore[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  return kBefore[(month < 1 ? 1 : month > 12 ? 12 : month) - 1] + day;
}

// Earlier versions wrote the run's year as the stamp year, also when the
// stamp day was the last of the year before (a December log read in the
// first days of January). Such a stamp is of the run's year and more than
// half a year after the run's day, which a clock behind would hardly give:
// its year becomes the year before, written into the stamp so that it is
// saved with the table, and said. Where the log holds the stamp's day, that
// year changes no count, only the years the days are given (and so whether
// the log seems later than the run); where it does not, it places the log.
// Every other stamp stays as it is: one later than the run's day means the
// clock is behind (or was ahead when the stamp was written), and the log's
// days after it are counted from it all the same.
void TakeBackAnEarlierVersionsStamp(RunState& rs, Env& env) {
  EchoTable& table = rs.table;
  if (table.FreshStamp()) return;
  const RunDay run = RunDayOf(rs);
  if (StampYearOf(table, run) != run.year) return;
  const char* date = table.StampDate();
  const bool dashed = date[0] != '\0' && date[1] != '\0' && date[2] == '-';
  const int stamp_day = DayOfYear(ParseNumber(date, 0), dashed ? ParseNumber(date + 3, 0) : 0);
  const int run_day = DayOfYear(ParseNumber(rs.month, 0), ParseNumber(rs.day, 0));
  if (stamp_day - run_day <= kHalfYear) return;
  char year[8];
  FormatText(year, "%d", run.year - 1);
  env.Say(
      "\r\nWARNING! The last-run stamp (%s %s, year %s) is later than the date of this run; its "
      "year is now %s.",
      table.StampDate(), table.StampTime(), table.StampYear(), year);
  rs.calendar.ShiftYears(-1);
  table.SetStampYear(year);
}

// After the log is read, the stamp is the newest day it holds: one later
// than the run's day by (year, date) says that the clock is behind the log.
// The days are counted all the same; the clock is questioned once.
void SayLogLaterThanTheRun(RunState& rs, Env& env) {
  const EchoTable& table = rs.table;
  if (table.FreshStamp()) return;
  const RunDay run = RunDayOf(rs);
  const int stamp_year = StampYearOf(table, run);
  const std::uint64_t stamp_date = StampKey(table.StampDate());
  if (stamp_year < run.year || (stamp_year == run.year && stamp_date <= run.md)) return;
  SayHostFileError(
      rs, env,
      "\r\nWARNING! GBAG.LOG holds days later than the date of this run (%s-%s-%s): is the clock "
      "right?",
      rs.month, rs.day, rs.year);
}

// Says that a day is closed: "EchoDayAdd..." with the stamp time and date
// (written out here, not formatted: a long log closes tens of thousands of
// days).
void SayDayClose(const RunState& rs, Env& env) {
  const Data& stamp = rs.table.EchoData[0];
  char line[15 + sizeof stamp.Source + 1 + sizeof stamp.EchoID];
  std::size_t n = 0;
  const auto put = [&](const char* text, std::size_t len) {
    std::memcpy(line + n, text, len);
    n += len;
  };
  put("\r\nEchoDayAdd...", 15);
  put(stamp.Source, strnlen(stamp.Source, sizeof stamp.Source));
  put(" ", 1);
  put(stamp.EchoID, strnlen(stamp.EchoID, sizeof stamp.EchoID));
  env.WriteConsole(std::string_view(line, n));
}

}  // namespace

void GetGbaginfo(RunState& rs, Env& env) {
  PathText path;
  FormatText(path, "%sGBAG.LOG", rs.gtpath);
  FileReader in;
  const bool opened = in.Open(env, path);
  env.Say("\r\nReading %s...", path);
  env.Flush();  // shown while a long log is read
  TakeBackAnEarlierVersionsStamp(rs, env);
  if (!opened) {
    SayUnread(rs, env, path, in.Reason());
    return;
  }
  SayHostZeroLines(rs, env, ReadLog(rs, env, in, path), path, "WARNING");
  SayLogLaterThanTheRun(rs, env);
}

namespace {

// GetlineBreakdown with the tokens cut by `next` (one of the two NextToken).
// Each field is set by SetText, which ReadDatedLine counts on.
template <typename Next>
std::size_t Breakdown(const char* get, Next next, char (&a)[80], char (&b)[80], char (&c)[80]) {
  // A date or time of exactly 4 characters gets a leading "0".
  const auto normalise = [](char(&out)[80], std::string_view token) {
    if (token.size() == 4) {
      SetText(out, '0', token);
    } else {
      SetText(out, token);
    }
  };
  const char* p = get;
  normalise(a, next(&p));
  normalise(b, next(&p));
  if (b[0] == '2' && b[1] == '4') {
    b[0] = '0';
    b[1] = '0';
  }
  const std::string_view word = next(&p);
  SetText(c, word);
  return word.size() < sizeof c ? word.size() : sizeof c - 1;
}

}  // namespace

std::size_t GetlineBreakdown(const char* get, char (&a)[80], char (&b)[80], char (&c)[80]) {
  return Breakdown(
      get, [](const char** p) { return NextToken(p); }, a, b, c);
}

std::size_t GetlineBreakdown(const char* get, std::size_t len, char (&a)[80], char (&b)[80],
                             char (&c)[80]) {
  const char* const end = get + len;
  return Breakdown(
      get, [end](const char** p) { return NextToken(p, end); }, a, b, c);
}

void GbaglogData(RunState& rs, std::string_view c, SearchMemo* search) {
  char key[8];
  char day[5];
  if (!ReadPacketName(c.data(), c.size(), key, day)) return;
  int pos = 0;
  int found = 0;
  if (search != nullptr) {
    search->bSearch(key, &pos, &found);
  } else {
    bSearch(rs.table, key, &pos, &found);
  }
  if (found != 1) return;
  Data& rec = rs.table.EchoData[pos];
  if (rec.ConRec != 0) {
    rec.RecDup = 1;
    return;
  }
  rec.ConRec = 1;
  CopyText(rec.EchoDay, day);
  rec.NoDays = 0;
}

void EchoDayAdd(RunState& rs, Env& env) {
  SayDayClose(rs, env);
  const int n = rs.table.InUse();
  for (int i = 1; i < n; ++i) {
    Data& rec = rs.table.EchoData[i];
    const std::int16_t days = rec.NoDays;
    // NoDays is held at its largest value, never wrapped.
    if (rec.ConRec == 1) {
      rec.NoDays = 0;
      rs.calendar.Mark(i);
    } else if (days < INT16_MAX) {
      rec.NoDays = static_cast<std::int16_t>(days + 1);
    }
    rec.ConRec = 0;
    if (rec.Sponsor == 1) {
      rec.NoDays = 0;
      SetText(rec.EchoDay, " NA ");
    }
  }
}

bool SurveyLog(Env& env, const char* path, const char* stamp_date, LogSurvey* survey,
               std::string* reason) {
  *survey = LogSurvey{};
  FileReader in;
  if (!in.Open(env, path)) {
    *reason = in.Reason();
    return false;
  }
  const std::uint64_t stamp = StampKey(stamp_date);
  const char* g;
  std::size_t len;
  LogLine line{};
  while (in.NextLine(kGbagLine, &g, &len)) {
    if (!ReadDatedLine(g, len, &line)) continue;
    if (!survey->dated) survey->first = line.a;
    survey->dated = true;
    survey->newest = line.a;
    if (line.date == stamp) survey->holds_stamp = true;
  }
  if (in.Failed()) {
    *reason = in.Reason();
    return false;
  }
  return true;
}

}  // namespace zep
