// ZEP.BAK is the table of the night before, and the receipt calendar is
// never a reason for a run to fail: whole runs of the program on a
// generated host.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "driver/zep.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::HostShape;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunProgram;
using testing::TestHost;
using testing::WriteFile;

TEST(NightBefore, ASecondRunInOneNightKeepsTheOlderBackup) {
  TestHost host;
  host.Write(HostShape{});
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  const std::string first = ReadFile(host.Gt("ZEP.DAT"));
  EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), "<missing>");
  // The next night: the log has a new day.
  WriteFile(host.Gt("GBAG.LOG"),
            ReadFile(host.Gt("GBAG.LOG")) + " 3-09 01:00 UNPACK:\r\n 3-09 01:01 E0309001.A12\r\n");
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  const std::string second = ReadFile(host.Gt("ZEP.DAT"));
  ASSERT_NE(second, first);
  EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), first);
  // Run again that night: the stamp does not move, ZEP.BAK stays.
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), first);
}

// The echos' figures as zepdump gives them from the host's table and its
// calendar.
std::string Rhythm(const TestHost& host) {
  const ProgramResult r =
      RunBinary(ZEPDUMP_BINARY, host.root(), host.Vars(), {"--rhythm", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out + r.err;
}

// A night more in the log on `date` (m-dd): packets of some echos, the
// first line at 01:`minute`.
void AddNight(const TestHost& host, const char* date, int minute = 0) {
  char first[32];
  std::snprintf(first, sizeof first, " %s 01:%02d UNPACK:\r\n", date, minute);
  std::string night = first;
  for (int e = 1; e <= 20; e += 1 + e % 3) {
    char line[48];
    std::snprintf(line, sizeof line, " %s 01:%02d E0%c%s%03d.A12\r\n", date, minute + e, date[0],
                  date + 2, e);
    night += line;
  }
  WriteFile(host.Gt("GBAG.LOG"),
            ReadFile(host.Gt("GBAG.LOG")) + night + " " + date + " 01:59 PACK:\r\n");
}

// The sysop goes back one night, copying ZEP.BAK over ZEP.DAT: the calendar
// is then a run ahead of the table, rolled back to its day, and the next run
// reads the rest again from the log. It ends where the night ended.
TEST(NightBefore, ARestoredBackupTakesTheCalendarBackToItsNight) {
  TestHost host;
  host.Write(HostShape{});
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  for (const char* date : {"3-09", "3-10", "3-11"}) {
    AddNight(host, date);
    ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  }
  const std::string table = ReadFile(host.Gt("ZEP.DAT"));
  const std::string backup = ReadFile(host.Gt("ZEP.BAK"));
  const std::string calendar = ReadFile(host.Gt("ZEP.HIS"));
  const std::string figures = Rhythm(host);

  WriteFile(host.Gt("ZEP.DAT"), backup);
  // zepdump takes the calendar as the next run will.
  EXPECT_EQ(Rhythm(host).find("zepdump:"), std::string::npos) << Rhythm(host);
  const ProgramResult r = RunProgram(host.Gt(""), host.Vars());
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(
      r.err.find("\nWARNING! C:\\GT\\ZEP.HIS is a run ahead of the table (stamp 03-11 01:00, "
                 "year 2026); its days after 03-10 are dropped and read again from the log.\n"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(Rhythm(host), figures);
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.HIS")) == calendar);
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.DAT")) == table);
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.BAK")) == backup);

  // A second run in the night keeps the night before: the backup restored
  // again is still the calendar's night.
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  WriteFile(host.Gt("ZEP.DAT"), backup);
  EXPECT_NE(RunProgram(host.Gt(""), host.Vars()).err.find("is a run ahead of the table"),
            std::string::npos);
  EXPECT_EQ(Rhythm(host), figures);

  // Without the calendar the figures are others: the days it held count.
  WriteFile(host.Gt("ZEP.DAT"), backup);
  std::filesystem::remove(host.Gt("ZEP.HIS"));
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  EXPECT_NE(Rhythm(host), figures);

  // A table older than the night before is another table: the calendar's
  // days are dropped.
  WriteFile(host.Gt("ZEP.HIS"), calendar);
  AddNight(host, "3-12");
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  WriteFile(host.Gt("ZEP.DAT"), backup);
  EXPECT_NE(RunProgram(host.Gt(""), host.Vars()).err.find("was saved with another table"),
            std::string::npos);
}

// A calendar of another host whose log holds the table's day and later
// ones, at other times of the night, is another table's, dropped as ever.
TEST(NightBefore, AnotherHostsCalendarIsDropped) {
  TestHost other;
  other.Write(HostShape{});
  ASSERT_EQ(RunProgram(other.Gt(""), other.Vars()).status, kExitOk);
  AddNight(other, "3-09", 30);
  AddNight(other, "3-10", 30);
  ASSERT_EQ(RunProgram(other.Gt(""), other.Vars()).status, kExitOk);
  TestHost host;
  host.Write(HostShape{});
  AddNight(host, "3-09");
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  WriteFile(host.Gt("ZEP.HIS"), ReadFile(other.Gt("ZEP.HIS")));
  AddNight(host, "3-10");
  const ProgramResult r = RunProgram(host.Gt(""), host.Vars());
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("\nWARNING! C:\\GT\\ZEP.HIS was saved with another table (stamp 03-10 "
                       "01:30, year 2026); its days are dropped.\n"),
            std::string::npos)
      << r.err;
}

TEST(NightBefore, ACalendarThatCannotBeUsedIsSaidAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  };
  TestHost host;
  host.Write(HostShape{});
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  const std::string good = ReadFile(host.Gt("ZEP.HIS"));
  std::string other_stamp = good;
  other_stamp[8] = '1';  // the stamp's date
  std::string version = good;
  version[6] = 7;
  const Case cases[] = {
      {"foreign", "hello",
       "ZEP.HIS cannot be used (it is no receipt calendar); the receipt "
       "calendar starts afresh."},
      {"cut", good.substr(0, good.size() - 1),
       "ZEP.HIS cannot be used (its size does not match its counts); the receipt calendar starts "
       "afresh."},
      {"another version", version,
       "ZEP.HIS cannot be used (it is of calendar version 7, not 2); the receipt calendar starts "
       "afresh."},
      {"another table", other_stamp,
       "ZEP.HIS was saved with another table (stamp 13-03 01:00, year"},
  };
  const std::string table = ReadFile(host.Gt("ZEP.DAT"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(host.Gt("ZEP.DAT"), table);
    WriteFile(host.Gt("ZEP.HIS"), c.bytes);
    auto r = RunProgram(host.Gt(""), host.Vars());
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // What the table gives: its stamp's day, open, a known day of every echo.
    const std::string made = ReadFile(host.Gt("ZEP.HIS"));
    EXPECT_EQ(made.size(), 60U + 4U + 50U * 56U);
  }
  // A calendar that exists but cannot be read is left as it is.
  std::filesystem::remove(host.Gt("ZEP.HIS"));
  std::filesystem::create_directory(host.Gt("ZEP.HIS"));
  auto r = RunProgram(host.Gt(""), host.Vars());
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("WARNING! Cannot read"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no receipt calendar is kept in this run."), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(host.Gt("ZEP.HIS")));
}

}  // namespace
}  // namespace zep
