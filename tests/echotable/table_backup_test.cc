// ZEP.BAK: the table a run loaded, kept beside the one it saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "echotable/data_file.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::AppendEcho;
using testing::NewTable;
using testing::PathExists;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

struct TableBackupTest : ::testing::Test {
  TempDir dir;
  TestEnv env{dir.path()};
  std::string gtpath = dir.path() + "/";  // the host directory

  // One run's load and save of the table in `dir`, its echo E12/001 given
  // `days`; the run begins a new table when there is no ZEP.DAT.
  std::string LoadAndSave(int days) {
    auto table = NewTable();
    bool loaded = false;
    if (PathExists(dir / "ZEP.DAT")) {
      EXPECT_EQ(GetData(*table, env, gtpath.c_str()), LoadResult::kLoaded);
      loaded = true;
    }
    table->SetStampDate("12-20");
    table->s1 = 1;
    AppendEcho(*table, {.id = "E12/001", .no_days = days});
    EXPECT_TRUE(SaveData(*table, env, gtpath.c_str(), loaded));
    return ReadFile(dir / "ZEP.DAT");
  }
};

TEST_F(TableBackupTest, EachSaveKeepsTheTableItReplaces) {
  const std::string first = LoadAndSave(1);
  EXPECT_FALSE(PathExists(dir / "ZEP.BAK"));  // a first run replaces no table
  const std::string second = LoadAndSave(2);
  EXPECT_TRUE(ReadFile(dir / "ZEP.BAK") == first);
  const std::string third = LoadAndSave(3);
  EXPECT_TRUE(ReadFile(dir / "ZEP.BAK") == second);
  EXPECT_TRUE(third != second && second != first);
  EXPECT_EQ(env.console.find("WARNING!"), std::string::npos) << env.console;
}

TEST_F(TableBackupTest, ARunThatBeginsANewTableLeavesZepBakAsItIs) {
  // ZEP.DAT gone, or holding no whole record: ZEP.BAK is the way back, and
  // stays so.
  WriteFile(dir / "ZEP.BAK", "the last good table");
  LoadAndSave(1);
  EXPECT_EQ(ReadFile(dir / "ZEP.BAK"), "the last good table");
  WriteFile(dir / "ZEP.DAT", "short");
  auto table = NewTable();
  ASSERT_EQ(GetData(*table, env, gtpath.c_str()), LoadResult::kNoRecord);
  table->s1 = 1;
  EXPECT_TRUE(SaveData(*table, env, gtpath.c_str(), false));
  EXPECT_EQ(ReadFile(dir / "ZEP.BAK"), "the last good table");
  EXPECT_EQ(ReadFile(dir / "ZEP.DAT").size(), 91u);
}

TEST_F(TableBackupTest, ABackupThatCannotBeMadeIsAWarningAndTheTableIsSaved) {
  LoadAndSave(1);
  std::filesystem::create_directory(dir / "ZEP.BAK");
  env.console.clear();
  const std::string saved = LoadAndSave(2);
  EXPECT_EQ(env.console, "\r\nReading Data from ZEP.DAT...\r\nSaving Data to " + dir.path() +
                             "/ZEP.DAT\r\nWARNING! Cannot keep the previous ZEP.DAT as " +
                             dir.path() + "/ZEP.BAK (not an ordinary file).");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ZEP.BAK"));
  EXPECT_EQ(static_cast<unsigned char>(saved[91]), 2);  // NoDays of E12/001
}

}  // namespace
}  // namespace zep
