// Whole runs on a host one of whose files cannot be used: the problem stands
// in ZEPERR.LOG under "Host File Errors:", ZEP.BBS points to it, and the run
// ends with status 3, every file written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::HostEchoId;
using testing::HostShape;
using testing::MakeDirs;
using testing::ReadFile;
using testing::TestEnv;
using testing::TestHost;
using testing::WriteFile;

const char kHeading[] =
    "******************************************************************************\r\n"
    "ZEP v1.10 Error Report                        Date: 3-7-1994    Time: 09:05\r\n"
    "******************************************************************************\r\n";

class HostFileErrors : public ::testing::Test {
 protected:
  HostFileErrors() {
    shape.echos = 30;
    shape.packets_per_day = 10;  // not every echo comes in: ZEP.BBS lists some
    shape.mail_files = 0;
  }

  int Run(const std::map<std::string, std::string>& vars = {}) {
    TestEnv env(host.root());
    host.SetUp(env);
    for (const auto& [k, v] : vars) env.Set(k, v);
    rs = FreshState();
    int status = RunZep(*rs, env, 0, nullptr);
    console = env.console;
    return status;
  }

  TestHost host;
  HostShape shape;
  std::string console;
  std::unique_ptr<RunState> rs;
};

std::string WithInclude(const HostShape& shape, const std::string& line) {
  std::string routing = testing::RoutingText(shape);
  routing.insert(routing.find("END"), line + "\r\n");
  return routing;
}

TEST_F(HostFileErrors, EachKindStandsInTheReportAndEndsTheRunWithStatusThree) {
  struct Case {
    const char* name;
    void (*spoil)(TestHost&, const HostShape&);
    std::string entries;    // the lines after "Host File Errors:"
    std::string rest = "";  // the sections after it ("retired": 100 retired echos)
    std::map<std::string, std::string> vars = {};
  };
  const Case cases[] = {
      {"no routing instructions section",
       [](TestHost& h, const HostShape& s) {
         std::string routing = testing::RoutingText(s);
         routing.erase(0, routing.find("MESSAGE"));
         WriteFile(h.Gt("ROUTING.BBS"), routing);
       },
       "\tWARNING! C:\\GT\\ROUTING.BBS has no ROUTING INSTRUCTIONS section.\r\n"},
      {"an include file found nowhere (said by both walks, listed once)",
       [](TestHost& h, const HostShape& s) {
         WriteFile(h.Gt("ROUTING.BBS"), WithInclude(s, "$ more.rtx"));
       },
       "\tERROR! Include file MORE.RTX not found, nor C:\\GT\\MORE.RTX.\r\n"},
      {"an include file that cannot be read",
       [](TestHost& h, const HostShape& s) {
         MakeDirs(h.Gt("SUB.RTE"));
         WriteFile(h.Gt("ROUTING.BBS"), WithInclude(s, "$ sub.rte"));
       },
       "\tERROR! Cannot read C:\\GT\\SUB.RTE (not an ordinary file).\r\n"},
      {"a read error in an include file",
       [](TestHost& h, const HostShape& s) {
         WriteFile(h.Gt("ROUTING.BBS"), WithInclude(s, "$ P:\\SELF\\MEM"));
       },
       "\tERROR! Read error in P:\\SELF\\MEM (read error: Input/output error); the rest of the "
       "file is not read.\r\n",
       "",
       {{"ZEP_DRIVE_P", "/proc"}}},
      {"zero bytes in the echo list",
       [](TestHost& h, const HostShape&) {
         std::string list = ReadFile(h.Gt("ECHOLIST.BBS"));
         list[20] = '\0';
         WriteFile(h.Gt("ECHOLIST.BBS"), list);
       },
       "\tWARNING! 1 lines of C:\\GT\\ECHOLIST.BBS hold zero bytes; each was read only up to its "
       "first zero byte.\r\n"},
      {"a bagger log that cannot be read",
       [](TestHost& h, const HostShape&) {
         std::filesystem::remove(h.Gt("GBAG.LOG"));
         MakeDirs(h.Gt("GBAG.LOG"));
       },
       "\tERROR! Cannot read C:\\GT\\GBAG.LOG (not an ordinary file). Days and receipts not "
       "counted.\r\n"},
      {"a GT.CNF that cannot be read (read for each key, listed once)",
       [](TestHost& h, const HostShape&) { MakeDirs(h.Gt("GT.CNF")); },
       "\tCannot read C:\\GT\\GT.CNF (not an ordinary file): the default is kept\r\n"},
      {"a list that overflows, with the section of that list",
       [](TestHost& h, const HostShape&) {
         HostShape more;
         more.echos = 130;
         WriteFile(h.Gt("ROUTING.BBS"), testing::RoutingText(more));
         std::string list;  // in its fixed columns
         for (int i = 1; i <= 130; ++i) {
           char line[128];
           std::snprintf(line, sizeof line, "%-8s %-28s %-17s %-7s %s\r\n", HostEchoId(i).c_str(),
                         "AN ECHO", "A. SYSOP", "1/100", "RET");
           list += line;
         }
         WriteFile(h.Gt("ECHOLIST.BBS"), list);
       },
       "\tERROR! More than 100 RETIRED Echos: 30 left out of the error report.\r\n", "retired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!testing::OnPosix() && c.vars.count("ZEP_DRIVE_P") != 0) continue;  // no /proc there
    host.Write(shape);
    std::error_code ec;
    std::filesystem::remove(host.Gt("ZEP.DAT"), ec);
    ASSERT_EQ(Run(), kExitOk) << console;  // the healthy host
    EXPECT_EQ(ReadFile(host.Gt("ZEPERR.LOG")), std::string(kHeading) + "\r\r\nNo Errors Found.");
    c.spoil(host, shape);
    const int status = Run(c.vars);
    if (console.find("Cannot read P:\\SELF\\MEM") != std::string::npos) {
      std::filesystem::remove_all(host.Gt(""), ec);
      MakeDirs(host.Gt(""));
      continue;  // no /proc/self/mem to fail on here
    }
    EXPECT_EQ(status, kExitHostFileFault) << console;
    std::string rest = c.rest;
    if (rest == "retired") {
      rest = "Echo Listing Errors:\r\n\tEchos Listed as RETIRED still listed in Routing:\r\n";
      for (int i = 1; i <= 100; ++i) rest += "\t\t" + HostEchoId(i) + "\r\n";
    }
    EXPECT_EQ(ReadFile(host.Gt("ZEPERR.LOG")),
              std::string(kHeading) + "Host File Errors:\r\n" + c.entries + rest + "\r\n\r\n")
        << console;
    const std::string bbs = ReadFile(host.Gt("ZEP.BBS"));
    EXPECT_NE(bbs.find("\r\n\r\n\t\tCheck file ZEPERR.LOG for errors found!"), std::string::npos)
        << bbs;
    // The problem was said on the console as it stands in the report.
    EXPECT_NE(console.find("\r\n" + c.entries.substr(1, c.entries.size() - 3)), std::string::npos)
        << console;
    // The host mended for the next case.
    std::filesystem::remove_all(host.Gt(""), ec);
    MakeDirs(host.Gt(""));
  }
}

}  // namespace
}  // namespace zep
