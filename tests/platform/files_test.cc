#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/text_reader.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

TEST(FileLookup, OnlyNoSuchFileIsAbsent) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "f.txt", "text\n");
  testing::MakeDirs(dir / "D");
  const bool loop_made = testing::MakeSymlink("loop", dir / "loop");
  FileReader in;
  std::string reason;
  // Nothing there: no such file, or a file where a directory of the path
  // should be.
  for (const char* path : {"none.txt", "f.txt/x"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileExists(env, path, &reason), Exists::kNo);
    EXPECT_FALSE(in.Open(env, path));
    EXPECT_TRUE(in.Absent());
  }
  // Something there that is no file to read.
  EXPECT_FALSE(in.Open(env, "D"));
  EXPECT_FALSE(in.Absent());
  EXPECT_EQ(in.Reason(), "not an ordinary file");
  // A look that fails otherwise: a link loop (where the system makes
  // links), and a failing disk or a refused permission on each call.
  if (testing::OnPosix()) {
    ASSERT_TRUE(loop_made);
    EXPECT_EQ(FileExists(env, "loop", &reason), Exists::kUnknown);
    EXPECT_EQ(reason, std::string("cannot open: ") + std::strerror(ELOOP));
    EXPECT_FALSE(in.Open(env, "loop"));
    EXPECT_FALSE(in.Absent());
  }
  for (int err : {EIO, EACCES}) {
    SCOPED_TRACE(err);
    const std::string cannot = std::string("cannot open: ") + std::strerror(err);
    env.FailFile(dir / "f.txt", Env::FileCall::kStat, err);
    EXPECT_EQ(FileExists(env, "f.txt", &reason), Exists::kUnknown);
    EXPECT_EQ(reason, cannot);
    EXPECT_FALSE(in.Open(env, "f.txt"));
    EXPECT_FALSE(in.Absent());
    EXPECT_EQ(in.Reason(), cannot);
    env.FailFile(dir / "f.txt", Env::FileCall::kStat, 0);
    env.FailFile(dir / "f.txt", Env::FileCall::kOpen, err);
    EXPECT_EQ(FileExists(env, "f.txt"), Exists::kYes);
    EXPECT_FALSE(in.Open(env, "f.txt"));
    EXPECT_FALSE(in.Absent());
    EXPECT_EQ(in.Reason(), cannot);
    env.FailFile(dir / "f.txt", Env::FileCall::kOpen, 0);
    env.FailFile(dir / "f.txt", Env::FileCall::kRead, err);
    ASSERT_TRUE(in.Open(env, "f.txt"));
    char line[80];
    EXPECT_FALSE(in.GetLine(line, sizeof line));
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Reason(), std::string("read error: ") + std::strerror(err));
    env.FailFile(dir / "f.txt", Env::FileCall::kRead, 0);
  }
  // The seam taken away, the file reads again.
  ASSERT_TRUE(in.Open(env, "f.txt"));
  char line[80];
  ASSERT_TRUE(in.GetLine(line, sizeof line));
  EXPECT_STREQ(line, "text\n");
  // Root searches any directory; Windows has no mode that forbids it.
  if (testing::OnPosix() && !testing::RunningAsRoot()) {
    WriteFile(dir / "D/g.txt", "");
    chmod((dir / "D").c_str(), 0);
    EXPECT_EQ(FileExists(env, "D/g.txt"), Exists::kUnknown);
    EXPECT_FALSE(in.Open(env, "D/g.txt"));
    EXPECT_FALSE(in.Absent());
    chmod((dir / "D").c_str(), 0755);
  }
}

}  // namespace
}  // namespace zep
