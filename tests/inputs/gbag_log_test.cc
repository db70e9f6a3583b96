#include "inputs/gbag_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/echo_table.h"
#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::AddEcho;
using testing::EchoOf;
using testing::EchoSpec;
using testing::FreshState;
using testing::SetStamp;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// A host in a temporary directory (C:\GT\ standing for it) with a table
// built by hand, and the run's clock.
class Host {
 public:
  Host() : env(dir.path()) {
    env.Set("ZEP_DRIVE_C", dir.path());
    SetText(rs->gtpath, "C:\\GT\\");
    rs->table.NewStamp();
    rs->table.s1 = 1;
  }

  void Stamp(const char* date, const char* time, const char* year) {
    SetStamp(rs->table, date, time, year);
  }

  void Add(const EchoSpec& e) { AddEcho(rs->table, e); }

  void Log(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    WriteFile(dir / "GT/GBAG.LOG", text);
  }

  // One run on the given day: the per-run marks are cleared as the routing
  // update clears them, then the log is read.
  void Run(int year, int month, int day) {
    env.clock = DateTime{year, month, day, 6, 0};
    GetDateTime(*rs, env);
    for (int i = 1; i < rs->table.s1; ++i)
      rs->table.EchoData[i].ConRec = rs->table.EchoData[i].RecDup = 0;
    env.console.clear();
    GetGbaginfo(*rs, env);
  }

  Data& Of(const char* id) { return EchoOf(rs->table, id); }

  std::string StampText() const {
    const EchoTable& t = rs->table;
    return std::string(t.StampDate()) + " " + t.StampTime() + " " + t.StampYear();
  }

  // The day-close messages of the last run, each "time date".
  std::vector<std::string> Closes() const {
    std::vector<std::string> out;
    const std::string tag = "\r\nEchoDayAdd...";
    for (std::size_t at = env.console.find(tag); at != std::string::npos;
         at = env.console.find(tag, at + 1)) {
      std::size_t start = at + tag.size();
      std::size_t end = env.console.find("\r\n", start);
      out.push_back(env.console.substr(start, end == std::string::npos ? end : end - start));
    }
    return out;
  }

  TempDir dir;
  TestEnv env;
  std::unique_ptr<RunState> rs = FreshState();
};

using Strings = std::vector<std::string>;

TEST(GetlineBreakdown, NormalisesDateAndTime) {
  struct Case {
    const char* line;
    const char* a;
    const char* b;
    const char* c;
  } cases[] = {
      {" 5-23 1:10 UNPACK:\n", "05-23", "01:10", "UNPACK:"},
      {"12-01 14:30 E1201101.A40 more words\n", "12-01", "14:30", "E1201101.A40"},
      {"12-01 24:05 PACK:", "12-01", "00:05", "PACK:"},
      {"12-01 2405 x", "12-01", "02405", "x"},  // made 5 characters long first
      {" 5-3 9:5 x\n", "5-3", "9:5", "x"},
      {"12-01\t\t01:00\tPACK:\n", "12-01", "01:00", "PACK:"},
      {"12-01\n", "12-01", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    char a[80], b[80], w[80];
    GetlineBreakdown(c.line, a, b, w);
    EXPECT_STREQ(a, c.a) << c.line;
    EXPECT_STREQ(b, c.b) << c.line;
    EXPECT_STREQ(w, c.c) << c.line;
  }
  // A token longer than its buffer is cut at its width.
  std::string line = "12-01 01:00 " + std::string(120, 'W');
  char a[80], b[80], w[80];
  GetlineBreakdown(line.c_str(), a, b, w);
  EXPECT_EQ(std::string(w), std::string(79, 'W'));
}

// The worked example of the bagger log, both runs, every value.
TEST(GetGbaginfo, WorkedExampleBothRuns) {
  Host h;
  h.Stamp("11-30", "01:10", "1994");
  h.Add({"E12/345", 0, "1130"});
  h.Add({"E40/101", 3, "1127"});
  h.Add({.id = "E07/002", .no_days = 0, .day = " NA ", .sponsor = 1});
  Strings log = {
      "11-29 23:50 UNPACK:",      "11-30 1:10 UNPACK:",       "11-30 01:11 E1130345.A12",
      "11-30 01:12 E1130345.B12", "11-30 01:30 PACK:",        "11-30 01:31 E1130101.A40",
      "12-01 02:00 UNPACK:",      "12-01 02:01 E1201101.A40", "12-01 02:05 PACK:",
  };
  h.Log(log);
  h.Run(1994, 12, 1);
  EXPECT_EQ(h.Closes(), Strings{"01:10 11-30"});
  EXPECT_EQ(h.StampText(), "12-01 02:00 1994");
  const Data& e345 = h.Of("E12/345");
  const Data& e101 = h.Of("E40/101");
  const Data& e002 = h.Of("E07/002");
  EXPECT_EQ(e345.NoDays, 0);
  EXPECT_STREQ(e345.EchoDay, "1130");
  EXPECT_EQ(e345.ConRec, 0);
  EXPECT_EQ(e345.RecDup, 1);
  EXPECT_EQ(e101.NoDays, 0);
  EXPECT_STREQ(e101.EchoDay, "1201");
  EXPECT_EQ(e101.ConRec, 1);
  EXPECT_EQ(e101.RecDup, 0);
  EXPECT_EQ(e002.NoDays, 0);
  EXPECT_STREQ(e002.EchoDay, " NA ");
  EXPECT_EQ(e002.ConRec, 0);

  // A day later: lines 1 to 6 are earlier than the stamp, 7 to 9 are read
  // again (E40/101 received again), line 10 closes a day.
  log.insert(log.end(), {"12-02 02:40 UNPACK:", "12-02 02:41 E1202999.A12", "12-02 02:50 PACK:"});
  h.Log(log);
  h.Run(1994, 12, 2);
  EXPECT_EQ(h.Closes(), Strings{"02:00 12-01"});
  EXPECT_EQ(h.StampText(), "12-02 02:40 1994");
  EXPECT_EQ(e345.NoDays, 1);
  EXPECT_STREQ(e345.EchoDay, "1130");
  EXPECT_EQ(e101.NoDays, 0);
  EXPECT_STREQ(e101.EchoDay, "1201");
  EXPECT_EQ(e002.NoDays, 0);
  EXPECT_STREQ(e002.EchoDay, " NA ");
  for (const Data* d : {&e345, &e101, &e002}) {
    EXPECT_EQ(d->ConRec, 0) << d->EchoID;
    EXPECT_EQ(d->RecDup, 0) << d->EchoID;
  }
}

// Which lines count: a line closes the day when it is considered and dated.
TEST(GetGbaginfo, LineFilterAndDatedLines) {
  struct Case {
    std::string line;
    bool closes;
  } cases[] = {
      {"12-02 01:00 PACK:", true},
      {" 5-23 01:00 PACK:", true},  // read as 05-23
      {"19-01 01:00 PACK:", true},  // "1" and any digit (a month-day later than the run's)
      {"5-23 01:00 PACK:", false},  // a one-digit month needs the space before it
      {"\t5-23 01:00 PACK:", false},
      {"", false},
      {"E1202345.A12 12-02 01:00", false},
      {" 15 x y", false},                                   // considered, but not dated
      {" 5-3 01:00 PACK:", false},                          // 5-3 has no "-" at index 2
      {std::string(179, 'x') + " 5-23 01:00 PACK:", true},  // the second piece
  };
  for (const Case& c : cases) {
    Host h;
    h.Stamp("01-01", "00:00", "1993");  // every dated line here is later
    h.Add({"E12/345", 0, "None"});
    h.Log({c.line});
    h.Run(1994, 12, 31);
    EXPECT_EQ(h.Closes().size(), c.closes ? 1u : 0u) << c.line;
    EXPECT_EQ(h.Of("E12/345").NoDays, c.closes ? 1 : 0) << c.line;
    if (!c.closes) {
      EXPECT_EQ(h.StampText(), "01-01 00:00 1993") << c.line;
    }
  }
}

// Lines of the stamp day against the stamp time, and later days whatever
// their time.
TEST(GetGbaginfo, StampDayAndLaterDays) {
  struct Case {
    const char* name;
    int16_t con_rec;  // E12/345 received at the end
    size_t closes;
    Strings log;
  } cases[] = {
      {"earlier date: nothing, not even the flag",
       0,
       0,
       {"11-29 23:00 UNPACK:", "12-01 00:00 E1201345.A12"}},
      {"stamp day before the stamp time: nothing",
       0,
       0,
       {"12-01 09:59 UNPACK:", "12-01 10:01 E1201345.A12"}},
      {"stamp day at the stamp time: read",
       1,
       0,
       {"12-01 10:00 UNPACK:", "12-01 10:01 E1201345.A12"}},
      {"packets before the first UNPACK: are no receipts",
       0,
       0,
       {"12-01 10:01 E1201345.A12", "12-01 10:02 PACK:"}},
      {"lower-case keyword counts", 1, 0, {"12-01 10:00 unpack:", "12-01 10:01 E1201345.A12"}},
      {"UNPACK without colon does not", 0, 0, {"12-01 10:00 UNPACK", "12-01 10:01 E1201345.A12"}},
      {"lower-case e is no packet", 0, 0, {"12-01 10:00 UNPACK:", "12-01 10:01 e1201345.A12"}},
      {"Q is a packet", 1, 0, {"12-01 10:00 UNPACK:", "12-01 10:01 Q1201345.A12"}},
      {"short name is none", 0, 0, {"12-01 10:00 UNPACK:", "12-01 10:01 E1201345.A1"}},
      {"PACK: ends the stretch",
       0,
       0,
       {"12-01 10:00 UNPACK:", "12-01 10:01 PACK:", "12-01 10:02 E1201345.A12"}},
      {"later day, earlier time: closes and is read",
       1,
       1,
       {"12-02 08:00 UNPACK:", "12-02 08:01 E1202345.A12"}},
      {"the flag lives on over a day close",
       1,
       1,
       {"12-01 10:00 UNPACK:", "12-02 11:00 E1202345.A12"}},
      // Lines that begin alike up to their time share it.
      {"same head before the stamp time",
       0,
       0,
       {"12-01 09:59 UNPACK:", "12-01 09:59 E1201345.A12"}},
      {"same head at the stamp time", 1, 0, {"12-01 10:00 UNPACK:", "12-01 10:00 E1201345.A12"}},
      {"same head after a day close", 1, 1, {"12-02 08:00 UNPACK:", "12-02 08:00 E1202345.A12"}},
      {"a line that ends at its time",
       1,
       0,
       {"12-01 10:00 UNPACK:", "12-01 10:00", "12-01 10:00 E1201345.A12"}},
  };
  for (const Case& c : cases) {
    Host h;
    h.Stamp("12-01", "10:00", "1994");
    h.Add({"E12/345", 2, "1130"});
    h.Log(c.log);
    h.Run(1994, 12, 2);
    EXPECT_EQ(h.Of("E12/345").ConRec, c.con_rec) << c.name;
    EXPECT_EQ(h.Closes().size(), c.closes) << c.name;
  }
}

// Times (and dates) compare by the key comparison: letters without regard
// to case, bytes unsigned.
TEST(GetGbaginfo, StampTimeComparedAsKeys) {
  struct Case {
    const char* time;
    bool examined;
  } cases[] = {{"10:0b", true},  {"10:0B", true},    {"10:0A", false}, {"10:0", false},
               {"10:0b0", true}, {"10:0\xe9", true}, {"10:00", false}};
  for (const Case& c : cases) {
    Host h;
    h.Stamp("12-01", "10:0b", "1994");
    h.Add({"E12/345", 2, "1130"});
    h.Log({std::string("12-01 ") + c.time + " UNPACK:", "12-01 10:0b E1201345.A12"});
    h.Run(1994, 12, 2);
    EXPECT_EQ(h.Of("E12/345").ConRec, c.examined ? 1 : 0) << c.time;
  }
}

TEST(GetGbaginfo, SeveralLaterDatesCloseOneDayEach) {
  Host h;
  h.Stamp("11-30", "01:10", "1994");
  h.Add({"E12/345", 0, "1130"});
  h.Add({"E40/101", 0, "1130"});
  h.Log({"12-01 02:00 UNPACK:", "12-01 02:01 E1201345.A12",
         "12-01 03:00 PACK:", "12-02 04:00 UNPACK:", "12-02 04:30 PACK:", "12-03 05:00 UNPACK:",
         "12-03 05:01 E1203101.A40"});
  h.Run(1994, 12, 3);
  EXPECT_EQ(h.Closes(), (Strings{"01:10 11-30", "02:00 12-01", "04:00 12-02"}));
  EXPECT_EQ(h.StampText(), "12-03 05:00 1994");
  EXPECT_EQ(h.Of("E12/345").NoDays, 1);  // received on 12-01, not on 12-02
  EXPECT_EQ(h.Of("E40/101").NoDays, 0);
  EXPECT_EQ(h.Of("E40/101").ConRec, 1);
  EXPECT_STREQ(h.Of("E40/101").EchoDay, "1203");
}

TEST(GetGbaginfo, FreshTableFirstDatedLineClosesADayAndIsRead) {
  Host h;
  h.Add({"E12/345", 0, "None"});
  h.Add({"E40/101", 0, "None"});
  h.Add({.id = "E07/002", .no_days = 0, .day = "None", .sponsor = 1});
  h.Log({"GBAG started", " 1-05 23:00 UNPACK:", " 1-05 23:01 E0105345.A12"});
  h.Run(1995, 1, 6);
  EXPECT_EQ(h.Closes(), Strings{"00:00 00-00"});
  EXPECT_EQ(h.StampText(), "01-05 23:00 1995");
  EXPECT_EQ(h.Of("E12/345").NoDays, 0);
  EXPECT_EQ(h.Of("E12/345").ConRec, 1);
  EXPECT_EQ(h.Of("E40/101").NoDays, 1);
  EXPECT_EQ(h.Of("E07/002").NoDays, 0);
  EXPECT_STREQ(h.Of("E07/002").EchoDay, " NA ");
}

TEST(GetGbaginfo, FreshTableAndALogWithoutDatedLineKeepTheFreshStamp) {
  for (const Strings& log : {Strings{}, Strings{"GBAG started", " 15 x y", "5-23 01:00 PACK:"}}) {
    Host h;
    h.Add({"E12/345", 0, "None"});
    h.Log(log);
    h.Run(1995, 1, 6);
    EXPECT_TRUE(h.Closes().empty());
    EXPECT_EQ(h.StampText(), "00-00 00:00 0000");
    EXPECT_EQ(h.Of("E12/345").NoDays, 0);
  }
}

TEST(GetGbaginfo, SponsoredEchoLeavesEveryCloseNotAvailable) {
  Host h;
  h.Stamp("12-01", "00:00", "1994");
  h.Add({.id = "E07/002", .no_days = 5, .day = "1130", .sponsor = 1});
  h.Log({"12-01 00:00 UNPACK:", "12-01 00:01 E1201002.A07",
         "12-02 00:00 PACK:", "12-03 00:00 UNPACK:", "12-03 00:01 E1203002.A07"});
  h.Run(1994, 12, 3);
  const Data& e = h.Of("E07/002");
  EXPECT_EQ(h.Closes().size(), 2u);
  EXPECT_EQ(e.NoDays, 0);
  EXPECT_STREQ(e.EchoDay, "1203");  // received after the last close
  EXPECT_EQ(e.ConRec, 1);
  h.Log({"12-03 00:00 UNPACK:", "12-04 00:00 PACK:"});
  h.Run(1994, 12, 4);
  EXPECT_EQ(e.NoDays, 0);
  EXPECT_STREQ(e.EchoDay, " NA ");
}

TEST(GetGbaginfo, SecondPacketOfADaySetsRecDupOnly) {
  Host h;
  h.Stamp("12-01", "00:00", "1994");
  h.Add({"E12/345", 4, "1127"});
  h.Log({"12-01 00:00 UNPACK:", "12-01 00:01 E1201345.A12", "12-01 00:02 E1299345.B12",
         "12-02 00:00 UNPACK:", "12-02 00:01 E1202345.A12"});
  h.Run(1994, 12, 2);
  const Data& e = h.Of("E12/345");
  EXPECT_EQ(e.RecDup, 1);  // stays 1 after the close
  EXPECT_EQ(e.ConRec, 1);  // a fresh receipt after the close
  EXPECT_STREQ(e.EchoDay, "1202");
  EXPECT_EQ(e.NoDays, 0);
}

TEST(GetGbaginfo, LastLineWithoutLineEndIsTakenOnce) {
  Host h;
  h.Stamp("12-01", "00:00", "1994");
  h.Add({"E12/345", 0, "1130"});
  WriteFile(h.dir / "GT/GBAG.LOG", "12-01 00:00 UNPACK:\r\n12-02 00:01 E1202345.A12");
  h.Run(1994, 12, 2);
  EXPECT_EQ(h.Closes().size(), 1u);
  EXPECT_STREQ(h.Of("E12/345").EchoDay, "1202");
}

TEST(GetGbaginfo, LogThatCannotBeOpenedChangesNothing) {
  Host h;
  h.Stamp("12-01", "00:00", "1994");
  h.Add({"E12/345", 3, "1130"});
  testing::MakeDirs(h.dir / "GT/GBAG.LOG");  // a directory in its place
  h.Run(1994, 12, 2);
  EXPECT_NE(h.env.console.find("ERROR! Cannot read C:\\GT\\GBAG.LOG"), std::string::npos)
      << h.env.console;
  EXPECT_EQ(h.StampText(), "12-01 00:00 1994");
  EXPECT_EQ(h.Of("E12/345").NoDays, 3);
}

// A date or time longer than the stamp fields is taken as cut to their
// width, so the stamp holds what was compared: such a line closes its day
// once, not again at every run.
TEST(GetGbaginfo, OverlongDateIsComparedAsTheStampHoldsIt) {
  Host h;
  h.Stamp("11-30", "00:00", "1994");
  h.Add({"E12/345", 0, "1130"});
  h.Log({"12-01xyz 01:00:30 UNPACK:"});
  h.Run(1994, 12, 2);
  EXPECT_EQ(h.StampText(), "12-01xy 01:00:3 1994");
  EXPECT_EQ(h.Closes().size(), 1u);
  h.Run(1994, 12, 3);
  EXPECT_TRUE(h.Closes().empty());
  EXPECT_EQ(h.Of("E12/345").NoDays, 1);
}

// ------------------------------------------------- the mends of the year

// A log running from December into January, read on 01-02 and again on
// 01-03: every day is counted once, and the January receipts are taken.
TEST(GetGbaginfoYears, LogIntoTheNewYearCountsEveryDayOnce) {
  Host h;
  h.Stamp("12-29", "23:00", "1994");
  h.Add({"E12/345", 0, "1229"});
  h.Add({"E40/101", 0, "1229"});
  Strings log = {
      "12-29 23:00 PACK:",   "12-30 01:00 UNPACK:",      "12-30 01:01 E1230345.A12",
      "12-31 01:00 UNPACK:", " 1-01 01:00 UNPACK:",      " 1-01 01:01 E0101345.A12",
      " 1-02 01:00 UNPACK:", " 1-02 01:01 E0102345.A12",
  };
  h.Log(log);
  h.Run(1995, 1, 2);
  EXPECT_EQ(h.Closes(), (Strings{"23:00 12-29", "01:00 12-30", "01:00 12-31", "01:00 01-01"}));
  EXPECT_EQ(h.StampText(), "01-02 01:00 1995");
  EXPECT_EQ(h.Of("E40/101").NoDays, 4);
  EXPECT_EQ(h.Of("E12/345").NoDays, 0);
  EXPECT_STREQ(h.Of("E12/345").EchoDay, "0102");

  log.insert(log.end(), {" 1-03 01:00 UNPACK:", " 1-03 01:01 E0103101.A40"});
  h.Log(log);
  h.Run(1995, 1, 3);
  EXPECT_EQ(h.Closes(), Strings{"01:00 01-02"});  // December is not read again
  EXPECT_EQ(h.StampText(), "01-03 01:00 1995");
  EXPECT_EQ(h.Of("E40/101").NoDays, 0);
  EXPECT_STREQ(h.Of("E40/101").EchoDay, "0103");
  EXPECT_EQ(h.Of("E12/345").NoDays, 0);  // the stamp day 01-02 was read again

  // A run without new lines counts nothing more.
  h.Run(1995, 1, 4);
  EXPECT_TRUE(h.Closes().empty());
  EXPECT_EQ(h.Of("E12/345").NoDays, 0);
}

// A log that still ends in December, read in January: its lines belong to
// the year before, and the next January lines are later than them.
TEST(GetGbaginfoYears, DecemberLogReadInJanuary) {
  Host h;
  h.Add({"E12/345", 0, "None"});
  h.Log({"12-31 01:00 UNPACK:", "12-31 01:01 E1231345.A12"});
  h.Run(1995, 1, 1);
  EXPECT_EQ(h.StampText(), "12-31 01:00 1994");
  h.Log({"12-31 01:00 UNPACK:", "12-31 01:01 E1231345.A12", " 1-01 02:00 UNPACK:"});
  h.Run(1995, 1, 1);
  EXPECT_EQ(h.Closes(), Strings{"01:00 12-31"});
  EXPECT_EQ(h.StampText(), "01-01 02:00 1995");
  EXPECT_EQ(h.Of("E12/345").NoDays, 0);  // received on 12-31
}

// A new day whose first line, an "UNPACK:", is earlier in time than the
// stamp: it opens its stretch.
TEST(GetGbaginfoYears, NewDayOpenedEarlierThanTheStampTime) {
  Host h;
  h.Stamp("12-01", "10:00", "1994");
  h.Add({"E12/345", 0, "1201"});
  h.Log({"12-01 10:00 UNPACK:", "12-01 10:05 PACK:", "12-02 08:00 UNPACK:",
         "12-02 08:01 E1202345.A12", "12-02 08:02 E1202345.B12"});
  h.Run(1994, 12, 2);
  const Data& e = h.Of("E12/345");
  EXPECT_EQ(e.ConRec, 1);
  EXPECT_STREQ(e.EchoDay, "1202");
  EXPECT_EQ(e.RecDup, 1);
  EXPECT_EQ(h.StampText(), "12-02 08:00 1994");
}

// A considered line that is not dated closes no day, however often it is
// read.
TEST(GetGbaginfoYears, UndatedLineReadByThreeRunsClosesNothing) {
  Host h;
  h.Stamp("12-01", "00:00", "1994");
  h.Add({"E12/345", 2, "1129"});
  h.Log({"12-01 00:00 PACK:", " 15 x y"});
  for (int day : {1, 2, 3}) {
    h.Run(1994, 12, day);
    EXPECT_TRUE(h.Closes().empty()) << day;
    EXPECT_EQ(h.StampText(), "12-01 00:00 1994") << day;
    EXPECT_EQ(h.Of("E12/345").NoDays, 2) << day;
  }
}

// The place where reading starts, for every stamp a log can leave: the days
// closed are exactly the later days of the log, across many years (more
// than the years whose starts are kept, so the reading from the top is
// pinned too), and a fresh stamp gives the same end as a stamp on the first
// day.
TEST(GetGbaginfoYears, ReadingStartsAtTheStampInEveryYear) {
  // Four days a year, 70 years, the last one ending on the run's own day.
  const char* days[] = {" 3-01", " 6-01", " 9-01", "12-01"};
  Strings log;
  struct Day {
    int year;
    const char* date;
  };
  std::vector<Day> all;
  for (int y = 1925; y <= 1994; ++y) {
    for (const char* d : days) {
      log.push_back(std::string(d) + " 01:00 UNPACK:");
      log.push_back(std::string(d) + " 01:01 PACK:");
      all.push_back({y, d});
    }
  }
  for (std::size_t i = 0; i < all.size(); i += 7) {
    Host h;
    char year[5];
    FormatText(year, "%d", all[i].year);
    char date[6];
    FormatText(date, "%s", all[i].date);
    if (date[0] == ' ') date[0] = '0';
    h.Stamp(date, "01:00", year);
    h.Add({"E12/345", 0, "None"});
    h.Log(log);
    h.Run(1994, 12, 1);
    EXPECT_EQ(h.Closes().size(), all.size() - 1 - i) << all[i].year << " " << all[i].date;
    EXPECT_EQ(h.StampText(), "12-01 01:00 1994");
    EXPECT_EQ(h.Of("E12/345").NoDays, static_cast<int16_t>(all.size() - 1 - i));
  }
  Host fresh;
  fresh.Add({"E12/345", 0, "None"});
  fresh.Log(log);
  fresh.Run(1994, 12, 1);
  EXPECT_EQ(fresh.Closes().size(), all.size());
  EXPECT_EQ(fresh.StampText(), "12-01 01:00 1994");
}

TEST(EchoDayAdd, RaisesTheUnreceivedClearsTheReceived) {
  Host h;
  h.Stamp("11-30", "01:10", "1994");
  h.Add({"E12/345", 0, "1130"});
  h.Add({"E40/101", 3, "1127"});
  h.Add({.id = "E07/002", .no_days = 6, .day = "1127", .sponsor = 1});
  h.Add({"E50/500", INT16_MAX, "1127"});
  h.Of("E12/345").ConRec = 1;
  h.Of("E07/002").ConRec = 1;
  EchoDayAdd(*h.rs, h.env);
  EXPECT_EQ(h.env.console, "\r\nEchoDayAdd...01:10 11-30");
  EXPECT_EQ(h.Of("E12/345").NoDays, 0);
  EXPECT_EQ(h.Of("E40/101").NoDays, 4);
  EXPECT_EQ(h.Of("E07/002").NoDays, 0);
  EXPECT_STREQ(h.Of("E07/002").EchoDay, " NA ");
  EXPECT_EQ(h.Of("E50/500").NoDays, INT16_MAX);  // held, never wrapped
  for (int i = 1; i < h.rs->table.s1; ++i) EXPECT_EQ(h.rs->table.EchoData[i].ConRec, 0);
  EXPECT_EQ(h.StampText(), "11-30 01:10 1994");
}

TEST(GbaglogData, ReceiptThenDuplicate) {
  Host h;
  h.Add({"E12/345", 7, "1127"});
  GbaglogData(*h.rs, "E1130345.A12");
  const Data& e = h.Of("E12/345");
  EXPECT_EQ(e.ConRec, 1);
  EXPECT_STREQ(e.EchoDay, "1130");
  EXPECT_EQ(e.NoDays, 0);
  EXPECT_EQ(e.RecDup, 0);
  GbaglogData(*h.rs, "E1201345.A12");
  EXPECT_EQ(e.RecDup, 1);
  EXPECT_STREQ(e.EchoDay, "1130");
  // A packet of no echo in the table, and a name too short to carry one,
  // change nothing at all.
  const auto before = std::make_unique<EchoTable>(h.rs->table);
  GbaglogData(*h.rs, "E1201999.A12");
  GbaglogData(*h.rs, "E1201345");
  GbaglogData(*h.rs, "E12013");
  EXPECT_EQ(std::memcmp(before.get(), &h.rs->table, sizeof(EchoTable)), 0);
}

}  // namespace
}  // namespace zep
