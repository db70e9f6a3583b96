/*
 * Checks what FileWriter does when the name it is to write is a symbolic link. Where the links end
 * at an existing file, Target names that file and Commit replaces its contents, while the links
 * stay. Where they loop, lead into a missing directory or end at a missing file, Create fails and
 * the directory gains no entry.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_writer.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// Sorted because directory_iterator promises no order. Links are listed under their own names,
// even those that lead nowhere.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads one link without following the chain. With the error_code a path that is no link gives an
// empty string instead of an exception, so the caller's comparison fails and reports it.
std::string LinkOf(const std::string& path) {
  std::error_code ec;
  return std::filesystem::read_symlink(path, ec).string();
}

TEST(TextWriting, ALinkInTheFilesPlaceIsWrittenThroughAndStays) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    bool old_target;  // the file the links end at exists before
  };
  const Case cases[] = {
      {"relative link", {{"ZEP.BBS", "../web/zep.bbs"}}, true},
      {"absolute link", {{"ZEP.BBS", "@/web/zep.bbs"}}, true},
      {"chain of links", {{"ZEP.BBS", "LINK2"}, {"LINK2", "../web/zep.bbs"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestEnv env(dir / "gt");
    testing::MakeDirs(dir / "gt");
    testing::MakeDirs(dir / "web");
    if (c.old_target) WriteFile(dir / "web/zep.bbs", "old");
    for (const auto& [link, to] : c.links) {
      // A leading @ stands for the temporary directory, known only at run time. Other targets stay
      // relative and count from the link's own directory, so ../web/zep.bbs in gt means
      // web/zep.bbs.
      const std::string target = to[0] == '@' ? dir.path() + to.substr(1) : to;
      ASSERT_EQ(symlink(target.c_str(), (dir / ("gt/" + link)).c_str()), 0);
    }
    FileWriter out;
    ASSERT_TRUE(out.Create(env, "ZEP.BBS", FileWriter::Mode::kText)) << out.Reason();
    // Both sides are made canonical, since the same file may be spelled with .. or through a link.
    EXPECT_EQ(std::filesystem::weakly_canonical(out.Target()),
              std::filesystem::weakly_canonical(dir / "web/zep.bbs"));
    out.Print("new\n");
    ASSERT_TRUE(out.Commit()) << out.Reason();
    EXPECT_EQ(ReadFile(dir / "web/zep.bbs"), "new\r\n");
    for (const auto& [link, to] : c.links) {
      EXPECT_EQ(LinkOf(dir / ("gt/" + link)),
                to[0] == '@' ? dir.path() + to.substr(1) : to);  // the links stay as they were
    }
    EXPECT_EQ(Names(dir / "web"), std::vector<std::string>{"zep.bbs"});  // nothing left over
  }
}

TEST(TextWriting, ALinkThatEndsNowhereFailsAndChangesNothing) {
  TempDir dir;
  TestEnv env(dir.path());
  // A and B name each other, so following them never ends; C leads into a directory that does not
  // exist.
  ASSERT_EQ(symlink("B.BBS", (dir / "A.BBS").c_str()), 0);
  ASSERT_EQ(symlink("A.BBS", (dir / "B.BBS").c_str()), 0);
  ASSERT_EQ(symlink("nodir/x", (dir / "C.BBS").c_str()), 0);
  FileWriter loop;
  EXPECT_FALSE(loop.Create(env, "A.BBS", FileWriter::Mode::kText));
  EXPECT_EQ(loop.Reason(), "cannot follow the link: Too many levels of symbolic links");
  FileWriter missing;
  EXPECT_FALSE(missing.Create(env, "C.BBS", FileWriter::Mode::kText));
  EXPECT_NE(missing.Reason().find("No such file"), std::string::npos) << missing.Reason();
  // A link to a file that does not exist makes none there.
  ASSERT_EQ(symlink("D.TXT", (dir / "D.BBS").c_str()), 0);
  FileWriter dangling;
  EXPECT_FALSE(dangling.Create(env, "D.BBS", FileWriter::Mode::kText));
  // Refused marks a link that could be followed but ends at no file.
  EXPECT_TRUE(dangling.Refused());
  EXPECT_EQ(dangling.Reason(), "a symbolic link to nothing; no file is made through a link");
  // Neither D.TXT nor an unfinished new file may show up here.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.BBS", "B.BBS", "C.BBS", "D.BBS"}));
  EXPECT_EQ(LinkOf(dir / "A.BBS"), "B.BBS");
}

}  // namespace
}  // namespace zep
