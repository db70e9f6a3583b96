// Keeping a file under a second name: a hard link or a flushed copy, put in
// place in one rename, and never through something that is no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_writer.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Names of unfinished new files left in `dir`.
int NewFilesLeft(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().rfind(".zep-new-", 0) == 0) ++n;
  }
  return n;
}

TEST(KeepFile, ALinkOrACopyReplacesTheKeptFileWhole) {
  TempDir dir;
  const std::string from = dir / "ZEP.DAT", keep = dir / "ZEP.BAK";
  WriteFile(from, "the table");
  ASSERT_EQ(chmod(from.c_str(), 0640), 0);
  WriteFile(keep, "an older table");
  for (KeepBy by : {KeepBy::kLinkOrCopy, KeepBy::kCopy}) {
    std::string reason;
    ASSERT_TRUE(KeepFileAs(from, keep, by, &reason)) << reason;
    EXPECT_EQ(ReadFile(keep), "the table");
    const bool same_file = Stat(keep).st_ino == Stat(from).st_ino;
    EXPECT_EQ(same_file, by == KeepBy::kLinkOrCopy);
    EXPECT_EQ(Stat(keep).st_mode & 07777, 0640u);
    EXPECT_EQ(NewFilesLeft(dir.path()), 0);
    // Once the first file is replaced by renaming, as FileWriter does it,
    // the kept one still holds its old bytes.
    WriteFile(dir / "next", "the next table");
    ASSERT_EQ(chmod((dir / "next").c_str(), 0640), 0);
    std::filesystem::rename(dir / "next", from);
    EXPECT_EQ(ReadFile(keep), "the table");
    std::filesystem::rename(keep, from);
  }
}

TEST(KeepFile, NoOrdinaryFileIsReplacedAndNothingIsLeftBehind) {
  TempDir dir;
  const std::string from = dir / "ZEP.DAT";
  WriteFile(from, "the table");
  WriteFile(dir / "elsewhere", "not to be touched");
  std::filesystem::create_directory(dir / "ADIR");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "ALINK");
  for (const char* name : {"ADIR", "ALINK"}) {
    for (KeepBy by : {KeepBy::kLinkOrCopy, KeepBy::kCopy}) {
      std::string reason;
      EXPECT_FALSE(KeepFileAs(from, dir / name, by, &reason)) << name;
      EXPECT_EQ(reason, "not an ordinary file") << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ADIR"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "ALINK"));
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "not to be touched");

  // A kept file that is already the same file: nothing left behind.
  std::filesystem::create_hard_link(from, dir / "SAME");
  std::string same_reason;
  EXPECT_TRUE(KeepFileAs(from, dir / "SAME", KeepBy::kLinkOrCopy, &same_reason)) << same_reason;
  EXPECT_EQ(ReadFile(dir / "SAME"), "the table");
  EXPECT_EQ(NewFilesLeft(dir.path()), 0);

  // Nothing to keep: the kept file stays as it was.
  WriteFile(dir / "ZEP.BAK", "older");
  std::string reason;
  EXPECT_FALSE(KeepFileAs(dir / "NONE.DAT", dir / "ZEP.BAK", KeepBy::kLinkOrCopy, &reason));
  EXPECT_EQ(reason.substr(0, 13), "cannot open: ");
  EXPECT_EQ(ReadFile(dir / "ZEP.BAK"), "older");
  EXPECT_EQ(NewFilesLeft(dir.path()), 0);
}

TEST(KeepFile, CommitKeepsTheOldFileBeforeItIsReplaced) {
  TempDir dir;
  TestEnv env(dir.path());
  auto save = [&](const std::string& bytes) {
    FileWriter out;
    EXPECT_TRUE(out.Create(env, "T.DAT", FileWriter::Mode::kBinary));
    out.KeepOldAs(env, "T.BAK");
    out.Write(bytes.data(), bytes.size());
    EXPECT_TRUE(out.Commit()) << out.Reason();
    return out.KeepFault();
  };
  // No old file: nothing is kept, and that is no fault.
  EXPECT_EQ(save("first"), "");
  EXPECT_FALSE(testing::PathExists(dir / "T.BAK"));
  EXPECT_EQ(save("second"), "");
  EXPECT_EQ(ReadFile(dir / "T.BAK"), "first");
  EXPECT_EQ(ReadFile(dir / "T.DAT"), "second");

  // A kept file found without regard to letter case is the one replaced.
  std::filesystem::rename(dir / "T.BAK", dir / "t.bak");
  EXPECT_EQ(save("third"), "");
  EXPECT_EQ(ReadFile(dir / "t.bak"), "second");
  EXPECT_FALSE(testing::PathExists(dir / "T.BAK"));

  // A directory in the way: the fault is told, the new file saved.
  std::filesystem::remove(dir / "t.bak");
  std::filesystem::create_directory(dir / "T.BAK");
  EXPECT_EQ(save("fourth"), "not an ordinary file");
  EXPECT_EQ(ReadFile(dir / "T.DAT"), "fourth");

  // A new file that is abandoned keeps nothing.
  std::filesystem::remove(dir / "T.BAK");
  {
    FileWriter out;
    ASSERT_TRUE(out.Create(env, "T.DAT", FileWriter::Mode::kBinary));
    out.KeepOldAs(env, "T.BAK");
    out.Write("fifth", 5);
  }
  EXPECT_FALSE(testing::PathExists(dir / "T.BAK"));
  EXPECT_EQ(ReadFile(dir / "T.DAT"), "fourth");
  EXPECT_EQ(NewFilesLeft(dir.path()), 0);
}

}  // namespace
}  // namespace zep
