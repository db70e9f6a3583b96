// Whole runs over nights of a host whose clock is wrong for some of them: a
// machine without a real-time clock that runs the missed night at boot
// before its time is synchronised, a clock reset to 1970, a clock ahead.
// Each history is run three times on hosts of their own: with the bad runs,
// with runs at the right clock in their place, and without them. Once a run
// at the right clock has followed the bad ones, ZEP.DAT holds the same bytes
// as with right runs in their place, and as without them but for RecDup:
// that mark tells of a further packet on any day the run read, and a run
// after a bad one reads fewer days than it would without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/echo_record.h"
#include "platform/fixed_text.h"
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

// The nights of the histories: 27 December 1994 to 3 January 1995.
struct Night {
  int year;
  int month;
  int day;
};
const Night kNights[] = {{1994, 12, 27}, {1994, 12, 28}, {1994, 12, 29}, {1994, 12, 30},
                         {1994, 12, 31}, {1995, 1, 1},   {1995, 1, 2},   {1995, 1, 3}};
constexpr int kNightCount = sizeof kNights / sizeof kNights[0];

// A run of one night: at its clock, or the table an earlier version left
// at 00:30 before the night's lines (the stamp year made the run's year).
struct RunOf {
  DateTime clock;
  bool earlier_version = false;
};

DateTime RightClock(const Night& n) { return DateTime{n.year, n.month, n.day, 6, 30}; }

// A host: drive C: a temporary directory, GTPATH C:\GT, an empty MAILIN.
class Host {
 public:
  Host() {
    MakeDirs(drive / "start");
    MakeDirs(drive / "MAILIN");
    WriteFile(drive / "GT/ROUTING.BBS",
              "ROUTING INSTRUCTIONS\r\n"
              "x E12/345 y 100/100\r\n"
              "x E40/101 y 100/100\r\n"
              "x E50/007 y 100/100\r\n"
              "x E07/002 $ 000/000\r\n"
              "END\r\n"
              "MESSAGE DISTRIBUTION\r\n"
              "E12/345\r\n"
              "E40/101\r\n"
              "END\r\n");
    WriteFile(drive / "GT/ECHOLIST.BBS",
              "E12/345  PROGRAMMING_IN_GENERAL_______ A._SPONSOR_______ 1/100__ ________\r\n");
    // The year of nights before the first run: a run that placed the log a
    // year wrong would count them again.
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (Night n{1993, 12, 20}; !(n.year == 1994 && n.month == 12 && n.day == 27);) {
      Bag(n);
      if (++n.day > kMonthDays[n.month - 1]) {
        n.day = 1;
        if (++n.month > 12) {
          n.month = 1;
          ++n.year;
        }
      }
    }
  }

  // The bagger's lines of one night: E12/345 on most nights (twice on
  // some), E40/101 on every other, E50/007 never.
  void Bag(const Night& n) {
    char date[8];
    char code[5];
    FormatText(date, "%2d-%02d", n.month, n.day);
    FormatText(code, "%02d%02d", n.month, n.day);
    const std::string d = date;
    log_ += d + " 01:00 UNPACK:\r\n";
    if (n.day % 3 != 0) log_ += d + " 01:01 E" + code + "345.A12\r\n";
    if (n.day % 2 == 0) log_ += d + " 01:02 E" + code + "101.A40\r\n";
    log_ += d + " 01:05 PACK:\r\n";
    if (n.day % 4 == 1) log_ += d + " 03:00 UNPACK:\r\n" + d + " 03:01 E" + code + "345.B12\r\n";
    WriteFile(drive / "GT/GBAG.LOG", log_);
  }

  int Run(const RunOf& run) {
    if (run.earlier_version) {
      // What an earlier version's run wrote: the stamp as it stood (the log
      // held nothing new), its year the run's.
      std::string bytes = ReadFile(drive / "GT/ZEP.DAT");
      char year[5];
      FormatText(year, "%d", run.clock.year);
      bytes.replace(10, 5, std::string(year, 4) + '\0');  // record 0's EchoDay: the stamp year
      WriteFile(drive / "GT/ZEP.DAT", bytes);
      return kExitOk;
    }
    TestEnv env(drive / "start");
    env.Set("ZEP_DRIVE_C", drive.path());
    env.Set("GTPATH", "C:\\GT");
    env.clock = run.clock;
    auto rs = FreshState();
    const int status = RunZep(*rs, env, 0, nullptr);
    console = env.console;
    return status;
  }

  std::string Table() const { return ReadFile(drive / "GT/ZEP.DAT"); }

  // The stamp as "date time year".
  std::string Stamp() const {
    const Data d = testing::DataFileRecords(Table()).at(0);
    return std::string(d.EchoID) + " " + d.Source + " " + d.EchoDay;
  }

  TempDir drive;
  std::string console;

 private:
  std::string log_;
};

// The stamp a run at the end of night `n` leaves: the first line of its day.
std::string StampOf(const Night& n) {
  char text[24];
  FormatText(text, "%02d-%02d 01:00 %d", n.month, n.day, n.year);
  return text;
}

const char kLater[] = "\r\nWARNING! GBAG.LOG holds days later than the date of this run (";

struct History {
  const char* name;
  int first_bad;                // the first night whose runs are bad
  std::vector<RunOf> bad_runs;  // the runs of the bad nights, one a night
  bool with_right_run = false;  // a bad night ends with a right run too
  int status;                   // of every bad run
};

// How the bad nights are lived.
enum class Lived { kBad, kRight, kWithout };

// Runs the nights with the bad runs, with right runs in their place or
// without them; after each night, the table. A night whose only run is bad
// has no run without it.
std::vector<std::string> Live(const History& h, Lived how, Host& host) {
  const bool bad = how == Lived::kBad;
  std::vector<std::string> tables;
  const int bad_nights = static_cast<int>(h.bad_runs.size());
  for (int i = 0; i < kNightCount; ++i) {
    const Night& n = kNights[i];
    const bool bad_night = i >= h.first_bad && i < h.first_bad + bad_nights;
    if (bad_night && h.bad_runs[i - h.first_bad].earlier_version) {
      // An earlier version's run comes before the night's lines.
      if (bad) {
        EXPECT_EQ(host.Run(h.bad_runs[i - h.first_bad]), kExitOk);
      }
      host.Bag(n);
      EXPECT_EQ(host.Run({RightClock(n)}), kExitOk) << h.name << ": night " << i;
      tables.push_back(host.Table());
      continue;
    }
    host.Bag(n);
    if (bad_night && bad) {
      const std::string before = i > 0 ? host.Stamp() : "";
      EXPECT_EQ(host.Run(h.bad_runs[i - h.first_bad]), h.status)
          << h.name << ": night " << i << host.console;
      EXPECT_EQ(host.console.find(kLater) != std::string::npos, h.status == kExitHostFileFault)
          << h.name << ": night " << i << host.console;
      // The bad run takes the stamp forward to the night's day, no further.
      EXPECT_EQ(host.Stamp(), StampOf(n)) << h.name << ": night " << i << " from " << before;
    }
    // The night's right runs: one in place of the bad run, and the one
    // after it.
    const int right_runs =
        !bad_night ? 1 : (how == Lived::kRight ? 1 : 0) + (h.with_right_run ? 1 : 0);
    for (int k = 0; k < right_runs; ++k) {
      EXPECT_EQ(host.Run({RightClock(n)}), kExitOk) << h.name << ": night " << i << host.console;
      EXPECT_EQ(host.Stamp(), StampOf(n)) << h.name << ": night " << i;
      EXPECT_EQ(host.console.find(kLater), std::string::npos) << h.name << ": night " << i;
    }
    tables.push_back(host.Table());
  }
  return tables;
}

// A table's bytes with every echo's RecDup cleared.
std::string WithoutRecDup(const std::string& table) {
  std::vector<Data> records = testing::DataFileRecords(table);
  for (std::size_t i = 1; i < records.size(); ++i) records[i].RecDup = 0;
  return testing::DataFileBytes(records);
}

TEST(ClockHistories, TheTableAfterTheNextRightRunIsTheTableWithoutTheBadRuns) {
  const History histories[] = {
      {"one run a day behind", 3, {{DateTime{1994, 12, 29, 6, 30}}}, false, kExitHostFileFault},
      {"one run in 1970", 3, {{DateTime{1970, 1, 1, 0, 0}}}, false, kExitHostFileFault},
      {"one run in 2076", 3, {{DateTime{2076, 1, 1, 0, 0}}}, false, kExitOk},
      {"one run a year ahead", 3, {{DateTime{1995, 12, 30, 6, 30}}}, false, kExitOk},
      {"one run a year ahead over New Year", 5, {{DateTime{1996, 1, 1, 6, 30}}}, false, kExitOk},
      {"one run a year behind", 3, {{DateTime{1993, 12, 30, 6, 30}}}, false, kExitHostFileFault},
      {"clock behind for three nights",
       3,
       {{DateTime{1994, 12, 29, 6, 30}},
        {DateTime{1994, 12, 30, 6, 30}},
        {DateTime{1994, 12, 31, 6, 30}}},
       false,
       kExitHostFileFault},
      {"clock in 1970 for three nights",
       3,
       {{DateTime{1970, 1, 1, 0, 0}}, {DateTime{1970, 1, 1, 0, 0}}, {DateTime{1970, 1, 1, 0, 0}}},
       false,
       kExitHostFileFault},
      {"a boot run in 1970 before the night's right run",
       3,
       {{DateTime{1970, 1, 1, 0, 0}}},
       true,
       kExitHostFileFault},
      {"an earlier version's stamp at New Year",
       5,
       {{DateTime{1995, 1, 1, 0, 30}, true}},
       false,
       kExitOk},
  };
  for (const History& h : histories) {
    Host bad_host;
    Host right_host;
    Host without_host;
    const std::vector<std::string> bad = Live(h, Lived::kBad, bad_host);
    const std::vector<std::string> right = Live(h, Lived::kRight, right_host);
    const std::vector<std::string> without = Live(h, Lived::kWithout, without_host);
    const int next_right = h.first_bad + static_cast<int>(h.bad_runs.size()) -
                           (h.with_right_run || h.bad_runs[0].earlier_version ? 1 : 0);
    for (int i = next_right; i < kNightCount; ++i) {
      EXPECT_EQ(bad[i], right[i]) << h.name << ": the table after night " << i;
      EXPECT_EQ(WithoutRecDup(bad[i]), WithoutRecDup(without[i]))
          << h.name << ": the table after night " << i;
    }
  }
}

// The warning, word for word: said once, in ZEPERR.LOG too, and the run ends
// with status 3 having written every file.
TEST(ClockHistories, ALogLaterThanTheRunIsSaidOnceAndInTheErrorReport) {
  Host host;
  for (int i = 0; i < 4; ++i) {
    host.Bag(kNights[i]);
    if (i < 3) {
      EXPECT_EQ(host.Run({RightClock(kNights[i])}), kExitOk);
    }
  }
  EXPECT_EQ(host.Run({DateTime{1970, 1, 1, 0, 0}}), kExitHostFileFault);
  const std::string text =
      "WARNING! GBAG.LOG holds days later than the date of this run (1-1-1970): is the clock "
      "right?";
  const std::size_t at = host.console.find("\r\n" + text);
  EXPECT_NE(at, std::string::npos) << host.console;
  EXPECT_EQ(host.console.find(kLater, at + 1), std::string::npos) << host.console;
  const std::string report = ReadFile(host.drive / "GT/ZEPERR.LOG");
  EXPECT_NE(report.find("Host File Errors:\r\n\t" + text + "\r\n"), std::string::npos) << report;
  EXPECT_NE(ReadFile(host.drive / "GT/ZEP.BBS").find("Check file ZEPERR.LOG for errors found!"),
            std::string::npos);
  EXPECT_EQ(host.Stamp(), "12-30 01:00 1994");
}

}  // namespace
}  // namespace zep
