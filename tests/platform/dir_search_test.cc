#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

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
  testing::MakeDirs(dir / "MAILIN/F1202888.A12");
  symlink("F1202345.A12", (dir / "MAILIN/F1202777.A12").c_str());
  DirSearch search;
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
}

}  // namespace
}  // namespace zep
