/*
 * Checks that FileWriter replaces a file whole or not at all. Create starts a new file, Print or
 * Write fill it, and Commit puts it in the old one's place; a writer destroyed without Commit
 * leaves the old file as it was. The last test checks that saving also clears the directory of
 * unfinished files from earlier runs, and only of those.
 */
#include "platform/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

TEST(TextWriting, LfStoredAsCrLfAndFileReplacedWhole) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "R.TXT", "old");
  FileWriter out;
  ASSERT_TRUE(out.Create(env, "R.TXT", FileWriter::Mode::kText));
  // Text mode puts a \r before each \n without looking at what precedes it, so \r\n is stored as
  // \r\r\n.
  out.Print("\r\nA %d\n", 1);
  EXPECT_EQ(ReadFile(dir / "R.TXT"), "old");  // not replaced before Commit
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(ReadFile(dir / "R.TXT"), "\r\r\nA 1\r\n");
}

TEST(TextWriting, DiscardKeepsTheOldFile) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "R.TXT", "old");
  {
    // The writer goes out of scope without Commit, so its destructor has to drop the new file.
    FileWriter out;
    ASSERT_TRUE(out.Create(env, "R.TXT", FileWriter::Mode::kBinary));
    out.Write("new", 3);
  }
  EXPECT_EQ(ReadFile(dir / "R.TXT"), "old");
  // No temporary file is left behind.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(TextWriting, MissingDirectoryAndReadOnlyFileFail) {
  TempDir dir;
  TestEnv env(dir.path());
  FileWriter out;
  EXPECT_FALSE(out.Create(env, "NODIR/R.TXT", FileWriter::Mode::kText));
  EXPECT_NE(out.Reason().find("No such file"), std::string::npos) << out.Reason();
  WriteFile(dir / "RO.TXT", "keep");
  // Replacing by rename needs write permission on the directory only, so Create itself must refuse
  // a read-only file.
  chmod((dir / "RO.TXT").c_str(), 0444);
  FileWriter ro;
  EXPECT_FALSE(ro.Create(env, "RO.TXT", FileWriter::Mode::kText));
  EXPECT_EQ(ReadFile(dir / "RO.TXT"), "keep");
}

TEST(TextWriting, BinaryKeepsBytes) {
  TempDir dir;
  TestEnv env(dir.path());
  FileWriter out;
  ASSERT_TRUE(out.Create(env, "B.DAT", FileWriter::Mode::kBinary));
  out.Write("a\nb\r", 4);
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(ReadFile(dir / "B.DAT"), "a\nb\r");
}

// The names in a directory, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TextWriting, NewFilesOfRunsThatDidNotFinishAreRemovedAfterAnHour) {
  TempDir dir;
  TestEnv env(dir.path());
  // ASSERT_TRUE returns from the lambda alone: a failure here is recorded, but the test goes on.
  auto age = [&](const std::string& name, int seconds) {
    ASSERT_TRUE(testing::SetAge(dir / name, seconds)) << name;
  };
  const int two_hours = 2 * 60 * 60;
  // Only .zep-new- followed by exactly six letters or digits counts as a run's file. Of these
  // names a1B2c3 and ZZZZZZ must go; notes.txt is too long, abcde has five characters, and
  // zep-new-abcdef lacks the leading dot.
  for (const char* name : {".zep-new-a1B2c3", ".zep-new-ZZZZZZ", ".zep-new-fresh1",
                           ".zep-new-notes.txt", "zep-new-abcdef", ".zep-new-abcde", "KEEP.TXT"}) {
    WriteFile(dir / name, "x");
    if (std::string(name) != ".zep-new-fresh1") age(name, two_hours);
  }
  // The name has the right form and the age is past the hour, so only being a directory keeps it.
  testing::MakeDirs(dir / ".zep-new-dir123");
  age(".zep-new-dir123", two_hours);
  // A link of that name is no file of a run (where the system makes links).
  const bool linked = testing::MakeSymlink("KEEP.TXT", dir / ".zep-new-link12");
  if (linked) age(".zep-new-link12", two_hours);
  age(".zep-new-fresh1", 50 * 60);  // a run of the last hour may still be writing it

  FileWriter out;
  ASSERT_TRUE(out.Create(env, "R.TXT", FileWriter::Mode::kText));
  ASSERT_TRUE(out.Commit());
  std::vector<std::string> kept{".zep-new-abcde",     ".zep-new-dir123", ".zep-new-fresh1",
                                ".zep-new-notes.txt", "KEEP.TXT",        "R.TXT",
                                "zep-new-abcdef"};
  // Index 3 keeps the list in the order Names sorts it: link12 falls between fresh1 and notes.txt.
  if (linked) kept.insert(kept.begin() + 3, ".zep-new-link12");
  EXPECT_EQ(Names(dir.path()), kept);
  // One line for each, in the order the directory gives them.
  const std::string a =
      "\r\nRemoved " + dir / ".zep-new-a1B2c3" + ", left there by a run that did not finish.";
  const std::string z =
      "\r\nRemoved " + dir / ".zep-new-ZZZZZZ" + ", left there by a run that did not finish.";
  // Comparing the whole console also shows that nothing is said about the entries that stay.
  EXPECT_TRUE(env.console == a + z || env.console == z + a) << env.console;
}

}  // namespace
}  // namespace zep
