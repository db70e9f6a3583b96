// The receipt calendar: its days and marks as the day closes make them, the
// rhythm read out of an echo's row, and its file image, sound or damaged.
#include "echotable/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::AddEcho;
using testing::NewTable;
using testing::SetStamp;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;
namespace chr = std::chrono;

// A calendar of one echo (row 1) from `marks`, its log days oldest first
// ('#' mail, '.' none), the first dated `first`; `skip` calendar days are
// left out (the host not running) before the log day of that index.
std::unique_ptr<Calendar> Build(const std::string& marks, chr::year_month_day first,
                                int skip_at = -1, int skip = 0) {
  auto cal = std::make_unique<Calendar>();
  cal->rows = 2;
  std::snprintf(cal->row[1].EchoID, sizeof cal->row[1].EchoID, "E12/345");
  chr::sys_days day{first};
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (static_cast<int>(k) == skip_at) day += chr::days{skip};
    const chr::year_month_day d{day};
    char text[8];
    std::snprintf(text, sizeof text, "%02u-%02u", static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    cal->OpenDay(static_cast<int>(d.year()), text);
    if (marks[k] == '#') cal->Mark(1);
    day += chr::days{1};
  }
  return cal;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

constexpr chr::year_month_day kMarch = chr::year{1994} / 3 / 1;

TEST(Rhythm, FiguresOfTypicalEchos) {
  struct Case {
    const char* name;
    std::string marks;
    int no_days;
    chr::year_month_day first = kMarch;
    int skip_at = -1;
    int skip = 0;
    Rhythm want;
  };
  const Case cases[] = {
      {"daily", std::string(100, '#'), 0, kMarch, -1, 0, {7, 30, 90, 100, 0, false}},
      {"daily, a day without mail",
       std::string(99, '#') + ".",
       1,
       kMarch,
       -1,
       0,
       {6, 29, 89, 99, 0, true}},
      // Mail every 7th log day, the newest three days ago.
      {"weekly, within its usual",
       Repeat("#......", 20) + "#...",
       3,
       kMarch,
       -1,
       0,
       {1, 4, 13, 21, 6, false}},
      {"weekly, beyond",
       Repeat("#......", 20) + "#.......",
       7,
       kMarch,
       -1,
       0,
       {0, 4, 12, 21, 6, true}},
      {"twice a month",
       Repeat("#..............", 10) + "#" + std::string(14, '.'),
       14,
       kMarch,
       -1,
       0,
       {0, 2, 6, 11, 14, false}},
      {"bursty",
       Repeat("###" + std::string(27, '.'), 6) + "###" + std::string(10, '.'),
       10,
       kMarch,
       -1,
       0,
       {0, 3, 9, 21, 27, false}},
      {"new, two days with mail", "##", 0, kMarch, -1, 0, {2, 2, 2, 2, -1, false}},
      {"new, three days with mail", "#..#.#.", 1, kMarch, -1, 0, {3, 3, 3, 3, 2, false}},
      // The week the host did not run is no log day, so no silence.
      {"host down for a week", std::string(60, '#'), 0, kMarch, 30, 7, {7, 30, 60, 60, 0, false}},
      {"a New Year inside the window",
       Repeat("#......", 12) + "#..",
       2,
       chr::year{1994} / 11 / 20,
       -1,
       0,
       {1, 4, 13, 13, 6, false}},
      // The 90 known days end with the newest day with mail: an old long
      // silence is outside them.
      {"a long silence long ago",
       std::string(50, '#') + std::string(100, '.') + std::string(95, '#'),
       0,
       kMarch,
       -1,
       0,
       {7, 30, 90, 145, 0, false}},
      // Fewer than 3 days with mail in those 90 days: no usual silence.
      {"two days with mail in the window",
       std::string(100, '#') + std::string(60, '.') + "#" + std::string(44, '.') + "#" +
           std::string(5, '.'),
       5,
       kMarch,
       -1,
       0,
       {1, 1, 2, 102, -1, false}},
      {"a year and more: 365 of 366",
       std::string(400, '#'),
       0,
       kMarch,
       -1,
       0,
       {7, 30, 90, 365, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cal = Build(c.marks, c.first, c.skip_at, c.skip);
    const Rhythm r = RhythmOf(cal->row[1], c.no_days);
    EXPECT_EQ(r.mail_7, c.want.mail_7);
    EXPECT_EQ(r.mail_30, c.want.mail_30);
    EXPECT_EQ(r.mail_90, c.want.mail_90);
    EXPECT_EQ(r.mail_365, c.want.mail_365);
    EXPECT_EQ(r.usual_silence, c.want.usual_silence);
    EXPECT_EQ(r.beyond_usual, c.want.beyond_usual);
  }
}

TEST(Calendar, DaysAreHeldNewestFirstUpToAYear) {
  auto cal = Build(std::string(400, '.') + "#", chr::year{1994} / 12 / 30);
  ASSERT_EQ(cal->days, kCalendarDays);
  EXPECT_EQ(cal->row[1].known, kCalendarDays);
  EXPECT_TRUE(cal->row[1].Mail(0));
  EXPECT_FALSE(cal->row[1].Mail(1));
  // 400 days after 12-30-1994: 02-03-1996, the open day.
  EXPECT_EQ(cal->date[0].year, 1996);
  EXPECT_EQ(cal->date[0].month, 2);
  EXPECT_EQ(cal->date[0].day, 3);
  EXPECT_EQ(cal->date[kCalendarDays - 1].year, 1995);
}

// Rows that join with some known days already (as AlignCalendar leaves
// them), marked by a rule of their own, then `closes` day closes, the rows
// moved at each close or deferred: the file images must be the same.
TEST(Calendar, DeferredDayClosesGiveTheCalendarOfDayClosesOneByOne) {
  for (const int closes : {0, 1, 2, 62, 63, 64, 126, 127, 300, 366, 367, 800}) {
    SCOPED_TRACE(closes);
    Calendar eager;
    auto deferred = std::make_unique<Calendar>();
    eager.rows = 5;
    for (int i = 1; i < eager.rows; ++i) {
      FormatText(eager.row[i].EchoID, "E12/%03d", i);
      eager.row[i].known = static_cast<int16_t>(i == 4 ? 0 : 1);
    }
    eager.OpenDay(1994, "01-01");
    eager.row[3].mail[0] = 1;
    *deferred = eager;
    deferred->DeferRows();
    const auto marked = [](int i, int day) {
      return (i == 1 && day % 7 == 0) || (i == 2 && day % 64 < 3) || (i == 3 && day >= 300);
    };
    for (int day = 1; day <= closes; ++day) {
      char text[8];
      std::snprintf(text, sizeof text, "%02d-%02d", day / 28 % 12 + 1, day % 28 + 1);
      eager.OpenDay(1994 + day / 336, text);
      deferred->OpenDay(1994 + day / 336, text);
      for (int i = 1; i < eager.rows; ++i) {
        if (!marked(i, day)) continue;
        eager.Mark(i);
        deferred->Mark(i);
        deferred->Mark(i);  // a further receipt marks nothing more
      }
    }
    deferred->SettleRows();
    EXPECT_EQ(EncodeCalendar(*deferred), EncodeCalendar(eager));
    // Moved, the rows are as day closes one by one leave them again.
    deferred->OpenDay(1996, "02-01");
    deferred->Mark(2);
    eager.OpenDay(1996, "02-01");
    eager.Mark(2);
    EXPECT_EQ(EncodeCalendar(*deferred), EncodeCalendar(eager));
  }
}

TEST(Calendar, AlignKeepsRowsByEchoIdAndStartsNewEchosOnTheOpenDay) {
  auto table = NewTable();
  SetStamp(*table, "03-05", "01:00", "1994");
  AddEcho(*table, {"E12/001"});
  AddEcho(*table, {"E12/003"});
  Calendar cal;
  AlignCalendar(cal, *table);
  // A calendar without a day begins with the stamp's day open.
  ASSERT_EQ(cal.days, 1);
  EXPECT_EQ(cal.date[0].month, 3);
  EXPECT_EQ(cal.date[0].day, 5);
  EXPECT_EQ(cal.date[0].year, 1994);
  cal.Mark(1);
  cal.OpenDay(1994, "03-06");
  cal.Mark(2);
  // E12/001 leaves the table, E12/002 joins it: rows follow the records.
  table->Drop(1);
  AddEcho(*table, {"E12/002"});
  AlignCalendar(cal, *table);
  ASSERT_EQ(cal.rows, 3);
  EXPECT_STREQ(cal.row[1].EchoID, "E12/002");
  EXPECT_EQ(cal.row[1].known, 1);
  EXPECT_FALSE(cal.row[1].Mail(0));
  EXPECT_STREQ(cal.row[2].EchoID, "E12/003");
  EXPECT_EQ(cal.row[2].known, 2);
  EXPECT_TRUE(cal.row[2].Mail(0));
  // Carried again: afresh.
  AddEcho(*table, {"E12/001"});
  AlignCalendar(cal, *table);
  EXPECT_EQ(FindRow(cal, "E12/001")->known, 1);
  EXPECT_FALSE(FindRow(cal, "E12/001")->Mail(1));
}

// Dropping the newest days leaves the calendar of the days before them, as
// the day closes made it, across the words of the marks too.
TEST(Calendar, DroppingTheNewestDaysLeavesTheCalendarOfTheDaysBefore) {
  std::string marks;
  for (int k = 0; k < 330; ++k) marks += (k * 7 + k / 5) % 3 == 0 ? '#' : '.';
  for (int drop : {1, 2, 63, 64, 65, 127, 128, 200, 329}) {
    SCOPED_TRACE(drop);
    auto cal = Build(marks, kMarch);
    // A second echo that joined two days before the open day.
    cal->rows = 3;
    std::snprintf(cal->row[2].EchoID, sizeof cal->row[2].EchoID, "E12/400");
    cal->row[2].known = 3;
    cal->row[2].mail[0] = 0b101;
    cal->DropNewest(drop);
    auto before = Build(marks.substr(0, marks.size() - static_cast<std::size_t>(drop)), kMarch);
    if (drop < 3) {
      ASSERT_EQ(cal->rows, 3);
      EXPECT_EQ(cal->row[2].known, 3 - drop);
      EXPECT_EQ(cal->row[2].mail[0], drop == 1 ? 0b10U : 0b1U);
      cal->rows = 2;  // compared below without it
    } else {
      // It had joined after the day now open: it goes.
      EXPECT_EQ(cal->rows, 2);
    }
    EXPECT_EQ(EncodeCalendar(*cal), EncodeCalendar(*before));
  }
}

// A calendar saved by a run that began from the table (its prior stamp) is a
// run ahead of it: rolled back to the table's stamp day. Every other one
// with another stamp is another table's.
TEST(Calendar, OnlyACalendarOfTheNightFromTheTableIsRolledBackToIt) {
  struct Case {
    const char* name;
    const char* date;  // the table's stamp
    const char* time;
    const char* prior_time;
    CalendarFit fit;
    int days;  // held after
  };
  // Log days 03-01 to 03-10; saved with the stamp of 03-10 by the run that
  // began from the table of 03-08 01:00.
  const Case cases[] = {
      {"the table it began from", "03-08", "01:00", "01:00", CalendarFit::kRunAhead, 8},
      {"the table it began from, no day closed since", "03-10", "01:00", "01:00",
       CalendarFit::kSame, 10},
      {"another time of that day", "03-08", "01:05", "01:00", CalendarFit::kOther, 0},
      {"another prior", "03-08", "01:00", "02:00", CalendarFit::kOther, 0},
      {"a day it does not hold", "02-20", "01:00", "01:00", CalendarFit::kOther, 0},
      {"a new table", "", "", "", CalendarFit::kOther, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cal = Build("#.#..##..#", kMarch);
    SetText(cal->stamp_date, "03-10");
    SetText(cal->stamp_time, "01:00");
    SetText(cal->stamp_year, "1994");
    auto table = NewTable();
    SetStamp(*table, c.date, c.prior_time, c.date[0] != '\0' ? "1994" : "");
    SetPriorStamp(*cal, table->EchoData[0]);
    SetStamp(*table, c.date, c.time, c.date[0] != '\0' ? "1994" : "");
    const std::vector<unsigned char> saved = EncodeCalendar(*cal);
    ASSERT_EQ(FitCalendar(*cal, table->EchoData[0]), c.fit);
    if (c.fit == CalendarFit::kOther) {
      EXPECT_EQ(EncodeCalendar(*cal), saved);
      continue;
    }
    EXPECT_EQ(cal->days, c.days);
    EXPECT_TRUE(SameStamp(*cal, table->EchoData[0]));
    if (c.fit == CalendarFit::kSame) continue;
    EXPECT_EQ(cal->date[0], (LogDate{1994, 3, 8}));
    EXPECT_EQ(cal->row[1].known, 8);
    // #.#..##. newest last: the open day 03-08 without mail, 03-07 with.
    EXPECT_FALSE(cal->row[1].Mail(0));
    EXPECT_TRUE(cal->row[1].Mail(1));
    EXPECT_STREQ(cal->prior_date, "");
  }
}

TEST(CalendarFile, WhatIsEncodedDecodesAsItWas) {
  auto cal = Build(Repeat("#..", 130), kMarch);
  SetText(cal->stamp_date, "07-05");
  SetText(cal->prior_time, "01:00");
  const std::vector<unsigned char> bytes = EncodeCalendar(*cal);
  EXPECT_EQ(bytes.size(), kCalendarHeadSize + kCalendarDaySize * kCalendarDays + kCalendarRowSize);
  auto back = std::make_unique<Calendar>();
  std::string reason;
  int version = 0;
  ASSERT_TRUE(DecodeCalendar(bytes.data(), bytes.size(), back.get(), &reason, &version)) << reason;
  EXPECT_EQ(EncodeCalendar(*back), bytes);
  EXPECT_STREQ(back->stamp_date, "07-05");
  EXPECT_STREQ(back->prior_time, "01:00");
  EXPECT_EQ(back->row[1].known, kCalendarDays);
  for (int k = 0; k < kCalendarDays; ++k) EXPECT_EQ(back->row[1].Mail(k), cal->row[1].Mail(k));
  // A calendar of version 1: the same without a prior stamp.
  std::vector<unsigned char> v1(bytes.begin(), bytes.begin() + 36);
  v1.insert(v1.end(), bytes.begin() + kCalendarHeadSize, bytes.end());
  v1[6] = 1;
  auto old = std::make_unique<Calendar>();
  ASSERT_TRUE(DecodeCalendar(v1.data(), v1.size(), old.get(), &reason, &version)) << reason;
  EXPECT_EQ(version, 1);
  std::memset(back->prior_time, 0, sizeof back->prior_time);
  EXPECT_EQ(EncodeCalendar(*old), EncodeCalendar(*back));
}

TEST(CalendarFile, DamagedForeignAndOtherVersionsAreRefused) {
  auto cal = Build("#.#", kMarch);
  const std::vector<unsigned char> good = EncodeCalendar(*cal);
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> harm;
    const char* reason;
  };
  const Case cases[] = {
      {"foreign", [](auto& b) { b[0] = 'X'; }, "it is no receipt calendar"},
      {"too short", [](auto& b) { b.resize(10); }, "it is no receipt calendar"},
      {"version 3", [](auto& b) { b[6] = 3; }, "it is of calendar version 3, not 2"},
      {"version 1 of this size", [](auto& b) { b[6] = 1; }, "its size does not match its counts"},
      {"cut", [](auto& b) { b.pop_back(); }, "its size does not match its counts"},
      {"days out of range", [](auto& b) { b[31] = 9; },
       "its counts of days and echos are out of range"},
      {"known beyond the days",
       [&](auto& b) { b[kCalendarHeadSize + 3 * kCalendarDaySize + 8] = 9; },
       "echo row 1 is out of range"},
      {"stamp without end",
       [](auto& b) {
         for (int k = 8; k < 16; ++k) b[k] = 'x';
       },
       "its stamp has a text without its end"},
      {"prior stamp without end",
       [](auto& b) {
         for (int k = 44; k < 52; ++k) b[k] = 'x';
       },
       "its stamp has a text without its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes = good;
    c.harm(bytes);
    auto back = std::make_unique<Calendar>();
    std::string reason;
    int version = 0;
    EXPECT_FALSE(DecodeCalendar(bytes.data(), bytes.size(), back.get(), &reason, &version));
    EXPECT_EQ(reason, c.reason);
  }
}

// A link at the calendar's name is never read through: the calendar cannot
// be read, and the run leaves the name as it is.
TEST(CalendarFile, ALinkAtTheNameIsNotReadThroughAndIsLeftAlone) {
  ZEP_POSIX_ONLY("symbolic links at the names");
  TempDir dir;
  TestEnv env{dir.path()};
  auto table = NewTable();
  SetStamp(*table, "03-08", "01:00", "1994");
  auto cal = Build("#.#", kMarch);
  ASSERT_TRUE(SaveCalendar(*cal, env, "", *table));
  std::filesystem::rename(dir / "ZEP.HIS", dir / "kept.HIS");
  const std::string bytes = testing::ReadFile(dir / "kept.HIS");
  std::filesystem::create_symlink("kept.HIS", dir / "ZEP.HIS");
  auto read = std::make_unique<Calendar>();
  bool keep = true;
  GetCalendar(*read, env, "", *table, &keep);
  EXPECT_FALSE(keep);
  EXPECT_EQ(read->rows, Calendar{}.rows);
  EXPECT_EQ(env.console,
            "\r\nWARNING! Cannot read ZEP.HIS (a symbolic link, which is not followed here); it "
            "is left as it is, and no receipt calendar is kept in this run.");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "ZEP.HIS"));
  EXPECT_EQ(testing::ReadFile(dir / "kept.HIS"), bytes);
  // The same calendar under its own name is the run's.
  std::filesystem::remove(dir / "ZEP.HIS");
  std::filesystem::rename(dir / "kept.HIS", dir / "ZEP.HIS");
  env.console.clear();
  GetCalendar(*read, env, "", *table, &keep);
  EXPECT_TRUE(keep);
  EXPECT_EQ(env.console, "");
  EXPECT_EQ(EncodeCalendar(*read), EncodeCalendar(*cal));
}

// A run's calendar a run ahead of its table: rolled back and said; one of
// another table is dropped and said, as before.
TEST(CalendarFile, ARunAheadIsRolledBackAndAnotherTablesIsDropped) {
  TempDir dir;
  TestEnv env{dir.path()};
  auto table = NewTable();
  SetStamp(*table, "03-08", "01:00", "1994");
  auto cal = Build("#.#..##..#", kMarch);
  SetPriorStamp(*cal, table->EchoData[0]);
  auto ahead = NewTable();
  SetStamp(*ahead, "03-10", "01:02", "1994");
  ASSERT_TRUE(SaveCalendar(*cal, env, "", *ahead));
  auto read = std::make_unique<Calendar>();
  bool keep = false;
  GetCalendar(*read, env, "", *table, &keep);
  EXPECT_TRUE(keep);
  EXPECT_EQ(env.console,
            "\r\nWARNING! ZEP.HIS is a run ahead of the table (stamp 03-10 01:02, year 1994); its "
            "days after 03-08 are dropped and read again from the log.");
  EXPECT_EQ(read->days, 8);
  EXPECT_TRUE(SameStamp(*read, table->EchoData[0]));
  // Beside a table of another night it is another table's.
  env.console.clear();
  SetStamp(*table, "03-09", "01:00", "1994");
  GetCalendar(*read, env, "", *table, &keep);
  EXPECT_EQ(env.console,
            "\r\nWARNING! ZEP.HIS was saved with another table (stamp 03-10 01:02, year 1994); "
            "its days are dropped.");
  EXPECT_EQ(read->days, 0);
}

}  // namespace
}  // namespace zep
