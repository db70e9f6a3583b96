#include "inputs/gbag_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/echo_table.h"
#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"
#include "support/echo_tables.h"
#include "support/phase_host.h"
#include "support/random_text.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::AddEcho;
using testing::EchoFields;
using testing::EchoOf;
using testing::FreshState;
using testing::SetStamp;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// The phase host with a table built by hand, and the run's clock.
class Host : public testing::PhaseHost {
 public:
  void Stamp(const char* date, const char* time, const char* year) {
    SetStamp(rs->table, date, time, year);
  }

  void Add(const EchoFields& e) { AddEcho(rs->table, e); }

  void Log(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    PhaseHost::Host("GBAG.LOG", text);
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
  std::vector<std::string> Closes() const { return ClosesOf(env.console); }

  static std::vector<std::string> ClosesOf(const std::string& console) {
    std::vector<std::string> out;
    const std::string tag = "\r\nEchoDayAdd...";
    for (std::size_t at = console.find(tag); at != std::string::npos;
         at = console.find(tag, at + 1)) {
      std::size_t start = at + tag.size();
      std::size_t end = console.find("\r\n", start);
      out.push_back(console.substr(start, end == std::string::npos ? end : end - start));
    }
    return out;
  }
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
    const std::size_t word = GetlineBreakdown(c.line, a, b, w);
    EXPECT_STREQ(a, c.a) << c.line;
    EXPECT_STREQ(b, c.b) << c.line;
    EXPECT_STREQ(w, c.c) << c.line;
    EXPECT_EQ(word, std::strlen(c.c)) << c.line;
    // The same of a piece of the line cutter, read past its end: slack that
    // is no white space must not lengthen its last token.
    const std::string piece = std::string(c.line) + std::string(8, 'S');
    char pa[80], pb[80], pw[80];
    EXPECT_EQ(GetlineBreakdown(piece.c_str(), std::strlen(c.line), pa, pb, pw), word) << c.line;
    EXPECT_STREQ(pa, c.a) << c.line;
    EXPECT_STREQ(pb, c.b) << c.line;
    EXPECT_STREQ(pw, c.c) << c.line;
  }
  // A token longer than its buffer is cut at its width (and so is the
  // length of the word).
  std::string line = "12-01 01:00 " + std::string(120, 'W');
  char a[80], b[80], w[80];
  EXPECT_EQ(GetlineBreakdown(line.c_str(), a, b, w), 79u);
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
      {"so does a pack: of any case",
       0,
       0,
       {"12-01 10:00 UNPACK:", "12-01 10:01 pAck:", "12-01 10:02 E1201345.A12"}},
      {"a word that only begins like a keyword is none",
       1,
       0,
       {"12-01 10:00 UNPACK:", "12-01 10:01 PACK:x", "12-01 10:02 UNPACKED",
        "12-01 10:03 E1201345.A12"}},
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
// day. Each date stands in the log once, so each stamp's day is held.
TEST(GetGbaginfoYears, ReadingStartsAtTheStampInEveryYear) {
  // Four days a year, 70 years, the last one ending on the run's own day:
  // year k on the days k, k + 70, k + 140 and k + 210 of the year.
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const auto date_of = [&](int at) {
    int month = 0;
    while (at >= kMonthDays[month]) at -= kMonthDays[month++];
    char text[8];
    FormatText(text, "%2d-%02d", month + 1, at + 1);  // as the log writes it
    return std::string(text);
  };
  Strings log;
  struct Day {
    int year;
    std::string date;
  };
  std::vector<Day> all;
  for (int y = 1925; y <= 1994; ++y) {
    for (int k = 0; k < 4; ++k) {
      const std::string d = date_of(y - 1925 + 70 * k);
      log.push_back(d + " 01:00 UNPACK:");
      log.push_back(d + " 01:01 PACK:");
      all.push_back({y, d[0] == ' ' ? "0" + d.substr(1) : d});  // as the stamp holds it
    }
  }
  const std::string last = all.back().date;
  const int run_month = std::atoi(last.c_str());
  const int run_day = std::atoi(last.c_str() + 3);
  for (std::size_t i = 0; i < all.size(); i += 7) {
    Host h;
    char year[5];
    FormatText(year, "%d", all[i].year);
    h.Stamp(all[i].date.c_str(), "01:00", year);
    h.Add({"E12/345", 0, "None"});
    h.Log(log);
    h.Run(1994, run_month, run_day);
    EXPECT_EQ(h.Closes().size(), all.size() - 1 - i) << all[i].year << " " << all[i].date;
    EXPECT_EQ(h.StampText(), last + " 01:00 1994");
    EXPECT_EQ(h.Of("E12/345").NoDays, static_cast<int16_t>(all.size() - 1 - i));
  }
  Host fresh;
  fresh.Add({"E12/345", 0, "None"});
  fresh.Log(log);
  fresh.Run(1994, run_month, run_day);
  EXPECT_EQ(fresh.Closes().size(), all.size());
  EXPECT_EQ(fresh.StampText(), last + " 01:00 1994");
}

// ------------------------------------------- reading from the log's end

// The log read the plain way, to check the phase's reading against: every
// piece from the start, the dated lines counted in years from the first (a
// new year wherever the date goes down from one dated line to the next),
// the years placed by the stamp where the log holds the stamp's date (its
// newest line of that date is of the stamp's year), else by the run's day
// (the last line the run's year, or the year before when its month-day is
// later than the run's); then the stamp rules applied from the first dated
// line on, against (year, date).
class PlainReading {
 public:
  struct Line {
    std::uint64_t offset;  // of the piece
    std::string date;      // as the stamp holds it: 7 characters at most
    std::string time;
    std::string word;
    int year = 0;   // as the run's day places it
    int count = 0;  // the years counted from the first dated line
  };

  PlainReading(Env& env, const std::string& path, int year, int month, int day) {
    FileReader in;
    EXPECT_TRUE(in.Open(env, path.c_str()));
    const char* g;
    std::size_t len;
    for (;;) {
      const std::uint64_t offset = in.Tell();
      if (!in.NextLine(kGbagLine, &g, &len)) break;
      if (!((g[0] == ' ' || g[0] == '1') && g[1] >= '0' && g[1] <= '9')) continue;
      char a[80], b[80], c[80];
      GetlineBreakdown(g, a, b, c);
      if (std::strlen(a) < 3 || a[2] != '-') continue;
      lines.push_back({offset, std::string(a).substr(0, 7), std::string(b).substr(0, 7), c});
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
      lines[i].count = lines[i - 1].count +
                       (KeyCompare(lines[i].date.c_str(), lines[i - 1].date.c_str()) < 0 ? 1 : 0);
    }
    FormatText(md, "%02d-%02d", month, day);
    run_year = year;
    run_day = DayOfYear(month, day);
    if (!lines.empty()) {
      const Line& last = lines.back();
      const int last_year = KeyCompare(last.date.c_str(), md) > 0 ? year - 1 : year;
      for (Line& l : lines) l.year = last_year - last.count + l.count;
    }
  }

  static int DayOfYear(int month, int day) {
    static const int before[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    return before[std::clamp(month, 1, 12) - 1] + day;
  }

  // What the phase should leave: `rs` read from its stamp on.
  void Read(RunState& rs, Env& env) const {
    EchoTable& t = rs.table;
    bool fresh = t.FreshStamp();
    int stamp_year = std::atoi(t.StampYear());
    // A stamp of the run's year more than half a year after the run's day
    // is an earlier version's, of the year before.
    const std::string date = t.StampDate();
    const int stamp_day = DayOfYear(std::atoi(date.c_str()),
                                    date.size() > 3 && date[2] == '-' ? std::atoi(&date[3]) : 0);
    if (!fresh && stamp_year == run_year && stamp_day - run_day > 183) {
      stamp_year = run_year - 1;
      t.SetStampYear(std::to_string(stamp_year).c_str());
    }
    int offset = lines.empty() ? 0 : lines[0].year - lines[0].count;
    if (!fresh) {
      for (const Line& l : lines) {
        if (KeyCompare(l.date.c_str(), t.StampDate()) == 0) offset = stamp_year - l.count;
      }
    }
    bool moved = false;
    bool check = false;
    for (const Line& l : lines) {
      const int year = l.count + offset;
      int order = 1;
      if (!fresh) {
        order = year != stamp_year ? (year > stamp_year ? 1 : -1)
                                   : KeyCompare(l.date.c_str(), t.StampDate());
      }
      if (order < 0) continue;
      const bool examined = order > 0 || KeyCompare(l.time.c_str(), t.StampTime()) >= 0;
      if (order > 0) {
        EchoDayAdd(rs, env);
        t.SetStampDate(l.date.c_str());
        t.SetStampTime(l.time.c_str());
        stamp_year = year;
        fresh = false;
        moved = true;
      }
      if (!examined) continue;
      if (KeyCompare(l.word.c_str(), "UNPACK:") == 0) check = true;
      if (KeyCompare(l.word.c_str(), "PACK:") == 0) check = false;
      if (check && (l.word[0] == 'E' || l.word[0] == 'Q')) GbaglogData(rs, l.word.c_str());
    }
    if (moved) t.SetStampYear(std::to_string(stamp_year).c_str());
  }

  std::vector<Line> lines;
  int run_year = 0;
  int run_day = 0;  // the run's day of the year
  char md[8] = {};  // the run's month and day
};

// A random log of about `bytes` bytes: days of 30 dates a year (so the
// years wrap often), each with "UNPACK:" and "PACK:" stretches and packets
// for echos the table holds and others; and lines the reader passes over,
// lines of more than 179 characters (whose later pieces are dated lines of
// their own), LF and lone CR ends, tabs, zero bytes and Ctrl-Z among them.
std::string RandomLog(testing::RandomTexts& random, std::size_t bytes) {
  std::string log;
  int d = static_cast<int>(random.Next(30));
  const auto date = [](int at) {
    char text[8];
    const int month = 1 + at * 12 / 30;
    FormatText(text, "%2d-%02d", month, 1 + at % 28);
    return std::string(text);
  };
  const auto end = [&random] {
    const std::uint32_t r = random.Next(40);
    return r == 0 ? std::string("\n") : r == 1 ? std::string("\r") : std::string("\r\n");
  };
  while (log.size() < bytes) {
    const std::string day = date(d);
    int minute = 60 + static_cast<int>(random.Next(600));
    const auto time = [&] {
      char text[8];
      const int hour = minute / 60 % 25;  // 24:xx now and then
      FormatText(text, random.Next(2) == 0 ? "%2d:%02d" : "%d:%02d", hour, minute % 60);
      minute += static_cast<int>(random.Next(3));
      return std::string(text);
    };
    const int lines = 2 + static_cast<int>(random.Next(40));
    for (int i = 0; i < lines; ++i) {
      const std::uint32_t r = random.Next(100);
      std::string line = day + " " + time() + " ";
      if (r < 12) {
        line += random.Next(8) == 0 ? "unpack:" : "UNPACK:";
      } else if (r < 20) {
        line += "PACK: outbound";
      } else if (r < 75) {
        // Mostly echos of the table (AddEchos), some of none.
        char name[16];
        const std::uint32_t echo = random.Next(14);
        FormatText(name, "%c%04u%03u.A%02u", random.Next(10) == 0 ? 'Q' : 'E', random.Next(10000),
                   echo, 10 + (random.Next(5) == 0 ? random.Next(4) : echo % 4));
        line += name;
        line += " 1234 bytes";
      } else if (r < 80) {
        line = " 15 undated but considered";
      } else if (r < 84) {
        line = "-------------  GBAG v2.30  -------------";
      } else if (r < 87) {
        line += "x";
        line += std::string(179 - line.size() % 179, 'x');  // the next piece is dated
        line += date((d + static_cast<int>(random.Next(3))) % 30) + " " + time() + " UNPACK:";
      } else if (r < 89) {
        line.insert(6, 1, '\t');
      } else if (r < 90) {
        line.insert(line.size() - 1, 1, '\0');
      } else if (r < 91) {
        line.insert(random.Next(static_cast<std::uint32_t>(line.size())), 1, '\x1a');
      } else if (r < 92) {
        line = "";
      } else {
        line += "Calling 1:100/200";
      }
      log += line + end();
    }
    d = (d + 1 + (random.Next(6) == 0 ? 1 : 0)) % 30;
  }
  return log;
}

// Where the backward reading cuts the log into blocks: the line start
// before each block's nominal start.
std::vector<std::uint64_t> BlockStarts(Env& env, const std::string& path) {
  FileReader in;
  EXPECT_TRUE(in.Open(env, path.c_str()));
  std::vector<std::uint64_t> out;
  std::uint64_t block = kGbagBlock;
  for (std::uint64_t high = in.Size(); high > block;) {
    std::uint64_t low = 0;
    EXPECT_TRUE(in.LineStartBefore(high - block, &low));
    out.push_back(low);
    high = low;
    if (block < kGbagBlockMax) block *= 2;
  }
  return out;
}

// The stamps to read each log from: the first, middle and last dated lines,
// the dated lines on either side of every block start, the pieces of a long
// line across a block start, stamps later and earlier than every line, and
// dated lines at random; each with its own time or one of the day's edges.
struct StampCase {
  std::string date;
  std::string time;
  int year;
  std::string why;
};

std::vector<StampCase> StampsFor(const PlainReading& plain,
                                 const std::vector<std::uint64_t>& blocks,
                                 testing::RandomTexts& random) {
  std::vector<StampCase> out;
  const auto& lines = plain.lines;
  const auto at = [&](std::size_t i, const std::string& why) {
    const PlainReading::Line& l = lines[i];
    out.push_back({l.date, l.time, l.year, why + " (line " + std::to_string(i) + ")"});
  };
  at(0, "first");
  at(lines.size() / 2, "middle");
  at(lines.size() - 1, "last");
  for (std::uint64_t b : blocks) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i].offset < b) ++i;
    if (i > 0) at(i - 1, "before a block start");
    if (i < lines.size()) at(i, "after a block start");
    if (i + 1 < lines.size()) at(i + 1, "after a block start");
    if (i < lines.size()) {
      // That day from its start: its lines before the block start count.
      out.push_back({lines[i].date, "00:00", lines[i].year, "the day of a block start"});
    }
  }
  for (int k = 0; k < 6; ++k) at(random.Next(static_cast<std::uint32_t>(lines.size())), "random");
  const PlainReading::Line& last = lines.back();
  const PlainReading::Line& first = lines.front();
  out.push_back({last.date, "99:99", last.year, "last day, after every time"});
  out.push_back({last.date, "00:00", last.year, "last day, before every time"});
  out.push_back({"01-01", "00:00", last.year + 1, "later than every line"});
  out.push_back({"12-31", "23:59", last.year, "later than every line this year"});
  out.push_back({first.date, "00:00", first.year - 3, "earlier than every line"});
  // The last day's stamp with the year of a clock fifty years wrong.
  out.push_back({last.date, last.time, last.year - 24, "last day, of 1970"});
  out.push_back({last.date, last.time, last.year + 82, "last day, of 2076"});
  out.push_back({"00-01", "00:00", first.year, "earlier than every line that year"});
  return out;
}

// The table every reading starts from.
void AddEchos(Host& h) {
  for (int i = 0; i < 12; ++i) {
    char id[8];
    FormatText(id, "E%02d/%03d", 10 + i % 4, i);
    h.Add({.id = id, .no_days = i, .day = "0101", .sponsor = i % 5 == 4 ? 1 : 0});
  }
}

// Reads the log of `h` from `stamp` through the phase and the plain way,
// on the run's day; the tables (every byte) and day-close messages must be
// the same.
void ExpectAsThePlainReading(Host& h, const PlainReading& plain, const StampCase& stamp,
                             const std::string& what) {
  h.rs->table.NewStamp();
  if (!stamp.date.empty()) {
    SetStamp(h.rs->table, stamp.date.c_str(), stamp.time.c_str(),
             std::to_string(stamp.year).c_str());
  }
  auto want = std::make_unique<RunState>(*h.rs);
  h.Run(1994, 6, 15);
  for (int i = 1; i < want->table.s1; ++i)
    want->table.EchoData[i].ConRec = want->table.EchoData[i].RecDup = 0;
  TestEnv plain_env(h.dir.path());
  plain.Read(*want, plain_env);
  ASSERT_EQ(h.rs->table.s1, want->table.s1) << what;
  EXPECT_EQ(h.StampText(), std::string(want->table.StampDate()) + " " + want->table.StampTime() +
                               " " + want->table.StampYear())
      << what;
  for (int i = 0; i < want->table.s1; ++i) {
    ASSERT_EQ(std::memcmp(&h.rs->table.EchoData[i], &want->table.EchoData[i], sizeof(Data)), 0)
        << what << ": record " << i << " (" << want->table.EchoData[i].EchoID << ")";
  }
  EXPECT_EQ(h.Closes(), Host::ClosesOf(plain_env.console)) << what;
}

TEST(GetGbaginfoReading, FromTheEndAsThePlainReadingFromTheStart) {
  // Random logs of many blocks, one with a line longer than a block across
  // the first block start, read from stamps at every kind of place, and
  // from a fresh stamp.
  testing::RandomTexts random;
  for (int round = 0; round < 4; ++round) {
    Host h;
    AddEchos(h);
    std::string log = RandomLog(random, round == 0 ? 20000 : 300000 + 150000 * round);
    if (round == 2) {
      // A line of pieces that are all dated packet lines, from well before
      // the first block start to after it.
      std::string piece = " 3-05 01:00 E0305003.A10 ";
      piece += std::string(179 - piece.size(), 'p');
      std::string long_line;
      while (long_line.size() < kGbagBlock + 20000) long_line += piece;
      const std::size_t at = log.find('\n', log.size() - kGbagBlock - 30000) + 1;
      log.insert(at, long_line + "\r\n");
    }
    testing::WriteFile(h.dir / "GT/GBAG.LOG", log);
    const PlainReading plain(h.env, h.dir / "GT/GBAG.LOG", 1994, 6, 15);
    ASSERT_GT(plain.lines.size(), 10u);
    const std::vector<std::uint64_t> blocks = BlockStarts(h.env, h.dir / "GT/GBAG.LOG");
    if (round > 0) {
      EXPECT_GE(blocks.size(), 2u);
    }
    for (const StampCase& stamp : StampsFor(plain, blocks, random)) {
      ExpectAsThePlainReading(h, plain, stamp, "round " + std::to_string(round) + ": " + stamp.why);
    }
    ExpectAsThePlainReading(h, plain, StampCase{"", "", 0, "fresh"},
                            "round " + std::to_string(round) + ": fresh");
  }
}

TEST(GetGbaginfoReading, TheStampDayMayBeginBlocksBeforeTheLastBlock) {
  // The stamp day's "UNPACK:" and receipt lie before the last block's start
  // (and the day before it takes up blocks of its own): the day is read from
  // its start all the same, and the next day closes it.
  Host h;
  AddEchos(h);
  Strings log;
  const std::string first_day = " 5-01 01:00 PACK:", stamp_day = " 5-02 01:03 PACK:";
  while (log.size() * 20 < 3 * kGbagBlock) log.push_back(first_day);
  log.insert(log.end(), {" 5-02 01:00 UNPACK:", " 5-02 01:01 E0502001.A11", " 5-02 01:02 PACK:"});
  while (log.size() * 20 < 6 * kGbagBlock) log.push_back(stamp_day);
  log.push_back(" 5-03 01:00 PACK:");
  h.Log(log);
  const PlainReading plain(h.env, h.dir / "GT/GBAG.LOG", 1994, 6, 15);
  ExpectAsThePlainReading(h, plain, StampCase{"05-02", "00:00", 1994, ""}, "stamp day");
  EXPECT_EQ(h.Closes(), Strings{"00:00 05-02"});
  EXPECT_EQ(h.Of("E11/001").NoDays, 0);
  EXPECT_STREQ(h.Of("E11/001").EchoDay, "0502");
  EXPECT_EQ(h.Of("E12/002").NoDays, 3);
}

TEST(GetGbaginfoReading, ALogThatShrankOrWasReplaced) {
  // The stamp of a run over one log, then the log cut short, or another
  // log in its place: read as the plain reading reads that log.
  testing::RandomTexts random;
  Host h;
  AddEchos(h);
  const std::string log = RandomLog(random, 200000);
  testing::WriteFile(h.dir / "GT/GBAG.LOG", log);
  h.Run(1994, 6, 15);
  const std::string stamp = h.StampText();
  const StampCase after{std::string(h.rs->table.StampDate()), h.rs->table.StampTime(),
                        std::atoi(h.rs->table.StampYear()), "stamp of the longer log"};
  for (const std::string& other :
       {log.substr(0, log.find('\n', log.size() / 2) + 1), RandomLog(random, 150000)}) {
    testing::WriteFile(h.dir / "GT/GBAG.LOG", other);
    const PlainReading plain(h.env, h.dir / "GT/GBAG.LOG", 1994, 6, 15);
    ExpectAsThePlainReading(h, plain, after, after.why);
  }
}

// 28 days of May, each an "UNPACK:" and `packets` packets for E12/345.
Strings DaysOfMay(int packets) {
  Strings log;
  for (int day = 1; day <= 28; ++day) {
    char date[8];
    FormatText(date, "%2d-%02d", 5, day);
    log.push_back(std::string(date) + " 01:00 UNPACK:");
    for (int k = 0; k < packets; ++k) log.push_back(std::string(date) + " 01:01 E0501345.A12");
  }
  return log;
}

TEST(GetGbaginfoReading, LinesAddedWhileTheLogIsReadWaitForTheNextRun) {
  for (const bool fresh : {true, false}) {
    Host h;
    h.Add({"E12/345", 0, "None"});
    h.Log(DaysOfMay(200));
    if (!fresh) h.Stamp("05-01", "01:00", "1994");
    // At the first day close, a later day is added to the log.
    bool added = false;
    h.env.on_console = [&](std::string_view text) {
      if (added || text.find("EchoDayAdd") == std::string_view::npos) return;
      added = true;
      std::FILE* f = std::fopen((h.dir / "GT/GBAG.LOG").c_str(), "ab");
      std::fputs(" 6-01 01:00 UNPACK:\r\n", f);
      std::fclose(f);
    };
    h.Run(1994, 6, 2);
    EXPECT_TRUE(added);
    EXPECT_EQ(h.Closes().size(), fresh ? 28u : 27u);
    EXPECT_EQ(h.StampText(), "05-28 01:00 1994");
    h.env.on_console = nullptr;
    h.Run(1994, 6, 2);  // the next run takes it
    EXPECT_EQ(h.Closes(), Strings{"01:00 05-28"});
    EXPECT_EQ(h.StampText(), "06-01 01:00 1994");
  }
}

TEST(GetGbaginfoReading, ReadErrorsAreSaid) {
  // The log cut short once it was opened: before the backward reading
  // nothing is counted; in the forward reading the lines read stay counted.
  const Strings log = DaysOfMay(300);
  for (const bool fresh : {false, true}) {
    Host h;
    h.Add({"E12/345", 3, "0430"});
    h.Log(log);
    if (!fresh) h.Stamp("05-01", "01:00", "1994");
    const auto before = std::make_unique<EchoTable>(h.rs->table);
    const char* moment = fresh ? "EchoDayAdd" : "Reading";
    h.env.on_console = [&](std::string_view text) {
      if (text.find(moment) != std::string_view::npos)
        std::filesystem::resize_file(h.dir / "GT/GBAG.LOG", 1000);
    };
    h.Run(1994, 6, 2);
    if (!fresh) {
      EXPECT_NE(h.env.console.find("\r\nERROR! Cannot read C:\\GT\\GBAG.LOG (the file shrank "
                                   "while it was read). Days and receipts not counted."),
                std::string::npos)
          << h.env.console;
      EXPECT_EQ(std::memcmp(before.get(), &h.rs->table, sizeof(EchoTable)), 0);
    } else {
      EXPECT_NE(h.env.console.find("\r\nERROR! Reading C:\\GT\\GBAG.LOG stopped (the file shrank "
                                   "while it was read); the lines after it were not read."),
                std::string::npos)
          << h.env.console;
      EXPECT_FALSE(h.Closes().empty());
      EXPECT_NE(h.StampText(), "00-00 00:00 0000");
    }
  }
}

TEST(GetGbaginfoReading, LinesWithZeroBytesAreCountedAmongTheLinesRead) {
  // Only the lines this run reads: from the stamp day's block on.
  Host h;
  h.Add({"E12/345", 0, "None"});
  std::string log = std::string("12-01 01:00 UN\0PACK:\r\n", 22);
  while (log.size() < 3 * kGbagBlock) log += "12-02 01:00 PACK:\r\n";
  log += std::string("12-03 01:00 UNPACK:\r\n12-03 01:01 E1203\0345.A12\r\n", 47);
  testing::WriteFile(h.dir / "GT/GBAG.LOG", log);
  h.Stamp("12-03", "01:00", "1994");
  h.Run(1994, 12, 3);
  EXPECT_NE(h.env.console.find("\r\nWARNING! 1 lines of C:\\GT\\GBAG.LOG hold zero bytes"),
            std::string::npos)
      << h.env.console;
  h.rs->table.NewStamp();
  h.Run(1994, 12, 3);
  EXPECT_NE(h.env.console.find("\r\nWARNING! 2 lines of C:\\GT\\GBAG.LOG hold zero bytes"),
            std::string::npos)
      << h.env.console;
}

// ------------------------------------------- a stamp later than the run

// The warning of a log later than the run's day.
bool SaysLogIsLater(const Host& h) {
  return h.env.console.find("\r\nWARNING! GBAG.LOG holds days later than the date of this run (") !=
         std::string::npos;
}

// Days from 1994-05-01 to 1995-06-15, every third day of a month, each with
// an "UNPACK:"; E12/001 received on every third of them.
Strings DaysToJune1995() {
  Strings log;
  int n = 0;
  for (int year = 1994; year <= 1995; ++year) {
    for (int month = year == 1994 ? 5 : 1; month <= (year == 1994 ? 12 : 6); ++month) {
      for (int day = 1; day <= 28; day += 3) {
        if (year == 1995 && month == 6 && day > 15) break;
        char date[8];
        FormatText(date, "%2d-%02d", month, day);
        log.push_back(std::string(date) + " 01:00 UNPACK:");
        if (n++ % 3 == 0) log.push_back(std::string(date) + " 01:01 E0101001.A12");
      }
    }
  }
  log.push_back(" 6-15 01:00 UNPACK:");
  return log;
}

// Only a stamp of the run's year more than half a year after the run's day
// is an earlier version's: it takes the year before, said, and the log is
// read as it would be from that stamp. Every other stamp is left as it is.
TEST(GetGbaginfoFutureStamp, OnlyAnEarlierVersionsStampIsTakenBackAYear) {
  const Strings log = DaysToJune1995();
  struct Case {
    const char* name;
    const char* date;
    const char* year;
    const char* corrected;  // the year it takes, or nullptr: left as it is
    bool later;             // the log is then later than the run's day
  } cases[] = {
      {"December in June, of the run's year", "12-28", "1995", "1994", false},
      {"184 days after the run's day", "12-16", "1995", "1994", false},
      {"183 days after the run's day", "12-15", "1995", nullptr, true},
      {"days ahead in the run's year: the clock is behind", "06-20", "1995", nullptr, true},
      {"a year ahead, month-day before the run's", "06-01", "1996", nullptr, true},
      {"a year ahead, month-day after the run's", "08-01", "1996", nullptr, true},
      {"years ahead", "05-01", "2001", nullptr, true},
      {"on the run's day", "06-15", "1995", nullptr, false},
      {"a day before the run's", "06-14", "1995", nullptr, false},
      {"a year back", "07-01", "1994", nullptr, false},
      {"fresh", "00-00", "0000", nullptr, false},
  };
  for (const Case& c : cases) {
    Host from;  // from the stamp as it stands
    Host want;  // from the stamp as it is to be taken
    for (Host* h : {&from, &want}) {
      h->Add({"E12/001", 0, "None"});
      h->Add({"E40/101", 0, "None"});
      h->Log(log);
    }
    from.Stamp(c.date, "01:00", c.year);
    want.Stamp(c.date, "01:00", c.corrected != nullptr ? c.corrected : c.year);
    from.Run(1995, 6, 15);
    want.Run(1995, 6, 15);
    EXPECT_EQ(std::memcmp(&from.rs->table, &want.rs->table, sizeof(EchoTable)), 0) << c.name;
    EXPECT_EQ(from.Closes(), want.Closes()) << c.name;
    const std::string warning = std::string("\r\nWARNING! The last-run stamp (") + c.date +
                                " 01:00, year " + c.year +
                                ") is later than the date of this run; its year is now " +
                                (c.corrected != nullptr ? c.corrected : "") + ".";
    EXPECT_EQ(from.env.console.find(warning) != std::string::npos, c.corrected != nullptr)
        << c.name << from.env.console;
    EXPECT_EQ(want.env.console.find("WARNING! The last-run stamp"), std::string::npos) << c.name;
    EXPECT_EQ(SaysLogIsLater(from), c.later) << c.name << from.env.console;
    EXPECT_EQ(from.rs->HostFileErrCount, c.later ? 1 : 0) << c.name;
  }
  // A stamp of the year before taken back: the December days after it close.
  Host h;
  h.Add({"E12/001", 5, "None"});
  h.Log(log);
  h.Stamp("12-16", "01:00", "1995");
  h.Run(1995, 6, 15);
  EXPECT_EQ(h.Closes().size(), 60u);  // 5 days of December 1994, 55 of 1995 to 06-13
  EXPECT_EQ(h.StampText(), "06-15 01:00 1995");
}

// A stamp a year ahead (a run whose clock was ahead), held in the log: the
// days after it are counted from its year, and the log is said to be later
// than the run's day; nothing is counted again.
TEST(GetGbaginfoFutureStamp, AStampAheadThatTheLogHoldsCountsTheDaysAfterIt) {
  Host h;
  h.Add({"E12/001", 5, "None"});
  h.Log(DaysToJune1995());
  h.Stamp("05-28", "01:00", "1996");
  h.Run(1995, 6, 15);
  EXPECT_EQ(h.Closes(), (Strings{"01:00 05-28", "01:00 06-01", "01:00 06-04", "01:00 06-07",
                                 "01:00 06-10", "01:00 06-13"}));
  EXPECT_EQ(h.StampText(), "06-15 01:00 1996");
  EXPECT_STREQ(h.Of("E12/001").EchoDay, "0101");
  EXPECT_NE(h.env.console.find("\r\nWARNING! GBAG.LOG holds days later than the date of this run "
                               "(6-15-1995): is the clock right?"),
            std::string::npos)
      << h.env.console;
  ASSERT_EQ(h.rs->HostFileErrCount, 1);
  EXPECT_STREQ(h.rs->HostFileErrs[0],
               "WARNING! GBAG.LOG holds days later than the date of this run (6-15-1995): is the "
               "clock right?");
}

// The clock places nothing where the log holds the stamp's day: a log from
// the stamp (30 December 1994) over New Year to 2 January, read at a right
// clock and at wrong ones, closes the same days and leaves the same stamp;
// a clock behind the log's last day is questioned.
TEST(GetGbaginfoClock, TheStampsYearCountsTheDaysWhateverTheClock) {
  const Strings log = {"12-29 01:00 UNPACK:", "12-30 01:00 UNPACK:",     "12-30 01:01 E1230345.A12",
                       "12-31 01:00 UNPACK:", " 1-01 01:00 UNPACK:",     " 1-01 01:01 E0101345.A12",
                       " 1-02 01:00 UNPACK:", " 1-02 01:01 E0102101.A40"};
  struct Case {
    const char* name;
    DateTime clock;
    bool later;
  } cases[] = {
      {"right", {1995, 1, 2, 6, 0}, false},
      {"a day behind", {1995, 1, 1, 6, 0}, true},
      {"in the last days of the year before", {1994, 12, 31, 6, 0}, true},
      {"1970", {1970, 1, 1, 0, 0}, true},
      {"in 1970, in December", {1970, 12, 30, 0, 0}, true},
      {"a year ahead", {1996, 1, 2, 6, 0}, false},
      {"a year ahead, in December", {1995, 12, 31, 6, 0}, false},
      {"2076", {2076, 6, 1, 6, 0}, false},
  };
  for (const Case& c : cases) {
    Host h;
    h.Stamp("12-30", "01:00", "1994");
    h.Add({"E12/345", 3, "1227"});
    h.Add({"E40/101", 3, "1227"});
    h.Log(log);
    h.Run(c.clock.year, c.clock.month, c.clock.day);
    EXPECT_EQ(h.Closes(), (Strings{"01:00 12-30", "01:00 12-31", "01:00 01-01"})) << c.name;
    EXPECT_EQ(h.StampText(), "01-02 01:00 1995") << c.name;
    EXPECT_EQ(h.Of("E12/345").NoDays, 0) << c.name;
    EXPECT_STREQ(h.Of("E12/345").EchoDay, "0101") << c.name;
    EXPECT_EQ(h.Of("E40/101").NoDays, 0) << c.name;
    EXPECT_STREQ(h.Of("E40/101").EchoDay, "0102") << c.name;
    EXPECT_EQ(SaysLogIsLater(h), c.later) << c.name << h.env.console;
    EXPECT_EQ(h.env.console.find("WARNING! The last-run stamp"), std::string::npos) << c.name;
    // The next run, at the right clock, with one more day.
    Strings more = log;
    more.push_back(" 1-03 01:00 UNPACK:");
    h.Log(more);
    h.rs->HostFileErrCount = 0;
    h.Run(1995, 1, 3);
    EXPECT_EQ(h.Closes(), Strings{"01:00 01-02"}) << c.name;
    EXPECT_EQ(h.StampText(), "01-03 01:00 1995") << c.name;
    EXPECT_FALSE(SaysLogIsLater(h)) << c.name;
  }
}

// Where the log does not hold the stamp's day (cut shorter), the run's day
// places it: a log of the days after the stamp is read from its start.
TEST(GetGbaginfoClock, ALogWithoutTheStampDayIsPlacedByTheRunsDay) {
  for (const bool big : {false, true}) {
    Host h;
    h.Stamp("12-29", "01:00", "1994");
    h.Add({"E12/345", 3, "1227"});
    // Many blocks of the days after the stamp: the search for the stamp's
    // day goes back to the log's start.
    Strings log(big ? 6 * kGbagBlock / 20 : 1, std::string("12-30 01:00 UNPACK:"));
    log.insert(log.end(),
               {"12-31 01:00 UNPACK:", " 1-01 01:00 UNPACK:", " 1-01 01:01 E0101345.A12"});
    h.Log(log);
    h.Run(1995, 1, 1);
    EXPECT_EQ(h.Closes(), (Strings{"01:00 12-29", "01:00 12-30", "01:00 12-31"})) << big;
    EXPECT_EQ(h.StampText(), "01-01 01:00 1995") << big;
    EXPECT_EQ(h.Of("E12/345").NoDays, 0) << big;
    EXPECT_FALSE(SaysLogIsLater(h)) << big;
  }
}

// Where the log holds the stamp's date in more than one year, the newest of
// them is the stamp's day: the days a log holds after it are fewer than a
// year's.
TEST(GetGbaginfoClock, TheNewestLinesOfTheStampsDateAreItsDay) {
  Host h;
  h.Stamp("12-30", "01:00", "1994");
  h.Add({"E12/345", 3, "1227"});
  h.Log({"12-30 01:00 UNPACK:", "12-31 01:00 UNPACK:", " 6-01 01:00 UNPACK:", "12-30 01:00 UNPACK:",
         "12-31 01:00 UNPACK:", " 1-01 01:00 UNPACK:"});
  h.Run(1970, 1, 1);
  EXPECT_EQ(h.Closes(), (Strings{"01:00 12-30", "01:00 12-31"}));
  EXPECT_EQ(h.StampText(), "01-01 01:00 1995");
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
