// ZEP.DAT is the same bytes on every machine ZEP runs on: the sample host's
// table as a run wrote it on x86-64, arm64 and armhf is kept in
// tests/echotable/machines/ (ZEP-<machine>.DAT, each written by the suite's
// run below on that machine, with the test clock), and the suite on every
// machine writes those bytes and reads each of them as its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

const std::string kSource = ZEP_SOURCE_DIR;
const std::vector<std::string> kMachines = {"x86_64", "aarch64", "armhf"};

std::string WrittenOn(const std::string& machine) {
  return ReadFile(kSource + "/tests/echotable/machines/ZEP-" + machine + ".DAT");
}

// The sample host in a directory of its own (drive C:), run with the test
// clock; `table`, when given, is its ZEP.DAT before the run.
struct SampleRun {
  TempDir dir;
  TestEnv env{dir.path()};
  int status = -1;

  explicit SampleRun(const std::string& table = "", const std::string& more_log = "") {
    testing::CopyTree(kSource + "/examples/host", dir.path());
    if (!table.empty()) WriteFile(dir / "GT/ZEP.DAT", table);
    if (!more_log.empty()) {
      WriteFile(dir / "GT/GBAG.LOG", ReadFile(dir / "GT/GBAG.LOG") + more_log);
    }
    env.Set("ZEP_DRIVE_C", dir.path());
    env.Set("GTPATH", "C:\\GT");
    auto rs = FreshState();
    status = RunZep(*rs, env, 0, nullptr);
  }
  std::string Gt(const std::string& name) const { return ReadFile(dir / ("GT/" + name)); }
};

TEST(TablesAcrossMachines, ThisMachineWritesTheBytesOfEveryOther) {
  SampleRun run;
  ASSERT_EQ(run.status, kExitOk) << run.env.console;
  const std::string mine = run.Gt("ZEP.DAT");
  ASSERT_EQ(mine.size(), 11u * 91u);
  for (const std::string& machine : kMachines) {
    EXPECT_TRUE(WrittenOn(machine) == mine) << "ZEP.DAT written on " << machine << " differs";
  }
}

// The next night from each machine's table: the same table and reports as
// from the table this machine wrote itself.
TEST(TablesAcrossMachines, TheNextNightFromEachMachinesTableGoesOnAlike) {
  const std::string next_day =
      " 3-07 01:00 UNPACK: C:\\MAILIN\\*.PKT\r\n 3-07 01:01 E0307001.A12\r\n"
      " 3-07 01:30 PACK: C:\\OUTBOUND\r\n";
  SampleRun first;
  ASSERT_EQ(first.status, kExitOk) << first.env.console;
  SampleRun own(first.Gt("ZEP.DAT"), next_day);
  ASSERT_EQ(own.status, kExitOk) << own.env.console;
  EXPECT_NE(own.env.console.find("Reading Data from ZEP.DAT..."), std::string::npos);
  for (const std::string& machine : kMachines) {
    const std::string table = WrittenOn(machine);
    ASSERT_EQ(table.size(), 11u * 91u) << machine;
    SampleRun next(table, next_day);
    EXPECT_EQ(next.status, kExitOk) << machine << next.env.console;
    EXPECT_EQ(next.env.console, own.env.console) << machine;
    for (const char* file : {"ZEP.DAT", "ZEP.BAK", "ZEP.BBS", "ZEPERR.LOG"}) {
      EXPECT_TRUE(next.Gt(file) == own.Gt(file)) << file << " from the table of " << machine;
    }
  }
}

}  // namespace
}  // namespace zep
