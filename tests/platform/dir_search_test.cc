/*
 * Pins down how DOS file patterns match names and how a search applies them to a real directory.
 * The first two tests check plain string rules; the others build a temporary directory, let
 * ZEP_DRIVE_C stand for it and search C:\MAILIN. A search begins with First and goes on with Next
 * while they return true, each hit filling the caller's name buffer. After a false result, Failed
 * tells a directory that could not be read from one that gave no match.
 */
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// A pattern ending in .* also takes a name without a dot, and a ? at the end of the base name may
// stand for nothing: AB?.* takes AB, yet A?C.TXT does not take AC.TXT.
TEST(DosWildcard, Rules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"F*.*", "F1202345.A12", true},  {"F*.*", "F1", true},         {"F*.*", "FQ7ZZ.TMP", true},
      {"F*.*", "E1202345.A12", false}, {"*.BBS", "ZEP.BBS", true},   {"*.BBS", "ZEP.LOG", false},
      {"A?C.TXT", "ABC.TXT", true},    {"A?C.TXT", "AC.TXT", false}, {"AB?.*", "AB", true},
      {"f*.*", "F1.A", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// At most 8 characters before the dot and 3 after: F1202345.A12 just fits, F12023456.A12 has nine.
// A dot needs text on both sides, so .A and F. fail while F1 passes.
TEST(DosWildcard, EightDotThreeNames) {
  EXPECT_TRUE(IsDos83Name("F1202345.A12"));
  EXPECT_TRUE(IsDos83Name("F1"));
  EXPECT_TRUE(IsDos83Name("A-B_C~1.$$$"));
  EXPECT_FALSE(IsDos83Name("F12023456.A12"));
  EXPECT_FALSE(IsDos83Name("F.ABCD"));
  EXPECT_FALSE(IsDos83Name("F1.A.B"));
  EXPECT_FALSE(IsDos83Name("F 1.A"));
  EXPECT_FALSE(IsDos83Name(".A"));
  EXPECT_FALSE(IsDos83Name("F."));
}

TEST(DirSearch, OrdinaryFilesOnlyInUpperCase) {
  TempDir dir;
  TestEnv env(dir.path());
  env.Set("ZEP_DRIVE_C", dir.path());
  WriteFile(dir / "MAILIN/F1202345.A12", "");
  WriteFile(dir / "MAILIN/f1130101.a40", "");
  WriteFile(dir / "MAILIN/E1202345.A12", "");
  WriteFile(dir / "MAILIN/.F1202999.A12", "");
  WriteFile(dir / "MAILIN/F_long_name_here.txt", "");
  // A directory must not be reported even when its name matches. The link below must be, under its
  // own name, because it leads to an ordinary file.
  testing::MakeDirs(dir / "MAILIN/F1202888.A12");
  symlink("F1202345.A12", (dir / "MAILIN/F1202777.A12").c_str());
  DirSearch search;
  // Room for 8 + 1 + 3 characters and the terminating zero.
  char name[13];
  std::set<std::string> got;
  for (bool ok = search.First(env, "C:\\MAILIN\\F*.*", name); ok; ok = search.Next(name))
    got.insert(name);
  EXPECT_EQ(got, (std::set<std::string>{"F1202345.A12", "F1130101.A40", "F1202777.A12"}));
}

TEST(DirSearch, MissingDirectoryFindsNothing) {
  TempDir dir;
  TestEnv env(dir.path());
  env.Set("ZEP_DRIVE_C", dir.path());
  DirSearch search;
  char name[13];
  EXPECT_FALSE(search.First(env, "C:\\MAILIN\\F*.*", name));
  EXPECT_FALSE(search.Failed());
  // A file in the directory's place (ENOTDIR): no such directory either.
  WriteFile(dir / "MAILIN", "a file");
  EXPECT_FALSE(search.First(env, "C:\\MAILIN\\F*.*", name));
  EXPECT_FALSE(search.Failed());
}

TEST(DirSearch, ADirectoryThatCannotBeOpenedOrListedIsAFailure) {
  TempDir dir;
  TestEnv env(dir.path());
  env.Set("ZEP_DRIVE_C", dir.path());
  WriteFile(dir / "MAILIN/F1202345.A12", "");
  char name[13];
  for (Env::FileCall call : {Env::FileCall::kOpen, Env::FileCall::kRead}) {
    for (int err : {EIO, EACCES}) {
      env.FailFile(dir / "MAILIN", call, err);
      DirSearch search;
      EXPECT_FALSE(search.First(env, "C:\\MAILIN\\F*.*", name));
      ASSERT_TRUE(search.Failed());
      EXPECT_EQ(search.Reason(),
                std::string(call == Env::FileCall::kOpen ? "cannot open: " : "read error: ") +
                    std::strerror(err));
      EXPECT_FALSE(search.Next(name));
      // Error 0 takes the fault away; the next First on the same object must then also clear the
      // failure it remembers.
      env.FailFile(dir / "MAILIN", call, 0);
      // The same search again, on a sound directory.
      EXPECT_TRUE(search.First(env, "C:\\MAILIN\\F*.*", name));
      EXPECT_FALSE(search.Failed());
    }
  }
  if (geteuid() != 0) {  // root searches any directory
    chmod((dir / "MAILIN").c_str(), 0);
    DirSearch search;
    EXPECT_FALSE(search.First(env, "C:\\MAILIN\\F*.*", name));
    EXPECT_EQ(search.Reason(), std::string("cannot open: ") + std::strerror(EACCES));
    // Without its mode back, the directory could not be listed or emptied by an ordinary user.
    chmod((dir / "MAILIN").c_str(), 0755);
  }
}

}  // namespace
}  // namespace zep
