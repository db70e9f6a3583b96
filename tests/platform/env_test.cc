#include "platform/env.h"

#include <gtest/gtest.h>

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
      // A drive named stays that drive; relative paths count from the start.
      {"D:\\GT\\X", 'C', dir / "d/GT/X"},
      {"GT\\X", 'C', dir / "start/GT/X"},
      {"..\\c\\gt\\x", 'C', dir / "start/../c/gt/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    env.SetDefaultDrive(c.default_drive);
    std::string real;
    ASSERT_TRUE(env.MapPath(c.path, &real));
    EXPECT_EQ(real, c.want);
  }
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
