/*
 * Builds a run state echo by echo, runs ReportZepbbs and compares the whole of ZEP.BBS byte for
 * byte. Three inputs work separately: an echo with ConRec 0 brings the totals in place of "All
 * Echos Received.", an echo's day count against Days decides whether it gets a row, and its
 * ConMessDist feeds e4. The expected text is put together in the report's order: heading, rows,
 * totals, hint. The last tests cover an old report being replaced and a file that cannot be
 * written, where the run goes on with WriteFault set.
 */
#include "reports/zep_bbs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "reports/report_fixture.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::AddEcho;
using testing::ReadFile;
using testing::ReportHost;
using testing::TestEnv;
using testing::WriteFile;

// Date and time are literals, so each comparison relies on the fixture's environment giving this
// same moment.
const char kHeading[] =
    "   Zeprolinewatcher v1.10                      Date: 3-7-1994   Time: 09:05\r\n"
    "                   Echos that have not been received.\r\n"
    "No.                                      Last\r\n"
    "Days Echo ID  Description                Day  Source  Sponsor          Net/Node\r\n"
    "==============================================================================="
    "\r\n";

// The row of a first-run record of `id` with `days`, as the report prints it.
std::string Row(const std::string& days, const std::string& id) {
  // days must come already padded to its column, since nothing is padded here; NumberWidths uses
  // this to state the exact leading blanks.
  return days + " " + id + " NOT IN ECHOLIST.BBS          None 123/456 SYSOP             None\r\n";
}

// Opens with a line end, which leaves a blank line after the last row, and closes without one
// because the hint brings its own.
std::string Totals(int total, int missing, const std::string& percent) {
  return "\r\n\tOf " + std::to_string(total) + " total echos, " + std::to_string(missing) +
         " echos were NOT received today.\r\n\t\t" + percent + "% of the echos were not received.";
}

const char kHint[] = "\r\n\r\n\t\tCheck file ZEPERR.LOG for errors found!";

struct Report : ReportHost {
  std::string Run() {
    ReportZepbbs(*rs, env);
    return ReadFile(dir / "ZEP.BBS");
  }
};

// The echos with 3, 12 and 104 days are the missing ones, so the share is 3 / 8 * 100 = 37.5.
TEST(ReportZepbbs, EightEchosThreeRowsAndAnError) {
  Report r;
  AddEcho(*r.rs, "E10/001");
  AddEcho(*r.rs, "E10/002");
  AddEcho(*r.rs, "E10/003");
  AddEcho(*r.rs, "E12/345", 3).ConRec = 0;
  AddEcho(*r.rs, "E12/346", 12).ConRec = 0;
  AddEcho(*r.rs, "E15/001");
  AddEcho(*r.rs, "E15/002");
  AddEcho(*r.rs, "E20/001", 104).ConRec = 0;
  // One counter above zero is enough for the hint; e4 stays 0 because no echo here has its
  // ConMessDist cleared.
  r.rs->e1 = 1;
  EXPECT_EQ(r.Run(), std::string(kHeading) + Row("  3", "E12/345") + Row(" 12", "E12/346") +
                         Row("104", "E20/001") + Totals(8, 3, "37.5") + kHint);
  EXPECT_EQ(r.env.console, "\r\nWriting " + r.dir.path() + "/ZEP.BBS...");
  EXPECT_EQ(r.rs->e4, 0);
  EXPECT_EQ(r.rs->WriteFault, 0);
}

TEST(ReportZepbbs, NoEchos) {
  // 0 of 0: no totals and no percentage that would divide by nothing.
  Report r;
  EXPECT_EQ(r.Run(), std::string(kHeading) + "All Echos Received.\r\n");
  EXPECT_EQ(r.rs->e4, 0);
}

TEST(ReportZepbbs, AllReceivedHasNoTotalsAndNoHintEvenWithErrors) {
  Report r;
  // Day counts of 4 and 7 give no rows here: with no ConRec at 0 the report takes the all-received
  // form, whatever the days.
  AddEcho(*r.rs, "E12/001", 4).ConMessDist = 0;
  AddEcho(*r.rs, "E12/002", 7).ConMessDist = 0;
  AddEcho(*r.rs, "E12/003");
  // e4 is left out of this list because the report counts it itself, here to 2 from the two
  // cleared ConMessDist marks.
  r.rs->e1 = r.rs->e2 = r.rs->e3 = r.rs->e5 = r.rs->e6 = r.rs->e7 = 1;
  EXPECT_EQ(r.Run(), std::string(kHeading) + "All Echos Received.\r\n");
  // Counted all the same: the error report lists them.
  EXPECT_EQ(r.rs->e4, 2);
}

TEST(ReportZepbbs, AllReceivedHintsAtHostFileErrors) {
  Report r;
  AddEcho(*r.rs, "E12/001");
  // HostFileErrCount is the one counter that brings the hint on the all-received form; the test
  // above sets the others without effect.
  r.rs->HostFileErrCount = 1;
  EXPECT_EQ(r.Run(), std::string(kHeading) +
                         "All Echos Received.\r\n\r\n\t\tCheck file ZEPERR.LOG for errors found!");
}

TEST(ReportZepbbs, NoRowReachesDays) {
  Report r;
  // Days is the least day count that gets a row: 2 and 4 stay below 5, yet both count as missing,
  // 2 / 3 * 100 = 66.7.
  r.rs->Days = 5;
  AddEcho(*r.rs, "E12/001", 2).ConRec = 0;
  AddEcho(*r.rs, "E12/002", 4).ConRec = 0;
  AddEcho(*r.rs, "E12/003");
  EXPECT_EQ(r.Run(), std::string(kHeading) + Totals(3, 2, "66.7"));
}

TEST(ReportZepbbs, NumberWidths) {
  struct Case {
    int days;
    const char* lead;
  };
  // The column is three wide and right-aligned, and grows instead of cutting: 1000 takes four
  // characters. 32767 is the largest signed 16-bit value.
  const Case cases[] = {{1, "  1"},   {9, "  9"},   {10, " 10"},    {99, " 99"},
                        {100, "100"}, {999, "999"}, {1000, "1000"}, {32767, "32767"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    Report r;
    AddEcho(*r.rs, "E12/001", c.days).ConRec = 0;
    EXPECT_EQ(r.Run(), std::string(kHeading) + Row(c.lead, "E12/001") + Totals(1, 1, "100.0"));
  }
}

TEST(ReportZepbbs, DaysZeroOrBelowListsEchosOfNoDaysZeroToo) {
  for (int days : {0, -2}) {
    SCOPED_TRACE(days);
    Report r;
    // A row needs only a day count of at least Days, so E12/001 with 0 days is listed although it
    // was received; the missing figure still counts just E12/002, giving 1 of 2.
    r.rs->Days = static_cast<int16_t>(days);
    AddEcho(*r.rs, "E12/001");
    AddEcho(*r.rs, "E12/002", 1).ConRec = 0;
    EXPECT_EQ(r.Run(), std::string(kHeading) + Row("  0", "E12/001") + Row("  1", "E12/002") +
                           Totals(2, 1, "50.0"));
  }
}

TEST(ReportZepbbs, Percentages) {
  struct Case {
    int missing;
    int total;
    const char* printed;
  };
  // 1 of 16 is 6.25 exactly, printed to the even digit; 47 of 80 is
  // 58.749996 in single precision, so it prints 58.7 where a double would
  // print 58.8.
  const Case cases[] = {{2, 8, "25.0"},  {1, 3, "33.3"},  {3, 8, "37.5"},  {2, 2, "100.0"},
                        {0, 5, "0.0"},   {2, 3, "66.7"},  {1, 299, "0.3"}, {1, 16, "6.2"},
                        {3, 16, "18.8"}, {47, 80, "58.7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    Report r;
    r.rs->Days = 1000;  // no rows: the totals alone
    // The missing figure follows the day counts, not ConRec: the first c.missing echos get 1 day.
    // In the case 0 of 5 the first echo has ConRec 0 but no days, so the totals appear with 0.0.
    for (int i = 0; i < c.total; ++i) {
      char id[16];
      snprintf(id, sizeof id, "E12/%03d", i);
      Data& d = AddEcho(*r.rs, id, i < c.missing ? 1 : 0);
      if (i == 0) d.ConRec = 0;  // some echo not received, so the totals are written
    }
    EXPECT_EQ(r.Run(), std::string(kHeading) + Totals(c.total, c.missing, c.printed));
  }
}

TEST(ReportZepbbs, PercentInSinglePrecision) {
  struct Case {
    int missing;
    int total;
    float percent;
  };
  // Worked in single precision: the share first, then times 100.
  const Case cases[] = {{2, 8, 25.0f},         {3, 8, 37.5f},     {1, 16, 6.25f},
                        {1, 3, 33.333336f},    {2, 3, 66.66667f}, {47, 80, 58.749996f},
                        {1, 299, 0.33444816f}, {0, 5, 0.0f},      {5, 5, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.missing) + " of " + std::to_string(c.total));
    // Compared for exact equality, since a tolerance would hide the difference between single and
    // double precision that turns 58.8 into 58.7.
    EXPECT_EQ(NotReceivedPercent(c.missing, c.total), c.percent);
  }
}

TEST(ReportZepbbs, HintFollowsE1ToE6AndTheHostFileErrorsButNotE7) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop set a different counter in a fresh run state each time; e4
    // has no case because the report would overwrite it.
    int16_t RunState::*counter;
    bool hint;
  };
  const Case cases[] = {{"e1", &RunState::e1, true},
                        {"e2", &RunState::e2, true},
                        {"e3", &RunState::e3, true},
                        {"e5", &RunState::e5, true},
                        {"e6", &RunState::e6, true},
                        {"e7", &RunState::e7, false},
                        {"HostFileErrCount", &RunState::HostFileErrCount, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report r;
    AddEcho(*r.rs, "E12/001", 1).ConRec = 0;
    (*r.rs).*c.counter = 1;
    std::string expected = std::string(kHeading) + Row("  1", "E12/001") + Totals(1, 1, "100.0");
    if (c.hint) expected += kHint;
    EXPECT_EQ(r.Run(), expected);
  }
}

TEST(ReportZepbbs, OnlyE4CountsAndGivesTheHint) {
  Report r;
  AddEcho(*r.rs, "E12/001", 1).ConRec = 0;
  AddEcho(*r.rs, "E12/002").ConMessDist = 0;
  r.rs->e4 = 7;  // whatever it held: the report counts it afresh
  EXPECT_EQ(r.Run(), std::string(kHeading) + Row("  1", "E12/001") + Totals(2, 1, "50.0") + kHint);
  EXPECT_EQ(r.rs->e4, 1);
}

TEST(ReportZepbbs, ReplacesAnOldReportWhole) {
  Report r;
  // The old file is far longer than the new report, so writing over it without truncation would
  // leave x characters at the end.
  WriteFile(r.dir / "ZEP.BBS", std::string(5000, 'x'));
  EXPECT_EQ(r.Run(), std::string(kHeading) + "All Echos Received.\r\n");
}

TEST(ReportZepbbs, MissingDirectorySaysSoAndTheRunGoesOn) {
  Report r;
  std::string path = r.dir / "NOWHERE/ZEP.BBS";
  // Run() reads the usual path back, so the report is called directly here, with ZEPfile pointing
  // into a directory that does not exist.
  SetText(r.rs->ZEPfile, path.c_str());
  AddEcho(*r.rs, "E12/001", 1).ConMessDist = 0;
  ReportZepbbs(*r.rs, r.env);
  EXPECT_EQ(r.env.console, "\r\nWriting " + path + "...\r\nERROR! Cannot write " + path +
                               " (cannot create: No such file or directory).");
  EXPECT_EQ(r.rs->WriteFault, 1);
  EXPECT_EQ(r.rs->e4, 1);  // the error report still gets its count
  EXPECT_FALSE(testing::PathExists(r.dir / "NOWHERE"));
}

TEST(ReportZepbbs, ReadOnlyReportIsKept) {
  Report r;
  WriteFile(r.dir / "ZEP.BBS", "old");
  // Mode 0444 makes the report refuse to replace the file: the old text must survive, and the
  // message says replace, not create.
  chmod((r.dir / "ZEP.BBS").c_str(), 0444);
  EXPECT_EQ(r.Run(), "old");
  EXPECT_NE(r.env.console.find("ERROR! Cannot write " + r.dir.path() + "/ZEP.BBS (cannot replace"),
            std::string::npos);
  EXPECT_EQ(r.rs->WriteFault, 1);
}

}  // namespace
}  // namespace zep
