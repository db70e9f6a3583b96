// A bagger log past 4 GB (a sparse file: its first 4.5 GB are a hole that
// the nightly reading never reaches): the nightly run reads its end as it
// reads the end of the same log without the hole, and writes the same
// table and reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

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

// Lines the log reader passes over, more than a block of the backward
// reading, so that it finds its start in them.
std::string Padding() {
  std::string lines;
  while (lines.size() < 80 * 1024) lines += "GBAG started for the sample host\r\n";
  return lines;
}

struct Host {
  TempDir dir;
  TestEnv env{dir.path()};
  Host() {
    testing::CopyTree(kSource + "/examples/host", dir.path());
    env.Set("ZEP_DRIVE_C", dir.path());
    env.Set("GTPATH", "C:\\GT");
  }
  int Run() {
    auto rs = FreshState();
    return RunZep(*rs, env, 0, nullptr);
  }
  std::string Gt(const std::string& name) const { return ReadFile(dir / ("GT/" + name)); }
};

TEST(LargeLog, NightlyRunOnALogPastFourGigabytesReadsItsEndAlike) {
  const std::string log = Padding() + ReadFile(kSource + "/examples/host/GT/GBAG.LOG");
  const std::string next_day =
      " 3-07 01:00 UNPACK: C:\\MAILIN\\*.PKT\r\n 3-07 01:01 E0307001.A12\r\n"
      " 3-07 01:30 PACK: C:\\OUTBOUND\r\n";
  Host plain, large;
  for (Host* host : {&plain, &large}) {
    WriteFile(host->dir / "GT/GBAG.LOG", log);
    ASSERT_EQ(host->Run(), kExitOk) << host->env.console;
  }
  WriteFile(plain.dir / "GT/GBAG.LOG", log + next_day);
  // The same bytes after a hole of 4.5 GB and a line end.
  const std::string tail = "\r\n" + log + next_day;
  const std::uint64_t hole = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 29);
  const std::string path = large.dir / "GT/GBAG.LOG";
  ASSERT_TRUE(testing::WriteAfterHole(path, hole, tail));
  ASSERT_EQ(std::filesystem::file_size(path), hole + tail.size());

  const int plain_status = plain.Run();
  const int large_status = large.Run();
  EXPECT_EQ(plain_status, kExitOk) << plain.env.console;
  EXPECT_EQ(large_status, kExitOk) << large.env.console;
  EXPECT_EQ(large.env.console, plain.env.console);
  for (const char* file : {"ZEP.DAT", "ZEP.BBS", "ZEPERR.LOG"}) {
    EXPECT_TRUE(large.Gt(file) == plain.Gt(file)) << file;
  }
  // The new day was read: its packet put E12/001 back to 0 days on 03-07.
  EXPECT_NE(large.Gt("ZEP.DAT").find("0307"), std::string::npos);
}

}  // namespace
}  // namespace zep
