/*
 * Checks a whole run at two levels: in process through RunZep, and as a real program whose exit
 * status and output streams are read back. The in-process tests build a temporary directory, a
 * TestEnv over it and a fresh state, then look at the recorded console and the files left behind.
 * GTPATH decides how far a run gets: without it the run stops at the gate with kExitStopped, so
 * tests that need a table set it first. The lock tests play the other run themselves by holding
 * ZEP.LCK before RunZep is called.
 */
#include "driver/zep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/run_lock.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::PathExists;
using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// Leaves the lock wait at RunZep's default. State and environment belong to the caller, who
// inspects them after the run.
int RunOnce(RunState& rs, TestEnv& env, std::vector<std::string> words = {}) {
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  return RunZep(rs, env, static_cast<int>(args.size()), args.data());
}

// Month and day come without padding, hour and minute with two digits: 9:05 on March 7 gives "3",
// "7", "09" and "05".
TEST(GetDateTime, StampStrings) {
  TempDir dir;
  TestEnv env(dir.path());
  env.clock = {1990, 3, 7, 9, 5};
  auto rs = FreshState();
  GetDateTime(*rs, env);
  EXPECT_STREQ(rs->year, "1990");
  EXPECT_STREQ(rs->month, "3");
  EXPECT_STREQ(rs->day, "7");
  EXPECT_STREQ(rs->hour, "09");
  EXPECT_STREQ(rs->min, "05");
}

TEST(RunZep, WithoutGtpathEndsAtTheGateWritingNothing) {
  TempDir dir;
  TestEnv env(dir.path());
  auto rs = FreshState();
  EXPECT_EQ(RunOnce(*rs, env), kExitStopped);
  EXPECT_EQ(env.banner, "Zeprolinewatcher - Version 1.10");
  EXPECT_EQ(env.clears, 1);
  EXPECT_TRUE(env.window_open);
  EXPECT_NE(env.console.find("\r\n\rGTPATH not found!  Terminating ZEP!."), std::string::npos);
  EXPECT_FALSE(PathExists(dir / "ZEP.DAT"));
}

TEST(RunZep, FirstRunCreatesTheTableAndTheNextLoadsIt) {
  TempDir dir;
  TestEnv env(dir.path());
  env.Set("GTPATH", dir.path());
  for (const char* name : {"ROUTING.BBS", "ECHOLIST.BBS", "GBAG.LOG"}) WriteFile(dir / name, "");
  auto rs = FreshState();
  RunOnce(*rs, env);
  std::string first = ReadFile(dir / "ZEP.DAT");
  // One record of 91 bytes, although the host files are empty and name no echo.
  EXPECT_EQ(first.size(), 91u);
  // A new state and a new environment, so whatever the second run knows of the first must come
  // from ZEP.DAT.
  auto again = FreshState();
  TestEnv env2(dir.path());
  env2.Set("GTPATH", dir.path());
  RunOnce(*again, env2);
  EXPECT_NE(env2.console.find("\r\nReading Data from ZEP.DAT..."), std::string::npos);
  EXPECT_EQ(again->initfile, 0);
  // Loading and saving again without new input must give back the same bytes.
  EXPECT_EQ(ReadFile(dir / "ZEP.DAT"), first);
}

TEST(RunZep, APlainConsoleSaysFirstWhenTheRunBegan) {
  struct Case {
    DateTime clock;
    const char* line;
  } cases[] = {
      {{2026, 12, 22, 8, 0}, "\r\nZEP run of 12-22-2026 08:00"},
      {{1994, 3, 7, 9, 5}, "\r\nZEP run of 3-7-1994 09:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    TestEnv env(dir.path());
    env.clock = c.clock;
    env.terminal = false;
    auto rs = FreshState();
    EXPECT_EQ(RunOnce(*rs, env), kExitStopped);
    // rfind with position 0 matches at the very start only, so nothing may come before the date
    // line.
    EXPECT_EQ(env.console.rfind(std::string(c.line) + "\r\nReading GT.CNF...", 0), 0u)
        << env.console;
  }
  // On a terminal the run begins as it always did.
  TempDir dir;
  // The terminal flag keeps its default here, and the date line must then be absent.
  TestEnv env(dir.path());
  auto rs = FreshState();
  RunOnce(*rs, env);
  EXPECT_EQ(env.console.rfind("\r\nReading GT.CNF...", 0), 0u) << env.console;
  EXPECT_EQ(env.console.find("ZEP run of"), std::string::npos);
}

TEST(Program, ALogSaysWhenEachRunBegan) {
  TempDir dir;
  auto date = [] {
    const time_t t = time(nullptr);
    // UTC, to agree with the TZ given to the program below. tm_mon counts from 0 and tm_year from
    // 1900, hence the additions.
    const struct tm tm = *std::gmtime(&t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "\nZEP run of %d-%d-%d %02d:%02d\n", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return std::string(buf);
  };
  // The minute may turn while the program runs. If it starts at 08:00:59 and ends at 08:01:00, the
  // two strings differ and either one is accepted.
  const std::string before = date();
  auto r = RunProgram(dir.path(), {{"TZ", "UTC0"}});
  const std::string after = date();
  // Standard error is a file: the date line comes first, then the run.
  EXPECT_TRUE(r.err.rfind(before + "Reading GT.CNF...\n", 0) == 0 ||
              r.err.rfind(after + "Reading GT.CNF...\n", 0) == 0)
      << r.err;
}

TEST(Program, ConsoleOnStderrBannerOnStdoutPlainLines) {
  TempDir dir;
  auto r = RunProgram(dir.path(), {});
  EXPECT_EQ(r.status, kExitStopped);
  EXPECT_EQ(r.out, "Zeprolinewatcher - Version 1.10");
  // In process the console text carries "\r\n"; written to a file it must have plain newlines.
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_NE(r.err.find("\nGTPATH not found!  Terminating ZEP!.\n"), std::string::npos);
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

// A host on drive C: (the directory) that carries no echo yet.
void EmptyHost(const testing::TempDir& dir, testing::TestEnv& env) {
  // Drive C: maps to the directory, so C:\GT in the run is GT below it in the test.
  env.Set("ZEP_DRIVE_C", dir.path());
  env.Set("GTPATH", "C:\\GT");
  testing::WriteFile(dir / "GT/ROUTING.BBS", "ROUTING INSTRUCTIONS\r\nEND\r\n");
  for (const char* f : {"GT/ECHOLIST.BBS", "GT/GBAG.LOG"}) testing::WriteFile(dir / f, "");
}

TEST(RunZep, SecondRunWaitsForTheFirst) {
  testing::TempDir dir;
  testing::TestEnv env(dir.path());
  EmptyHost(dir, env);
  RunLock other;
  // Taken through the same environment as the run, so both mean the same lock file.
  ASSERT_TRUE(other.TryAcquire(env, "C:\\GT\\ZEP.LCK"));
  // The other run ends once this one has said that it waits.
  const std::string waiting =
      "\r\nAnother ZEP run is working on this host; waiting for it to finish (at most 10 "
      "minutes)...";
  // Called from inside RunZep as it writes, so the lock is released in mid-run without a second
  // thread. The text is compared whole: the waiting message must arrive in one piece, or the lock
  // stays held.
  env.on_console = [&](std::string_view text) {
    if (text == waiting) {
      EXPECT_FALSE(testing::PathExists(dir / "GT/ZEP.DAT"));  // nothing read or written yet
      other.Release();
    }
  };
  auto rs = testing::FreshState();
  EXPECT_EQ(RunOnce(*rs, env), kExitOk);
  EXPECT_NE(env.console.find(waiting), std::string::npos);
  EXPECT_TRUE(testing::PathExists(dir / "GT/ZEP.DAT"));
}

TEST(RunZep, AWaitForTheLockEndsWritingNothing) {
  testing::TempDir dir;
  testing::TestEnv env(dir.path());
  EmptyHost(dir, env);
  RunLock other;  // a run that hangs
  ASSERT_TRUE(other.TryAcquire(env, "C:\\GT\\ZEP.LCK"));
  auto rs = testing::FreshState();
  std::vector<char*> args;
  // The wait is cut to 100 ms to keep the test short; the messages still speak of 10 minutes.
  EXPECT_EQ(RunZep(*rs, env, 0, args.data(), std::chrono::milliseconds(100)), kExitStopped);
  const std::string said =
      "\r\nAnother ZEP run is working on this host; waiting for it to finish (at most 10 "
      "minutes)...\r\nERROR! C:\\GT\\ZEP.LCK is still locked by another ZEP run after 10 "
      "minutes. ZEP Terminated.";
  // Compares the end of the console. The min keeps the start from wrapping below zero: a console
  // of 50 characters is compared from 0 and simply fails to match.
  EXPECT_EQ(env.console.substr(env.console.size() - std::min(env.console.size(), said.size())),
            said);
  for (const char* f : {"GT/ZEP.DAT", "GT/ZEP.BBS", "GT/ZEPERR.LOG"}) {
    EXPECT_FALSE(testing::PathExists(dir / f)) << f;
  }
}

}  // namespace
}  // namespace zep

namespace zep {
namespace {

TEST(Program, BannerComesFirstInALogThatHoldsBothStreams) {
  ZEP_POSIX_ONLY("a shell puts both streams in one file");
  testing::TempDir dir;
  // env -i empties the environment, so GTPATH is unset and the run stops at the gate.
  std::string cmd = "cd '" + dir.path() + "' && env -i " + testing::ShellCommandFor(ZEP_BINARY) +
                    " > log.txt 2>&1";
  ASSERT_EQ(testing::ExitStatusOf(std::system(cmd.c_str())), kExitStopped);
  // The banner itself has no newline; the one expected here is the newline that opens the console
  // text on standard error. The banner must therefore reach the file before any console output
  // does.
  EXPECT_EQ(testing::ReadFile(dir / "log.txt").rfind("Zeprolinewatcher - Version 1.10\n", 0), 0u);
}

}  // namespace
}  // namespace zep
