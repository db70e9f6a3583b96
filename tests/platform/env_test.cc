#include "platform/env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

TEST(MapPath, DosDriveThroughItsVariableCaseBlind) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "drive/gt/Routing.bbs", "x");
  WriteFile(dir / "drive/gt/zep.dat", "y");
  WriteFile(dir / "drive/gt/ZEP.DAT", "y");
  env.Set("ZEP_DRIVE_C", dir / "drive");
  std::string real;
  ASSERT_TRUE(env.MapPath("C:\\GT\\ROUTING.BBS", &real));
  EXPECT_EQ(real, dir / "drive/gt/Routing.bbs");
  // An exact match wins over a case-blind one.
  ASSERT_TRUE(env.MapPath("c:/GT/ZEP.DAT", &real));
  EXPECT_EQ(real, dir / "drive/gt/ZEP.DAT");
  // A name that matches nothing is kept as given, for creating.
  ASSERT_TRUE(env.MapPath("C:\\GT\\NEW.BBS", &real));
  EXPECT_EQ(real, dir / "drive/gt/NEW.BBS");
}

TEST(MapPath, RelativeDriveValueAndPosixPaths) {
  TempDir dir;
  TestEnv env(dir.path());
  WriteFile(dir / "d/x/file.txt", "x");
  env.Set("ZEP_DRIVE_D", "d");
  std::string real;
  ASSERT_TRUE(env.MapPath("D:\\X\\FILE.TXT", &real));
  EXPECT_EQ(real, dir / "d/x/file.txt");
  ASSERT_TRUE(env.MapPath((dir.path() + "/D/X/FILE.TXT").c_str(), &real));
  EXPECT_EQ(real, dir / "d/x/file.txt");
  ASSERT_TRUE(env.MapPath("D\\X\\FILE.TXT", &real));
  EXPECT_EQ(real, dir / "d/x/file.txt");
}

TEST(MapPath, DosPathsNeverLeaveTheirDrive) {
  TempDir dir;
  TestEnv env(dir / "start");
  WriteFile(dir / "c/gt/x", "x");
  testing::MakeDirs(dir / "start");
  env.Set("ZEP_DRIVE_C", dir / "c");
  env.Set("ZEP_DRIVE_D", dir / "d");
  struct Case {
    const char* path;
    char default_drive;
    std::string want;
  };
  const Case cases[] = {
      // A rooted path without a drive: on the default drive, when there is one.
      {"\\BULL\\ZEP.BBS", 'C', dir / "c/BULL/ZEP.BBS"},
      {"/BULL/ZEP.BBS", 'C', dir / "c/BULL/ZEP.BBS"},
      {"\\GT\\X", 'c', dir / "c/gt/x"},
      {"\\BULL\\ZEP.BBS", 0, "/BULL/ZEP.BBS"},  // no DOS host: a Linux path
      {"/BULL/ZEP.BBS", 0, "/BULL/ZEP.BBS"},
      // ".." never above the drive's root; "." stays.
      {"C:\\..\\..\\TMP", 0, dir / "c/TMP"},
      {"C:\\GT\\..\\..\\..\\GT\\.\\X", 0, dir / "c/gt/x"},
      {"C:..\\GT\\X", 0, dir / "c/gt/x"},
      {"\\..\\..\\ETC\\PASSWD", 'D', dir / "d/ETC/PASSWD"},
      {"D:\\", 0, dir / "d"},
      {"D:\\..", 0, dir / "d"},
      // A drive named stays that drive. The start lies on no drive: a
      // relative path counts from the default drive's root, and ".." stops
      // there; without a default drive it is a Linux path from the start.
      {"D:\\GT\\X", 'C', dir / "d/GT/X"},
      {"GT\\X", 'C', dir / "c/gt/x"},
      {"..\\c\\gt\\x", 'C', dir / "c/c/gt/x"},
      {"..\\..\\OUT", 'C', dir / "c/OUT"},
      {"GT\\X", 0, dir / "start/GT/X"},
      {"..\\c\\gt\\x", 0, dir / "start/../c/gt/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    env.SetDefaultDrive(c.default_drive);
    std::string real;
    ASSERT_TRUE(env.MapPath(c.path, &real));
    EXPECT_EQ(real, c.want);
  }
}

TEST(MapPath, RelativePathsCountFromTheDosCurrentDirectory) {
  TempDir dir;
  WriteFile(dir / "c/gt/tmp/rt/x", "x");
  WriteFile(dir / "d/OUT/y", "y");
  TestEnv env(dir / "c/gt");
  env.Set("ZEP_DRIVE_C", dir / "c");
  env.Set("ZEP_DRIVE_D", dir / "d");
  std::string cwd;
  ASSERT_TRUE(env.DosCurrentDir(&cwd));
  EXPECT_EQ(cwd, "C:\\GT");
  struct Case {
    const char* path;
    std::string want;
  };
  const Case cases[] = {
      {"TMP\\RT\\X", dir / "c/gt/tmp/rt/x"},
      {"C:TMP\\RT", dir / "c/gt/tmp/rt"},
      {"..\\..\\..\\OUT", dir / "c/OUT"},  // ".." stops at the drive's root
      {"D:OUT\\Y", dir / "d/OUT/y"},       // another drive: from its root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string real;
    ASSERT_TRUE(env.MapPath(c.path, &real));
    EXPECT_EQ(real, c.want);
  }
}

TEST(MapPath, LinuxPathsAsDosNamesThem) {
  TempDir dir;
  WriteFile(dir / "c/gt/x", "x");
  WriteFile(dir / "c/tools/dosemu/e/mail/y", "y");
  WriteFile(dir / "other/gt/z", "z");
  testing::MakeDirs(dir / "start");
  TestEnv env(dir / "start");
  env.Set("ZEP_DRIVE_C", dir / "c");
  env.Set("ZEP_DRIVE_E", dir / "c/tools/dosemu/e");  // nested in C's directory
  env.Set("ZEP_DRIVE_F", dir / "nowhere");
  ASSERT_EQ(symlink((dir / "c").c_str(), (dir / "link").c_str()), 0);
  struct Case {
    std::string path;
    const char* want;  // nullptr: on no drive
  };
  const Case cases[] = {
      {dir / "c/gt", "C:\\GT"},
      {dir / "c/gt/x", "C:\\GT\\X"},
      {dir / "c", "C:\\"},
      {dir / "c/./gt/../gt", "C:\\GT"},
      {dir / "link/gt", "C:\\GT"},                       // the same directory, by another name
      {dir / "c/tools/dosemu/e/mail/y", "E:\\MAIL\\Y"},  // the innermost drive
      {dir / "other/gt", nullptr},
      {dir / "c/gt/absent", nullptr},  // exists nowhere: no DOS name
      {dir.path(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string dos;
    if (c.want == nullptr) {
      EXPECT_FALSE(env.DosPathOf(c.path, &dos)) << dos;
    } else {
      ASSERT_TRUE(env.DosPathOf(c.path, &dos));
      EXPECT_EQ(dos, c.want);
    }
  }
  // Without a default drive and outside every drive there is no DOS
  // current directory.
  std::string cwd;
  EXPECT_FALSE(env.DosCurrentDir(&cwd));
  env.SetDefaultDrive('c');
  ASSERT_TRUE(env.DosCurrentDir(&cwd));
  EXPECT_EQ(cwd, "C:\\");
}

TEST(MapPath, DriveVariableThatNamesNoDirectoryIsSaidOnce) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  TestEnv env(dir.path());
  env.Set("ZEP_DRIVE_C", dir / "x");
  env.Set("ZEP_DRIVE_D", dir / "file");
  EXPECT_EQ(FileExists(env, "C:\\GT\\GT.CNF"), Exists::kNo);
  EXPECT_EQ(FileExists(env, "C:\\GT\\ROUTING.BBS"), Exists::kNo);
  EXPECT_EQ(FileExists(env, "D:\\GT"), Exists::kNo);
  EXPECT_EQ(env.console, "\r\nERROR! ZEP_DRIVE_C=" + (dir / "x") +
                             ": no such directory.\r\nERROR! ZEP_DRIVE_D=" + (dir / "file") +
                             ": not a directory.");
}

TEST(MapPath, UnmappedDriveHasNoFilesAndIsSaidOnce) {
  TempDir dir;
  TestEnv env(dir.path());
  EXPECT_EQ(FileExists(env, "E:\\GT\\GT.CNF"), Exists::kNo);
  EXPECT_EQ(FileExists(env, "e:\\GT\\ROUTING.BBS"), Exists::kNo);
  EXPECT_EQ(env.console,
            "\r\nDrive E: is not mapped: set ZEP_DRIVE_E to the directory that stands for E:");
}

}  // namespace
}  // namespace zep
