// Whole runs on a temporary host over several days: drive C: is a
// temporary directory, GTPATH is C:\GT, the bagger log grows from run to
// run and the mail waiting in C:\MAILIN changes; the clock is fixed for
// each run. After every run ZEP.DAT holds the days without mail, the
// receipt days and the stamp.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/echo_record.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::MakeDirs;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

class TrackingRuns : public ::testing::Test {
 protected:
  TrackingRuns() {
    MakeDirs(drive / "start");
    MakeDirs(drive / "MAILIN");
    WriteFile(drive / "GT/ROUTING.BBS",
              "ROUTING INSTRUCTIONS\r\n"
              "x E12/345 y 100/100\r\n"
              "x E40/101 y 100/100\r\n"
              "x E07/002 $ 000/000\r\n"
              "END\r\n"
              "MESSAGE DISTRIBUTION\r\n"
              "E12/345\r\n"
              "END\r\n");
    WriteFile(drive / "GT/ECHOLIST.BBS",
              "E12/345  PROGRAMMING_IN_GENERAL_______ A._SPONSOR_______ 1/100__ ________\r\n");
  }

  void Log(const std::vector<std::string>& lines) {
    for (const auto& l : lines) log_ += l + "\r\n";
    WriteFile(drive / "GT/GBAG.LOG", log_);
  }

  void Mail(const std::string& name) { WriteFile(drive / ("MAILIN/" + name), "packet"); }
  void Tossed(const std::string& name) { std::filesystem::remove(drive / ("MAILIN/" + name)); }

  // One whole run on the given day, with a run state and console of its own.
  void Run(int year, int month, int day) {
    TestEnv env(drive / "start");
    env.Set("ZEP_DRIVE_C", drive.path());
    env.Set("GTPATH", "C:\\GT");
    env.clock = DateTime{year, month, day, 6, 30};
    auto rs = FreshState();
    EXPECT_EQ(RunZep(*rs, env, 0, nullptr), kExitOk) << env.console;
    console = env.console;
    e7 = rs->e7;
  }

  // The saved table: "stamp date time year" first, then "ID NoDays EchoDay"
  // for each echo.
  std::vector<std::string> Table() {
    std::vector<std::string> out;
    for (const Data& d : testing::DataFileRecords(ReadFile(drive / "GT/ZEP.DAT"))) {
      if (out.empty()) {
        out.push_back(std::string(d.EchoID) + " " + d.Source + " " + d.EchoDay);
      } else {
        out.push_back(std::string(d.EchoID) + " " + std::to_string(static_cast<int>(d.NoDays)) +
                      " " + d.EchoDay);
      }
    }
    return out;
  }

  int Closes() const { return static_cast<int>(testing::CountOf(console, "EchoDayAdd...")); }

  TempDir drive;
  std::string console;
  int e7 = 0;

 private:
  std::string log_;
};

using Rows = std::vector<std::string>;

TEST_F(TrackingRuns, DaysAndReceiptsFromRunToRunOverTheYearEnd) {
  // 30 December: a fresh table; the first day of the log closes a day.
  Log({"12-30 01:00 UNPACK:", "12-30 01:01 E1230345.A12", "12-30 01:05 PACK:"});
  Mail("F1230101.A40");  // E40/101 was never received: "None" takes no mail file
  Mail("F1230999.A99");  // no such echo
  Run(1994, 12, 30);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(e7, 1);
  EXPECT_EQ(Table(),
            (Rows{"12-30 01:00 1994", "E07/002 0  NA ", "E12/345 0 1230", "E40/101 1 None"}));

  // 31 December: the stamp day is read again, the new day closes one day.
  Log({"12-31 02:00 UNPACK:", "12-31 02:01 E1231101.A40", "12-31 02:02 PACK:"});
  Tossed("F1230101.A40");
  Tossed("F1230999.A99");
  Mail("F1231345.A12");  // later than E12/345's 1230
  Run(1994, 12, 31);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(e7, 0);
  EXPECT_EQ(Table(),
            (Rows{"12-31 02:00 1994", "E07/002 0  NA ", "E12/345 0 1231", "E40/101 0 1231"}));

  // 2 January: two new days, in the new year; December is not read again.
  Tossed("F1231345.A12");
  Log({" 1-01 03:00 UNPACK:", " 1-01 03:05 PACK:", " 1-02 01:00 UNPACK:",
       " 1-02 01:01 E0102345.A12"});
  Run(1995, 1, 2);
  EXPECT_EQ(Closes(), 2);
  EXPECT_EQ(Table(),
            (Rows{"01-02 01:00 1995", "E07/002 0  NA ", "E12/345 0 0102", "E40/101 1 1231"}));

  // 3 January: the log has not grown, so no day is closed; a mail file
  // waits for E12/345.
  Mail("F0103345.A12");
  Run(1995, 1, 3);
  EXPECT_EQ(Closes(), 0);
  EXPECT_EQ(Table(),
            (Rows{"01-02 01:00 1995", "E07/002 0  NA ", "E12/345 0 0103", "E40/101 1 1231"}));

  // 4 January: one more day in the log; the mail file still waits.
  Log({" 1-04 05:00 UNPACK:", " 1-04 05:01 PACK:"});
  Run(1995, 1, 4);
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(Table(),
            (Rows{"01-04 05:00 1995", "E07/002 0  NA ", "E12/345 0 0103", "E40/101 2 1231"}));
}

TEST_F(TrackingRuns, MailWaitingAcrossTheNewYear) {
  // 30 December: both echos come in.
  Log({"12-30 01:00 UNPACK:", "12-30 01:01 E1230345.A12", "12-30 01:02 E1230101.A40",
       "12-30 01:05 PACK:"});
  Run(1994, 12, 30);
  EXPECT_EQ(Table(),
            (Rows{"12-30 01:00 1994", "E07/002 0  NA ", "E12/345 0 1230", "E40/101 0 1230"}));

  // 31 December: E40/101 comes in; a mail file of the same day waits.
  Log({"12-31 02:00 UNPACK:", "12-31 02:01 E1231101.A40", "12-31 02:05 PACK:"});
  Mail("F1231101.A40");
  Run(1994, 12, 31);
  EXPECT_EQ(Table(),
            (Rows{"12-31 02:00 1994", "E07/002 0  NA ", "E12/345 0 1230", "E40/101 0 1231"}));

  // 1 January: E40/101 comes in again. Its December mail file, still
  // waiting, is older than 0101: its day stays.
  Log({" 1-01 03:00 UNPACK:", " 1-01 03:01 E0101101.A40", " 1-01 03:05 PACK:"});
  Run(1995, 1, 1);
  EXPECT_EQ(Table(),
            (Rows{"01-01 03:00 1995", "E07/002 0  NA ", "E12/345 1 1230", "E40/101 0 0101"}));

  // 2 January: a mail file of 1 January waits for E12/345, last received
  // on 30 December: a receipt. The December file still changes nothing.
  Log({" 1-02 01:00 UNPACK:", " 1-02 01:05 PACK:"});
  Mail("F0101345.A12");
  Run(1995, 1, 2);
  EXPECT_EQ(Table(),
            (Rows{"01-02 01:00 1995", "E07/002 0  NA ", "E12/345 0 0101", "E40/101 0 0101"}));
}

// A table an earlier version wrote, in the new year, with an old December
// line as the stamp and the run year as its year: (1995, 12-30) in January
// 1995. The run takes it as of 1994, says so, and counts the new days; the
// run after it goes on as from any table.
TEST_F(TrackingRuns, AStampLaterThanTheRunIsTakenAsOfTheYearBefore) {
  Log({"12-29 01:00 UNPACK:", "12-29 01:01 E1229345.A12",
       "12-30 01:00 UNPACK:", "12-30 01:01 E1230101.A40"});
  Run(1994, 12, 30);
  ASSERT_EQ(Table()[0], "12-30 01:00 1994");
  {
    std::string bytes = ReadFile(drive / "GT/ZEP.DAT");
    bytes.replace(10, 5, std::string("1995\0", 5));  // record 0's EchoDay: the stamp year
    WriteFile(drive / "GT/ZEP.DAT", bytes);
  }
  Log({" 1-01 02:00 UNPACK:", " 1-01 02:01 E0101345.A12", " 1-02 02:00 UNPACK:"});
  Run(1995, 1, 2);
  EXPECT_NE(console.find("\r\nWARNING! The last-run stamp (12-30 01:00, year 1995) is later than "
                         "the date of this run; its year is now 1994."),
            std::string::npos)
      << console;
  EXPECT_EQ(Closes(), 2);  // 12-30 closes at 1-01, 1-01 at 1-02
  EXPECT_EQ(Table(),
            (Rows{"01-02 02:00 1995", "E07/002 0  NA ", "E12/345 0 0101", "E40/101 1 1230"}));

  Log({" 1-03 02:00 UNPACK:", " 1-03 02:01 E0103101.A40"});
  Run(1995, 1, 3);
  EXPECT_EQ(console.find("WARNING! The last-run stamp"), std::string::npos) << console;
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(Table(),
            (Rows{"01-03 02:00 1995", "E07/002 0  NA ", "E12/345 1 0101", "E40/101 0 0103"}));
}

}  // namespace
}  // namespace zep
