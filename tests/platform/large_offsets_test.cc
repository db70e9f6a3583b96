// Files and directories past 32 bits: a 32-bit build (armhf) that read them
// with 32-bit offsets would fail to open a log over 2 GB, read MAILIN on ext4
// as empty (readdir failing with EOVERFLOW on its 64-bit hash offsets) and
// lose the clock in January 2038.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <set>
#include <string>

#include "platform/dir_search.h"
#include "platform/text_reader.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;

constexpr std::uint64_t k2G = std::uint64_t{1} << 31;
constexpr std::uint64_t k4G = std::uint64_t{1} << 32;

TEST(LargeOffsets, FileOffsetsAndTheClockHaveSixtyFourBits) {
  EXPECT_EQ(sizeof(off_t), 8u);
  if (sizeof(std::time_t) < 8) {
    GTEST_SKIP() << "this C library has a 32-bit time_t (glibc before 2.34 on a 32-bit system): "
                    "the clock ends on 2038-01-19";
  }
  // 2^32 seconds after 1970: 2106-02-07 06:28:16 UTC.
  const std::time_t t = static_cast<std::time_t>(k4G);
  std::tm tm{};
  ASSERT_NE(gmtime_r(&t, &tm), nullptr);
  EXPECT_EQ(tm.tm_year + 1900, 2106);
  EXPECT_EQ(tm.tm_mon + 1, 2);
  EXPECT_EQ(tm.tm_mday, 7);
}

// A sparse file of 4.5 GB whose lines cross the 2 GB and the 4 GB marks:
// the reader finds their starts from past them and reads them whole there.
TEST(LargeOffsets, LinesPastTwoAndFourGigabytesAreFoundAndRead) {
  TempDir dir;
  TestEnv env(dir.path());
  const std::string path = dir / "big.log";
  const std::string first = "\nACROSS THE 2 GB MARK\r\n";
  const std::string second = "\nACROSS THE 4 GB MARK\r\n";
  const std::uint64_t at_first = k2G - 10, at_second = k4G - 7;
  const std::uint64_t size = k4G + k2G / 4;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  ASSERT_EQ(pwrite(fd, first.data(), first.size(), static_cast<off_t>(at_first)),
            static_cast<ssize_t>(first.size()));
  ASSERT_EQ(pwrite(fd, second.data(), second.size(), static_cast<off_t>(at_second)),
            static_cast<ssize_t>(second.size()));
  ASSERT_EQ(close(fd), 0);

  FileReader in;
  ASSERT_TRUE(in.Open(env, path.c_str())) << in.Reason();
  EXPECT_EQ(in.Size(), size);
  const struct {
    std::uint64_t from, line_start;
    std::string line;
  } cases[] = {
      {k2G + 5, at_first + 1, "ACROSS THE 2 GB MARK\n"},
      {k4G + 5, at_second + 1, "ACROSS THE 4 GB MARK\n"},
  };
  for (const auto& c : cases) {
    std::uint64_t start = 0;
    ASSERT_TRUE(in.LineStartBefore(c.from, &start)) << in.Reason();
    EXPECT_EQ(start, c.line_start);
    in.ReadRegion(start, start + c.line.size() + 1);
    const char* text = nullptr;
    std::size_t len = 0;
    ASSERT_TRUE(in.NextLine(180, &text, &len)) << in.Reason();
    EXPECT_EQ(std::string(text, len), c.line);
    EXPECT_EQ(in.Tell(), start + c.line.size() + 1);
    EXPECT_FALSE(in.NextLine(180, &text, &len));
    EXPECT_FALSE(in.Failed()) << in.Reason();
  }
}

// Every file of a directory whose entries' offsets (ext4's hashes) pass 32
// bits is found; the largest offset seen is recorded with the test.
TEST(LargeOffsets, DirectorySearchFindsEveryFileWhateverItsOffsets) {
  TempDir dir;
  TestEnv env(dir.path());
  env.Set("ZEP_DRIVE_C", dir.path());
  std::set<std::string> made;
  for (int i = 0; i < 200; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "F%07d.A12", i);
    testing::WriteFile(dir / (std::string("MAILIN/") + name), "x");
    made.insert(name);
  }
  std::uint64_t largest = 0;
  DIR* raw = opendir((dir / "MAILIN").c_str());
  ASSERT_NE(raw, nullptr);
  while (const dirent* e = readdir(raw)) {
    largest = std::max(largest, static_cast<std::uint64_t>(e->d_off));
  }
  closedir(raw);
  RecordProperty("largest_directory_offset", std::to_string(largest));

  DirSearch search;
  char name[13];
  std::set<std::string> found;
  for (bool ok = search.First(env, "C:\\MAILIN\\F*.*", name); ok; ok = search.Next(name)) {
    found.insert(name);
  }
  EXPECT_EQ(found, made) << "largest directory offset " << largest;
}

}  // namespace
}  // namespace zep
