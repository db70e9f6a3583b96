/*
 * Runs Getfiles over a temporary MAILIN directory and checks what the names of waiting mail files
 * do to the echo table. The fixture tests add echos, put files on the disk, call Getfiles, then
 * read the receipt fields, the garbage list or the console. Two plain tests check the date rule
 * alone: LatestReceiptDay makes a limit from the run's date, and ReceiptIsLater uses it to order
 * two days that carry no year.
 */
#include "inputs/mailin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "echotable/echo_table.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/phase_host.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::MakeDirs;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

class Mailin : public ::testing::Test, protected testing::PhaseHost {
 protected:
  Mailin() {
    // A run on 12-02 puts the limit at 1209, so the days used with it, 1130 to 1205, fall in one
    // year and compare in plain order.
    rs->date = {.da_year = 1994, .da_day = 2, .da_mon = 12};
    rs->table.SetStampDate("12-01");
    MakeDirs(dir / "MAILIN");
  }

  // The default of 3 lets a receipt, which sets NoDays to 0, be told from a file that changed
  // nothing.
  Data& Add(const char* id, const char* day, int no_days = 3) {
    return testing::AddEcho(rs->table, {.id = id, .no_days = no_days, .day = day});
  }

  Data& Of(const char* id) { return testing::EchoOf(rs->table, id); }

  void File(const std::string& name) { WriteFile(dir / ("MAILIN/" + name), "mail"); }
};

// F1202345.A12 reads as day 1202 for E12/345, later than 1130: a receipt. F1130101.A40 is older
// than E40/101's 1201 and changes nothing, but is not garbage, since that echo is in the table.
// E99/777 is not, so its file is listed.
TEST_F(Mailin, WorkedExample) {
  Add("E12/345", "1130", 0);
  Add("E40/101", "1201", 0);
  File("F1202345.A12");
  File("F1202777.A99");
  File("F1130101.A40");
  Getfiles(*rs, env);
  EXPECT_EQ(env.console, "\r\nReading directory C:\\MAILIN...");
  const Data& e345 = Of("E12/345");
  EXPECT_EQ(e345.ConRec, 1);
  EXPECT_STREQ(e345.EchoDay, "1202");
  EXPECT_EQ(e345.NoDays, 0);
  const Data& e101 = Of("E40/101");
  EXPECT_EQ(e101.ConRec, 0);
  EXPECT_STREQ(e101.EchoDay, "1201");
  EXPECT_EQ(rs->e7, 1);
  EXPECT_STREQ(rs->Ffileprob[0], "F1202777.A99");
}

// A blank sorts below the digits and a capital letter above them, so " NA " gives way to 1202
// while the words hold. An equal day is no receipt.
TEST_F(Mailin, ReceiptOnlyWhenTheDayComparesHigher) {
  struct Case {
    const char* echo_day;
    bool received;
  } cases[] = {
      {"1201", true},  {"1202", false}, {"1203", false}, {" NA ", true},
      {"None", false}, {"RET ", false}, {"REN ", false}, {"DOWN", false},
  };
  for (const Case& c : cases) {
    rs->table.s1 = 1;
    Data& e = Add("E12/345", c.echo_day);
    File("F1202345.A12");
    Getfiles(*rs, env);
    EXPECT_EQ(e.ConRec, c.received ? 1 : 0) << c.echo_day;
    EXPECT_STREQ(e.EchoDay, c.received ? "1202" : c.echo_day) << c.echo_day;
    EXPECT_EQ(e.NoDays, c.received ? 0 : 3) << c.echo_day;
    EXPECT_EQ(rs->e7, 0) << c.echo_day;  // a tracked echo is never garbage
  }
}

// The result is month times 100 plus day; the dates here give the day before the month. 25
// December plus 7 runs one day past the month's 31, hence 101. An impossible date gives 0.
TEST(LatestReceiptDay, TheRunsDatePlusSevenDays) {
  struct Case {
    DosDate date;
    int latest;
  } cases[] = {
      {{1994, 2, 12}, 1209}, {{1994, 25, 12}, 101}, {{1994, 30, 12}, 106}, {{1995, 2, 1}, 109},
      {{1996, 25, 2}, 303},  {{1995, 25, 2}, 304},  {{2000, 22, 2}, 229},  {{1900, 22, 2}, 301},
      {{1995, 28, 4}, 505},  {{1995, 0, 0}, 0},     {{1995, 31, 4}, 0},    {{1995, 1, 13}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LatestReceiptDay(c.date), c.latest)
        << c.date.da_year << "-" << int{c.date.da_mon} << "-" << int{c.date.da_day};
  }
}

// A day above the limit belongs to the year before. On 2 January 1995 the limit is 109: 1230 lies
// above it and 0101 does not, so 0101 is later. A stored day that is not all digits is compared as
// text, so 12A0 stays above 0101.
TEST(ReceiptIsLater, DaysTakeTheYearOfTheRun) {
  struct Case {
    DosDate run;
    const char* echo_day;
    const char* file_day;
    bool later;
  } cases[] = {
      // In the year: the day order.
      {{1995, 7, 3}, "0306", "0307", true},
      {{1995, 7, 3}, "0307", "0306", false},
      {{1995, 7, 3}, "0307", "0307", false},
      // Across the turn of the year.
      {{1995, 2, 1}, "1230", "0101", true},   // a January file, last received in December
      {{1995, 2, 1}, "0101", "1231", false},  // a December file still waiting in January
      {{1995, 2, 1}, "1231", "1230", false},
      {{1994, 30, 12}, "1229", "1230", true},
      {{1994, 30, 12}, "1230", "0102", true},  // a host clock a few days ahead
      {{1994, 30, 12}, "0102", "1230", false},
      // A leap year moves the run's date plus 7 days: 3-03 in 1996, 3-04 in 1995.
      {{1996, 25, 2}, "0224", "0304", false},
      {{1995, 25, 2}, "0224", "0304", true},
      // Marks and words: the text comparison.
      {{1995, 2, 1}, " NA ", "1231", true},
      {{1995, 2, 1}, "None", "0101", false},
      {{1995, 2, 1}, "RET ", "0101", false},
      {{1995, 2, 1}, "REN ", "0101", false},
      {{1995, 2, 1}, "DOWN", "0101", false},
      {{1995, 2, 1}, "12A0", "0101", false},
      // No calendar date to go by: the text comparison.
      {{0, 0, 0}, "1230", "0101", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReceiptIsLater(c.file_day, c.echo_day, LatestReceiptDay(c.run)), c.later)
        << c.run.da_year << "-" << int{c.run.da_mon} << "-" << int{c.run.da_day} << " "
        << c.echo_day << " " << c.file_day;
  }
}

// The directory may list the files in either order: 1203 replaces 1202, but 1202 does not replace
// 1203. The letter before the 12 is not part of the echo ID.
TEST_F(Mailin, TwoFilesForOneEchoLeaveTheLaterDay) {
  Data& e = Add("E12/345", "1130");
  File("F1203345.A12");
  File("F1202345.B12");
  Getfiles(*rs, env);
  EXPECT_STREQ(e.EchoDay, "1203");
  EXPECT_EQ(rs->e7, 0);
}

// The entries to be passed over carry days of their own, 1202, 1203 and 1204, all later than 1130,
// so one wrongly taken would show in EchoDay.
TEST_F(Mailin, OnlyOrdinaryMailFilesCount) {
  Data& e = Add("E12/345", "1130");
  MakeDirs(dir / "MAILIN/F1202345.A12");  // a directory
  File(".F1203345.A12");                  // hidden
  File("G1204345.A12");                   // no F
  File("F12.TXT");                        // too short for the rule: garbage
  File("f1205999.a12");                   // lower case on the disk
  // A leftover value must be dropped, not added to: the result is 2, not 11.
  rs->e7 = 9;
  Getfiles(*rs, env);
  EXPECT_STREQ(e.EchoDay, "1130");
  ASSERT_EQ(rs->e7, 2);
  std::set<std::string> names{rs->Ffileprob[0], rs->Ffileprob[1]};
  EXPECT_EQ(names, (std::set<std::string>{"F12.TXT", "F1205999.A12"}));
}

TEST_F(Mailin, NoMailinOrEmptyChangesNothing) {
  Data& e = Add("E12/345", "1130");
  Getfiles(*rs, env);
  EXPECT_EQ(rs->e7, 0);
  std::filesystem::remove(dir / "MAILIN");
  Getfiles(*rs, env);
  EXPECT_EQ(rs->e7, 0);
  EXPECT_EQ(e.ConRec, 0);
}

TEST_F(Mailin, DriveOfTheHostDirectory) {
  TestEnv d_env(dir.path());
  d_env.Set("ZEP_DRIVE_D", dir / "D");
  SetText(rs->gtpath, "D:\\BBS\\GT\\");
  // The drives hold different days for this echo: 1202 proves that D: was read, where C: would
  // have left 1203.
  Data& e = Add("E12/345", "1130");
  WriteFile(dir / "D/MAILIN/F1202345.A12", "mail");
  File("F1203345.A12");  // on drive C: not looked at
  Getfiles(*rs, d_env);
  EXPECT_EQ(d_env.console, "\r\nReading directory D:\\MAILIN...");
  EXPECT_STREQ(e.EchoDay, "1202");
}

TEST_F(Mailin, PosixHostDirectoryHasNoMailin) {
  SetText(rs->gtpath, (dir.path() + "/GT/").c_str());
  Data& e = Add("E12/345", "1130");
  File("F1202345.A12");
  Getfiles(*rs, env);
  EXPECT_EQ(env.console, "\r\nWARNING! MAILIN is not read: the host directory " + dir.path() +
                             "/GT/ lies in no ZEP_DRIVE_X directory. Set ZEP_DRIVE_C (or the "
                             "variable of the host's drive) to the directory of that drive.");
  EXPECT_EQ(e.ConRec, 0);
  EXPECT_EQ(rs->e7, 0);
}

TEST_F(Mailin, GarbageBeyondTheListIsLeftOutAndSaidOnce) {
  // With no echo added, each file is garbage. The number goes into the name's three digits and
  // then the extension, which keeps the names distinct and 12 characters long, as name[13]
  // requires.
  for (int i = 0; i < kFfileSize + 2; ++i) {
    char name[13];
    FormatText(name, "F1202%03d.A%02d", i % 1000, i / 1000 + 50);
    File(name);
  }
  Getfiles(*rs, env);
  EXPECT_EQ(rs->e7, kFfileSize);
  EXPECT_NE(env.console.find("\r\nERROR! More than 300 garbage F files in C:\\MAILIN: 2 left "
                             "out of the error report."),
            std::string::npos)
      << env.console;
}

}  // namespace
}  // namespace zep
