// ZEP.BAK is the table of the night before, and the receipt calendar is
// never a reason for a run to fail: whole runs of the program on a
// generated host.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/zep.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::HostShape;
using testing::ReadFile;
using testing::RunProgram;
using testing::TestHost;
using testing::WriteFile;

TEST(NightBefore, ASecondRunInOneNightKeepsTheOlderBackup) {
  TestHost host;
  host.Write(HostShape{});
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  const std::string first = ReadFile(host.Gt("ZEP.DAT"));
  EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), "<missing>");
  // The next night: the log has a new day.
  WriteFile(host.Gt("GBAG.LOG"),
            ReadFile(host.Gt("GBAG.LOG")) + " 3-09 01:00 UNPACK:\r\n 3-09 01:01 E0309001.A12\r\n");
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  const std::string second = ReadFile(host.Gt("ZEP.DAT"));
  ASSERT_NE(second, first);
  EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), first);
  // Run again that night: the stamp does not move, ZEP.BAK stays.
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), first);
}

TEST(NightBefore, ACalendarThatCannotBeUsedIsSaidAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  };
  TestHost host;
  host.Write(HostShape{});
  ASSERT_EQ(RunProgram(host.Gt(""), host.Vars()).status, kExitOk);
  const std::string good = ReadFile(host.Gt("ZEP.HIS"));
  std::string other_stamp = good;
  other_stamp[8] = '1';  // the stamp's date
  std::string version = good;
  version[6] = 7;
  const Case cases[] = {
      {"foreign", "hello",
       "ZEP.HIS cannot be used (it is no receipt calendar); the receipt "
       "calendar starts afresh."},
      {"cut", good.substr(0, good.size() - 1),
       "ZEP.HIS cannot be used (its size does not match its counts); the receipt calendar starts "
       "afresh."},
      {"another version", version,
       "ZEP.HIS cannot be used (it is of calendar version 7, not 1); the receipt calendar starts "
       "afresh."},
      {"another table", other_stamp,
       "ZEP.HIS was saved with another table (stamp 13-03 01:00, year"},
  };
  const std::string table = ReadFile(host.Gt("ZEP.DAT"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(host.Gt("ZEP.DAT"), table);
    WriteFile(host.Gt("ZEP.HIS"), c.bytes);
    auto r = RunProgram(host.Gt(""), host.Vars());
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // What the table gives: its stamp's day, open, a known day of every echo.
    const std::string made = ReadFile(host.Gt("ZEP.HIS"));
    EXPECT_EQ(made.size(), 36U + 4U + 50U * 56U);
  }
  // A calendar that exists but cannot be read is left as it is.
  std::filesystem::remove(host.Gt("ZEP.HIS"));
  std::filesystem::create_directory(host.Gt("ZEP.HIS"));
  auto r = RunProgram(host.Gt(""), host.Vars());
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("WARNING! Cannot read"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no receipt calendar is kept in this run."), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(host.Gt("ZEP.HIS")));
}

}  // namespace
}  // namespace zep
