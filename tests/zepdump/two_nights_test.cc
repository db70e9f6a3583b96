// Two nights of zep on one host, then zepdump on what they left: ZEP.BAK is
// the first night's table, --diff tells the second night's news, and a
// source whose echos all stopped is named, by --diff and by --by-source.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_env.h"
#include "support/test_host.h"
#include "zepdump/zepdump.h"

namespace zep {
namespace {

using testing::ReadFile;
using testing::RunBinary;
using testing::TestHost;
using testing::WriteFile;

struct Echo {
  const char* id;  // Exx/nnn
  const char* source;
  const char* status = "";  // the echo list's status column
};

std::string Routing(std::initializer_list<Echo> echos) {
  std::string text = "ROUTING INSTRUCTIONS\r\n";
  for (const Echo& e : echos) text += std::string("x ") + e.id + " y " + e.source + "\r\n";
  text += "END\r\nMESSAGE DISTRIBUTION\r\n";
  for (const Echo& e : echos) text += std::string(e.id) + " " + e.source + "\r\n";
  return text + "END\r\n";
}

std::string EchoList(std::initializer_list<Echo> echos) {
  std::string text;
  for (const Echo& e : echos) {
    char line[128];
    std::snprintf(line, sizeof line, "%-8s %-28s %-17s %-7s %s\r\n", e.id, "AN ECHO", "A. SYSOP",
                  "1/100", e.status);
    text += line;
  }
  return text;
}

// One day of the bagger log (day D of March): an UNPACK: stretch with a
// packet for each echo named.
std::string LogDay(int day, std::initializer_list<const char*> ids) {
  char date[8];
  std::snprintf(date, sizeof date, " 3-%02d", day);
  std::string text = std::string(date) + " 01:00 UNPACK:\r\n";
  for (const char* id : ids) {
    // Echo Egg/nnn is in packet E03ddnnn.Agg.
    char line[64];
    std::snprintf(line, sizeof line, "%s 01:10 E03%02d%.3s.A%.2s\r\n", date, day, id + 4, id + 1);
    text += line;
  }
  return text + date + " 02:00 PACK:\r\n";
}

struct TwoNights : ::testing::Test {
  TestHost host;
  std::string first_table;

  void Night(const std::string& routing, const std::string& echo_list, const std::string& log) {
    WriteFile(host.Gt("ROUTING.BBS"), routing);
    WriteFile(host.Gt("ECHOLIST.BBS"), echo_list);
    WriteFile(host.Gt("GBAG.LOG"), log);
    auto r = testing::RunProgram(host.root(), host.Vars());
    ASSERT_EQ(r.status, 0) << r.err;
  }

  testing::ProgramResult Zepdump(std::vector<std::string> args) {
    return RunBinary(ZEPDUMP_BINARY, host.root(), host.Vars(), args);
  }

  // Night 1: seven echos from two sources, all received on 3-01. Night 2:
  // the 3-02 and 3-03 parts of the log bring nothing from 100/300 nor for
  // E12/002, E12/003 comes from 100/400, E12/007 is no longer routed and
  // E12/008 is new.
  void SetUp() override {
    const std::string day1 =
        LogDay(1, {"E12/001", "E12/002", "E12/003", "E12/004", "E12/005", "E12/006", "E12/007"});
    Night(Routing({{"E12/001", "100/200"},
                   {"E12/002", "100/200"},
                   {"E12/003", "100/200"},
                   {"E12/004", "100/300"},
                   {"E12/005", "100/300"},
                   {"E12/006", "100/300"},
                   {"E12/007", "100/200"}}),
          EchoList({{"E12/001", ""}, {"E12/002", ""}, {"E12/003", ""}}), day1);
    first_table = ReadFile(host.Gt("ZEP.DAT"));
    Night(Routing({{"E12/001", "100/200"},
                   {"E12/002", "100/200"},
                   {"E12/003", "100/400"},
                   {"E12/004", "100/300"},
                   {"E12/005", "100/300"},
                   {"E12/006", "100/300"},
                   {"E12/008", "100/200"}}),
          EchoList({{"E12/001", ""}, {"E12/002", ""}, {"E12/003", ""}}),
          day1 + LogDay(2, {"E12/001", "E12/003", "E12/008"}) + LogDay(3, {"E12/001", "E12/003"}));
  }
};

TEST_F(TwoNights, ZepBakIsTheFirstNightsTableAndDiffTellsTheSecondNight) {
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.BAK")) == first_table);
  auto check = Zepdump({"--check", "C:\\GT\\ZEP.BAK"});
  EXPECT_EQ(check.status, kDumpOk) << check.out;

  auto diff = Zepdump({"--diff"});
  EXPECT_EQ(diff.status, kDumpChanges) << diff.err;
  EXPECT_EQ(diff.err, "");
  const std::string& out = diff.out;
  // The stamps moved from 03-01 to 03-03 (the year is the clock's).
  EXPECT_NE(out.find("        stamp date 03-01  time 01:00  year "), std::string::npos) << out;
  EXPECT_NE(out.find("        stamp date 03-03  time 01:00  year "), std::string::npos) << out;
  const std::string groups = out.substr(out.find("\nAdded:"));
  EXPECT_EQ(groups,
            "\nAdded: 1\n"
            "  Echo ID Days Last Source  Spon Description\n"
            "  E12/008    0 0302 100/200    0 NONE\n"
            "\n"
            "Dropped: 1\n"
            "  Echo ID Days Last Source  Spon Description\n"
            "  E12/007    0 0301 100/200    0 NOT IN ECHOLIST.BBS\n"
            "\n"
            "Gone quiet: 4\n"
            "  Link 100/300 looks down: all 3 of its echos silent, none received since 0301\n"
            "  Echo ID   Days Last Source  Spon Description\n"
            "  E12/004 0 -> 1 0301 100/300    0 NOT IN ECHOLIST.BBS\n"
            "  E12/005 0 -> 1 0301 100/300    0 NOT IN ECHOLIST.BBS\n"
            "  E12/006 0 -> 1 0301 100/300    0 NOT IN ECHOLIST.BBS\n"
            "  E12/002 0 -> 1 0301 100/200    0 AN ECHO\n"
            "\n"
            "Status changed: 1\n"
            "  Echo ID Days Last         Source             Spon Description\n"
            "  E12/003    0 0301 -> 0303 100/200 -> 100/400    0 AN ECHO\n"
            "\n"
            "Changes: 1 added, 1 dropped, 4 gone quiet, 0 received again, 1 status changed\n")
      << out;

  // By source, the silent link stands first, alone marked.
  auto by_source = Zepdump({"--by-source"});
  EXPECT_EQ(by_source.status, kDumpOk) << by_source.err;
  ASSERT_NE(by_source.out.find("\nSource"), std::string::npos) << by_source.out;
  EXPECT_EQ(by_source.out.substr(by_source.out.find("\nSource")),
            "\nSource  Echos Silent Shortest Longest Latest Link\n"
            "100/300     3      3        1       1 0301   LOOKS DOWN\n"
            "100/200     3      1        1       1 0303\n"
            "100/400     1      0        -       - 0303\n"
            "\n"
            "Links that look down: 100/300\n");
  auto page = Zepdump({"--html"});
  EXPECT_EQ(page.status, kDumpOk);
  EXPECT_NE(page.out.find("<h2>Links that look down</h2>"), std::string::npos);

  // With nothing changed since, ZEP.BAK and ZEP.DAT make no news.
  auto same = Zepdump({"--diff", "C:\\GT\\ZEP.DAT", "C:\\GT\\ZEP.DAT"});
  EXPECT_EQ(same.status, kDumpOk);
}

}  // namespace
}  // namespace zep
