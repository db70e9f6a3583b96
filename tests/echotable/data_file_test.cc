#include "echotable/data_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/fixed_text.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// `n` records as the file holds them, each echo record with RoutCheck 1 and
// bytes after its terminators.
std::string Records(int n) {
  std::string file;
  for (int i = 0; i < n; ++i) {
    Data d{};
    std::memset(static_cast<void*>(&d), 'q', sizeof d);
    std::snprintf(d.EchoID, sizeof d.EchoID, i == 0 ? "12-01" : "E12/%03d", i);
    std::strcpy(d.EchoDay, "1201");
    std::strcpy(d.EchoName, "DESC");
    std::strcpy(d.Source, "123/456");
    std::strcpy(d.sysop, "SYSOP");
    std::strcpy(d.NetNode, "1/100");
    d.NoDays = static_cast<int16_t>(i * 3);
    d.ConMessDist = d.ConRec = d.RecDup = d.Sponsor = 1;
    d.RoutCheck = 1;
    unsigned char bytes[kRecordSize];
    EncodeRecord(d, bytes);
    file.append(reinterpret_cast<char*>(bytes), kRecordSize);
  }
  return file;
}

struct DataFileTest : ::testing::Test {
  TempDir dir;
  TestEnv env{dir.path()};
  std::unique_ptr<RunState> rs = FreshState();
};

TEST_F(DataFileTest, LoadCountsWholeRecordsAndClearsRoutCheck) {
  for (int extra : {0, 40}) {
    WriteFile(dir / "ZEP.DAT", Records(5) + std::string(static_cast<std::size_t>(extra), 'z'));
    rs = FreshState();
    ASSERT_EQ(GetData(*rs, env), LoadResult::kLoaded);
    EXPECT_EQ(rs->s1, 5);
    EXPECT_EQ(int{rs->EchoData[0].RoutCheck}, 1);  // the stamp keeps its flags
    for (int i = 1; i < 5; ++i) EXPECT_EQ(int{rs->EchoData[i].RoutCheck}, 0);
    EXPECT_STREQ(rs->EchoData[4].EchoID, "E12/004");
    EXPECT_EQ(int{rs->EchoData[4].NoDays}, 12);
  }
}

TEST_F(DataFileTest, SaveAfterLoadGivesTheSameBytesButRoutCheck) {
  std::string original = Records(5);
  WriteFile(dir / "ZEP.DAT", original);
  ASSERT_EQ(GetData(*rs, env), LoadResult::kLoaded);
  SaveData(*rs, env);
  std::string saved = ReadFile(dir / "ZEP.DAT");
  ASSERT_EQ(saved.size(), original.size());
  for (int i = 1; i < 5; ++i) {
    original[static_cast<std::size_t>(i) * kRecordSize + 89] = 0;
    original[static_cast<std::size_t>(i) * kRecordSize + 90] = 0;
  }
  EXPECT_EQ(saved, original);
  EXPECT_EQ(rs->WriteFault, 0);
}

TEST_F(DataFileTest, FilesWithoutAWholeRecordCountAsMissing) {
  for (std::size_t size : {0, 40, 90}) {
    WriteFile(dir / "ZEP.DAT", std::string(size, 'x'));
    rs = FreshState();
    env.console.clear();
    EXPECT_EQ(GetData(*rs, env), LoadResult::kNoRecord);
    EXPECT_EQ(rs->s1, 0);
    EXPECT_NE(env.console.find("holds no whole record"), std::string::npos);
  }
}

TEST_F(DataFileTest, MoreThanTheTableHoldsStopsTheRun) {
  WriteFile(dir / "ZEP.DAT", Records(301));
  EXPECT_EQ(GetData(*rs, env), LoadResult::kTooLarge);
  EXPECT_NE(env.console.find("more than 300 records"), std::string::npos);
  WriteFile(dir / "ZEP.DAT", Records(300));
  rs = FreshState();
  EXPECT_EQ(GetData(*rs, env), LoadResult::kLoaded);
  EXPECT_EQ(rs->s1, 300);
}

TEST_F(DataFileTest, UnterminatedTextsAreEndedAtTheirWidth) {
  std::string file = Records(2);
  std::memset(&file[kRecordSize + 2], 'E', 8);  // EchoID of record 1, no zero
  WriteFile(dir / "ZEP.DAT", file);
  ASSERT_EQ(GetData(*rs, env), LoadResult::kLoaded);
  EXPECT_STREQ(rs->EchoData[1].EchoID, "EEEEEEE");
}

TEST_F(DataFileTest, FailedSaveKeepsTheOldFile) {
  WriteFile(dir / "ZEP.DAT", Records(3));
  SetText(rs->gtpath, "NODIR/");
  rs->s1 = 1;
  SaveData(*rs, env);
  EXPECT_EQ(rs->WriteFault, 1);
  EXPECT_NE(env.console.find("ERROR! Cannot write NODIR/ZEP.DAT"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "ZEP.DAT"), Records(3));
}

}  // namespace
}  // namespace zep
