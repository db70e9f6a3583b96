// Two whole runs on a temporary host whose routing file changes between
// them: drive C: is a temporary directory, GTPATH is C:\GT.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/echo_record.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::DataFileBytes;
using testing::DataFileRecords;
using testing::FreshState;
using testing::MakeDirs;
using testing::ReadFile;
using testing::ShowRecord;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

class RoutingRuns : public ::testing::Test {
 protected:
  RoutingRuns() {
    MakeDirs(drive / "start");
    MakeDirs(drive / "GT");
    WriteFile(drive / "GT/ECHOLIST.BBS", "");
    WriteFile(drive / "GT/GBAG.LOG", "");
  }

  // One whole run, with a run state and console of its own.
  std::string Run() {
    TestEnv env(drive / "start");
    env.Set("ZEP_DRIVE_C", drive.path());
    env.Set("GTPATH", "C:\\GT");
    auto rs = FreshState();
    status = RunZep(*rs, env, 0, nullptr);
    return env.console;
  }

  std::vector<std::string> Table() {
    std::vector<std::string> out;
    for (const Data& d : DataFileRecords(ReadFile(drive / "GT/ZEP.DAT")))
      out.push_back(ShowRecord(d));
    return out;
  }

  TempDir drive;
  int status = -1;
};

using Rows = std::vector<std::string>;

TEST_F(RoutingRuns, TableFollowsTheRoutingFile) {
  WriteFile(drive / "GT/MORE.RTE", "x E12/010 y 100/100\r\n");
  WriteFile(drive / "GT/ROUTING.BBS",
            "ROUTING INSTRUCTIONS\r\n"
            "x E12/002 $ 000/000\r\n"
            "x E12/003-004 y 123/456\r\n"
            "x e12/001 y 111/111\r\n"
            "$ more.rte\r\n"
            "END\r\n"
            "MESSAGE DISTRIBUTION\r\n"
            "E12/001\r\n"
            "E12/004\r\n"
            "E12/099\r\n"
            "END\r\n");
  std::string console = Run();
  EXPECT_NE(console.find("\r\nZEP.DAT not found.  Initializing file..."), std::string::npos);
  EXPECT_NE(console.find("\r\nERROR! E12/099 not in Routing Instructions of Routing.bbs"),
            std::string::npos);
  const std::string fresh = "|None|NOT IN ECHOLIST.BBS         |";
  const std::string sysop = "|SYSOP            |None|";
  EXPECT_EQ(Table(), (Rows{"0|00-00|0000|0|00:00|0|0|0 0 0 0 0",
                           "0|E12/001" + fresh + "111/111" + sysop + "1 0 0 0 1",
                           "0|E12/002" + fresh + "SPONSOR" + sysop + "0 0 0 1 1",
                           "0|E12/003" + fresh + "123/456" + sysop + "0 0 0 0 1",
                           "0|E12/004" + fresh + "123/456" + sysop + "1 0 0 0 1",
                           "0|E12/010" + fresh + "100/100" + sysop + "0 0 0 0 1"}));

  // Days pass between the runs (as the bagger log would count them).
  std::vector<Data> saved = DataFileRecords(ReadFile(drive / "GT/ZEP.DAT"));
  for (std::size_t i = 1; i < saved.size(); ++i) saved[i].NoDays = static_cast<int16_t>(i * 10);
  WriteFile(drive / "GT/ZEP.DAT", DataFileBytes(saved));

  // The second routing file drops E12/003 and the include, turns E12/002
  // into a fed echo, E12/001 into a sponsored one, and adds E12/000.
  WriteFile(drive / "GT/ROUTING.BBS",
            "ROUTING INSTRUCTIONS\r\n"
            "x E12/004 y 444/444\r\n"
            "x E12/000 y 000/001\r\n"
            "x E12/001 $\r\n"
            "x E12/002 y 222/222\r\n"
            "END\r\n"
            "MESSAGE DISTRIBUTION\r\n"
            "E12/002\r\n"
            "END\r\n");
  console = Run();
  EXPECT_EQ(console.find("ZEP.DAT not found"), std::string::npos);
  const std::string added = "|None|NONE                        |";
  EXPECT_EQ(Table(), (Rows{"0|00-00|0000|0|00:00|0|0|0 0 0 0 0",
                           "0|E12/000" + added + "000/001" + sysop + "0 0 0 0 1",
                           "10|E12/001" + fresh + "SPONSOR" + sysop + "0 0 0 0 1",
                           "20|E12/002" + fresh + "222/222" + sysop + "1 0 0 1 1",
                           "40|E12/004" + fresh + "444/444" + sysop + "0 0 0 0 1"}));
}

TEST_F(RoutingRuns, UnreadableRoutingFileLosesNoRecord) {
  WriteFile(drive / "GT/ROUTING.BBS", "ROUTING INSTRUCTIONS\r\nx E12/001 y 111/111\r\nEND\r\n");
  Run();
  ASSERT_EQ(Table().size(), 2u);
  // The routing file turns into something that exists but cannot be read.
  std::filesystem::remove(drive / "GT/ROUTING.BBS");
  MakeDirs(drive / "GT/ROUTING.BBS");
  std::string console = Run();
  EXPECT_NE(console.find("\r\nERROR! Cannot read C:\\GT\\ROUTING.BBS ("), std::string::npos);
  EXPECT_NE(console.find("no echo is dropped in this run."), std::string::npos);
  ASSERT_EQ(Table().size(), 2u);
  EXPECT_NE(Table()[1].find("|E12/001|"), std::string::npos);
}

TEST_F(RoutingRuns, IncludeFileWithATypoLosesNoRecordAndTheMendedOneGoesOn) {
  const std::string routing =
      "ROUTING INSTRUCTIONS\r\n"
      "x E12/001 y 111/111\r\n"
      "$ %s\r\n"
      "END\r\n"
      "MESSAGE DISTRIBUTION\r\n"
      "E12/001\r\nE12/010\r\nE12/011\r\n"
      "END\r\n";
  auto with_include = [&](const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, routing.c_str(), name);
    WriteFile(drive / "GT/ROUTING.BBS", text);
  };
  WriteFile(drive / "GT/MORE.RTE", "x E12/010 y 100/100\r\nx E12/011 y 100/100\r\n");
  with_include("more.rte");
  Run();
  ASSERT_EQ(status, kExitOk);
  // Days pass (as the bagger log would count them).
  std::vector<Data> saved = DataFileRecords(ReadFile(drive / "GT/ZEP.DAT"));
  for (std::size_t i = 1; i < saved.size(); ++i) {
    saved[i].NoDays = static_cast<int16_t>(i * 10);
    SetText(saved[i].EchoDay, "0302");
  }
  WriteFile(drive / "GT/ZEP.DAT", DataFileBytes(saved));
  const Rows before = Table();
  ASSERT_EQ(before.size(), 4u);

  // A typo in the include line: every echo and its days stay, the include
  // file is named on the console and in the error report, and the run says
  // so in its status. The echos of the include file are no errors of the
  // message distribution.
  with_include("more.rtx");
  std::string console = Run();
  EXPECT_EQ(status, kExitHostFileFault);
  const std::string said = "ERROR! Include file MORE.RTX not found, nor C:\\GT\\MORE.RTX.";
  EXPECT_NE(console.find("\r\n" + said), std::string::npos) << console;
  EXPECT_NE(console.find("no echo is dropped in this run."), std::string::npos);
  Rows kept = before;  // the same, but not marked routed by this run
  kept[2].back() = '0';
  kept[3].back() = '0';
  EXPECT_EQ(Table(), kept);
  EXPECT_EQ(ReadFile(drive / "GT/ZEPERR.LOG"),
            "******************************************************************************\r\n"
            "ZEP v1.10 Error Report                        Date: 3-7-1994    Time: 09:05\r\n"
            "******************************************************************************\r\n"
            "Host File Errors:\r\n\t" +
                said + "\r\n\r\n\r\n");

  // Mended: the next run goes on from the same table.
  with_include("more.rte");
  console = Run();
  EXPECT_EQ(status, kExitOk) << console;
  EXPECT_EQ(Table(), before);
}

}  // namespace
}  // namespace zep
