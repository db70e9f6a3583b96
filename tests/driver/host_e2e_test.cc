// Whole runs on a temporary host: drive C: is a temporary directory, GTPATH
// is C:\GT, and the host's files lie in C:\GT (named in mixed case, as a
// copy from DOS may leave them).
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::MakeDirs;
using testing::PathExists;
using testing::RunProgram;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

class HostRun : public ::testing::Test {
 protected:
  HostRun() : env(drive / "start") {
    MakeDirs(drive / "start");
    MakeDirs(drive / "Gt");
    env.Set("ZEP_DRIVE_C", drive.path());
    env.Set("GTPATH", "C:\\GT");
  }

  void HostFiles() {
    // A host that carries no echo yet.
    WriteFile(drive / "Gt/Routing.bbs", "ROUTING INSTRUCTIONS\r\nEND\r\n");
    WriteFile(drive / "Gt/ECHOLIST.BBS", "");
    WriteFile(drive / "Gt/gbag.log", "");
  }

  int Run(std::vector<std::string> words = {}) {
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    return RunZep(*rs, env, static_cast<int>(args.size()), args.data());
  }

  TempDir drive;
  TestEnv env;
  std::unique_ptr<RunState> rs = FreshState();
};

TEST_F(HostRun, WithoutGtCnfEverythingStaysInTheHostDirectory) {
  HostFiles();
  EXPECT_EQ(Run(), kExitOk);
  EXPECT_STREQ(rs->ZEPfile, "C:\\GT\\ZEP.BBS");
  EXPECT_STREQ(rs->ZEPErrFile, "C:\\GT\\ZEPERR.LOG");
  EXPECT_EQ(env.console.find("\r\nERROR!"), std::string::npos);
  EXPECT_TRUE(PathExists(drive / "Gt/ZEP.DAT"));
  EXPECT_FALSE(PathExists(drive / "start/ZEP.DAT"));
  EXPECT_FALSE(PathExists(drive / "ZEP.DAT"));
}

TEST_F(HostRun, GtCnfMovesTheReportsButNotTheTable) {
  HostFiles();
  MakeDirs(drive / "bull");
  MakeDirs(drive / "logs");
  MakeDirs(drive / "txt");
  WriteFile(drive / "Gt/GT.CNF",
            "; host settings\r\nbb=c:\\bull\r\nLO=C:\\LOGS\\\r\nDD=C:\\TXT\r\n");
  EXPECT_EQ(Run({"/b:today.bbs", "/D:5"}), kExitOk);
  EXPECT_STREQ(rs->ZEPfile, "C:\\TXT\\TODAY.BBS");
  EXPECT_STREQ(rs->ZEPErrFile, "C:\\LOGS\\ZEPERR.LOG");
  EXPECT_EQ(rs->Days, 5);
  EXPECT_TRUE(PathExists(drive / "Gt/ZEP.DAT"));
  EXPECT_FALSE(PathExists(drive / "bull/ZEP.DAT"));
}

TEST_F(HostRun, PathsWithoutADriveOrClimbingAboveItStayOnTheDrive) {
  HostFiles();
  MakeDirs(drive / "bull");
  MakeDirs(drive / "logs");
  // On DOS "\BULL" is the root of the current drive, and ".." stops at a
  // drive's root.
  WriteFile(drive / "Gt/GT.CNF", "BB=\\BULL\r\nLO=C:\\GT\\..\\..\\..\\LOGS\r\n");
  EXPECT_EQ(Run(), kExitOk) << env.console;
  EXPECT_STREQ(rs->ZEPfile, "\\BULL\\ZEP.BBS");
  EXPECT_TRUE(PathExists(drive / "bull/ZEP.BBS"));
  EXPECT_TRUE(PathExists(drive / "logs/ZEPERR.LOG"));
  EXPECT_NE(env.console.find("\r\nWriting \\BULL\\ZEP.BBS..."), std::string::npos);
}

TEST_F(HostRun, ReportLinkedElsewhereStaysALinkAndOldLeftoversGo) {
  HostFiles();
  MakeDirs(drive / "web");
  WriteFile(drive / "web/zep.bbs", "yesterday");
  ASSERT_EQ(symlink("../web/zep.bbs", (drive / "Gt/ZEP.BBS").c_str()), 0);
  // What a run killed while writing yesterday left behind.
  WriteFile(drive / "Gt/.zep-new-Ab12Cd", "half a table");
  struct timeval old[2] = {{std::time(nullptr) - 24 * 60 * 60, 0},
                           {std::time(nullptr) - 24 * 60 * 60, 0}};
  ASSERT_EQ(utimes((drive / "Gt/.zep-new-Ab12Cd").c_str(), old), 0);
  EXPECT_EQ(Run(), kExitOk) << env.console;
  std::error_code ec;
  EXPECT_EQ(std::filesystem::read_symlink(drive / "Gt/ZEP.BBS", ec), "../web/zep.bbs");
  EXPECT_EQ(testing::ReadFile(drive / "web/zep.bbs").rfind("   Zeprolinewatcher v1.10", 0), 0u);
  EXPECT_FALSE(PathExists(drive / "Gt/.zep-new-Ab12Cd"));
  EXPECT_NE(env.console.find("\r\nRemoved " + drive / "Gt/.zep-new-Ab12Cd" +
                             ", left there by a run that did not finish."),
            std::string::npos)
      << env.console;
}

TEST_F(HostRun, MissingInputFilesEndTheRunWritingNothing) {
  WriteFile(drive / "Gt/GT.CNF", "BB=C:\\GT\r\n");
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(rs->FileChecks, 1);
  const std::string rout = "\r\nERROR! C:\\GT\\ROUTING.BBS Not Found! ZEP Terminted.";
  EXPECT_NE(env.console.find(rout + rout + rout +
                             "\r\nERROR! C:\\GT\\ECHOLIST.BBS Not Found! ZEP Terminted."
                             "\r\nERROR! C:\\GT\\GBAG.LOG Not Found! ZEP Terminted."),
            std::string::npos);
  EXPECT_FALSE(PathExists(drive / "Gt/ZEP.DAT"));
}

TEST_F(HostRun, ProgramStopsWithStatusOneAtTheGate) {
  auto r = RunProgram(drive / "start", {{"ZEP_DRIVE_C", drive.path()}, {"GTPATH", "C:\\GT"}});
  EXPECT_EQ(r.status, kExitStopped);
  EXPECT_EQ(testing::CountOf(r.err, "ERROR! "), 5u);
  EXPECT_NE(r.err.find("Cannot find file GT.cnf. Writing default ZEP.BBS"), std::string::npos);
  EXPECT_NE(r.err.find("ERROR! C:\\GT\\GBAG.LOG Not Found! ZEP Terminted."), std::string::npos);
  EXPECT_FALSE(PathExists(drive / "Gt/ZEP.DAT"));
  EXPECT_FALSE(PathExists(drive / "start/ZEP.DAT"));
}

TEST_F(HostRun, ProgramRunsWithGtCnfAndKeepsTheTableInTheHostDirectory) {
  HostFiles();
  MakeDirs(drive / "bull");
  WriteFile(drive / "Gt/gt.cnf", "BB=C:\\BULL\r\n");
  auto r = RunProgram(drive / "start", {{"ZEP_DRIVE_C", drive.path()}, {"GTPATH", "c:\\gt"}});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("Reading C:\\GT\\GT.CNF..."), std::string::npos);
  EXPECT_EQ(r.err.find("Cannot find file GT.cnf"), std::string::npos);
  EXPECT_TRUE(PathExists(drive / "Gt/ZEP.DAT"));
  EXPECT_FALSE(PathExists(drive / "start/ZEP.DAT"));
}

}  // namespace
}  // namespace zep
