/*
 * Checks how the echo table is read from ZEP.DAT and written back: which files load, which are
 * refused and with what console text, and what a save leaves on disk. The tests build file images
 * with Records, put them into the fixture's temporary directory, and run GetData or SaveData
 * through its env. They then compare the load result, the record count s1, which includes the
 * stamp in record 0, and the bytes of single records or of the whole file.
 */
#include "echotable/data_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// `n` records as the file holds them, each echo record with RoutCheck 1 and
// bytes after its terminators.
std::string Records(int n) {
  std::vector<Data> records;
  for (int i = 0; i < n; ++i) {
    Data d{};
    // The fill goes in before the texts, so the bytes behind each terminator stay 'q' and a load
    // or save that cleans or loses them shows in a byte comparison.
    std::memset(static_cast<void*>(&d), 'q', sizeof d);
    // Record 0 is the stamp and has a date where the others have an echo ID. The zero-padded
    // numbers keep the echo IDs in ascending order, up to E12/300 for 301 records.
    std::snprintf(d.EchoID, sizeof d.EchoID, i == 0 ? "12-01" : "E12/%03d", i);
    std::strcpy(d.EchoDay, "1201");
    std::strcpy(d.EchoName, "DESC");
    std::strcpy(d.Source, "123/456");
    std::strcpy(d.sysop, "SYSOP");
    std::strcpy(d.NetNode, "1/100");
    // NoDays tells the records apart after a move: record 4 carries 12, record 1 carries 3.
    d.NoDays = static_cast<int16_t>(i * 3);
    d.ConMessDist = d.ConRec = d.RecDup = d.Sponsor = 1;
    d.RoutCheck = 1;
    records.push_back(d);
  }
  return testing::DataFileBytes(records);
}

// The table is large: each test keeps it on the heap.
std::unique_ptr<EchoTable> FreshTable() { return std::make_unique<EchoTable>(); }

// ZEP.DAT in the directory the test runs in (an empty host directory).
struct DataFileTest : ::testing::Test {
  // The directory must be declared before env, since members are initialized in this order and env
  // takes its path.
  TempDir dir;
  TestEnv env{dir.path()};
  std::unique_ptr<EchoTable> table = FreshTable();
};

TEST_F(DataFileTest, LoadCountsWholeRecordsAndClearsRoutCheck) {
  // With 40 further bytes the file ends in a part of a sixth record, which is neither counted nor
  // refused.
  for (int extra : {0, 40}) {
    WriteFile(dir / "ZEP.DAT", Records(5) + std::string(static_cast<std::size_t>(extra), 'z'));
    // A new table for each round, so that records of the round before cannot satisfy the checks.
    table = FreshTable();
    ASSERT_EQ(GetData(*table, env, ""), LoadResult::kLoaded);
    EXPECT_EQ(table->s1, 5);
    EXPECT_EQ(int{table->EchoData[0].RoutCheck}, 1);  // the stamp keeps its flags
    for (int i = 1; i < 5; ++i) EXPECT_EQ(int{table->EchoData[i].RoutCheck}, 0);
    EXPECT_STREQ(table->EchoData[4].EchoID, "E12/004");
    EXPECT_EQ(int{table->EchoData[4].NoDays}, 12);
  }
}

TEST_F(DataFileTest, SaveAfterLoadGivesTheSameBytesButRoutCheck) {
  std::string original = Records(5);
  WriteFile(dir / "ZEP.DAT", original);
  ASSERT_EQ(GetData(*table, env, ""), LoadResult::kLoaded);
  EXPECT_TRUE(SaveData(*table, env, "", true));
  std::string saved = ReadFile(dir / "ZEP.DAT");
  ASSERT_EQ(saved.size(), original.size());
  for (int i = 1; i < 5; ++i) {
    // Bytes 89 and 90 of a record hold RoutCheck, which the load cleared in the echo records. Only
    // these are zeroed in the expected image; the loop starts at 1 because the stamp keeps its
    // value.
    original[static_cast<std::size_t>(i) * kRecordSize + 89] = 0;
    original[static_cast<std::size_t>(i) * kRecordSize + 90] = 0;
  }
  // Equality of the whole file also shows that the 'q' bytes behind the terminators survive a load
  // and a save.
  EXPECT_EQ(saved, original);
}

TEST_F(DataFileTest, FilesWithoutAWholeRecordAreDamagedAndOnlyNoFileIsAbsent) {
  // The caller says the damage (as a host file error), with the size.
  for (std::size_t size : {0, 40, 90}) {
    WriteFile(dir / "ZEP.DAT", std::string(size, 'x'));
    table = FreshTable();
    env.console.clear();
    // Starts at a value that is none of the sizes tried, so a size that was not reported is
    // noticed.
    std::uint64_t seen = 99;
    EXPECT_EQ(GetData(*table, env, "", &seen), LoadResult::kNoRecord);
    EXPECT_EQ(table->s1, 0);
    EXPECT_EQ(seen, size);
    // Only the progress line is printed here; GetData hands the damage back through its result and
    // the size.
    EXPECT_EQ(env.console, "\r\nReading Data from ZEP.DAT...");
  }
  std::filesystem::remove(dir / "ZEP.DAT");
  env.console.clear();
  EXPECT_EQ(GetData(*table, env, ""), LoadResult::kAbsent);
  EXPECT_EQ(env.console, "");
  // Something there that cannot be looked at is no first run.
  WriteFile(dir / "ZEP.DAT", std::string(kRecordSize, '\0'));
  // The file is whole and present, so the failure injected at each of the three calls alone
  // decides the result. It must stay distinct from kAbsent, which stands for a first run.
  for (Env::FileCall call : {Env::FileCall::kStat, Env::FileCall::kOpen, Env::FileCall::kRead}) {
    for (int err : {EIO, EACCES, ELOOP}) {
      env.FailFile(dir / "ZEP.DAT", call, err);
      env.console.clear();
      EXPECT_EQ(GetData(*table, env, ""), LoadResult::kUnreadable);
      EXPECT_NE(env.console.find("ERROR! Cannot read ZEP.DAT"), std::string::npos) << env.console;
      EXPECT_NE(env.console.find(std::strerror(err)), std::string::npos) << env.console;
      // Error 0 takes the failure back, so the next round fails at its own call only.
      env.FailFile(dir / "ZEP.DAT", call, 0);
    }
  }
  // These two errors mean that there is no such path, so they count as absent even though the file
  // is still in the directory.
  for (int err : {ENOENT, ENOTDIR}) {
    env.FailFile(dir / "ZEP.DAT", Env::FileCall::kStat, err);
    EXPECT_EQ(GetData(*table, env, ""), LoadResult::kAbsent);
  }
}

// A link at the table's name is never read through, whatever it ends at
// (one planted after the run's start looked); a link to the table's
// directory on the way is the directory.
TEST_F(DataFileTest, ALinkAtTheNameIsNotReadThrough) {
  WriteFile(dir / "real/ZEP.DAT", Records(5));
  std::filesystem::create_directory(dir / "void");
  // The targets are a good table, a name that does not exist and a directory. All three must give
  // the same result and text, so the target plays no part.
  for (const char* to : {"real/ZEP.DAT", "missing", "void"}) {
    SCOPED_TRACE(to);
    std::filesystem::remove(dir / "ZEP.DAT");
    std::filesystem::create_symlink(to, dir / "ZEP.DAT");
    table = FreshTable();
    env.console.clear();
    EXPECT_EQ(GetData(*table, env, ""), LoadResult::kUnreadable);
    EXPECT_EQ(table->s1, 0);
    EXPECT_EQ(env.console,
              "\r\nReading Data from ZEP.DAT...\r\nERROR! Cannot use ZEP.DAT (a symbolic link, "
              "which is not followed here). ZEP Terminated.");
  }
  // Here the link is a directory on the way and the last name is a regular file, so the load goes
  // through.
  std::filesystem::create_directory_symlink("real", dir / "linked");
  table = FreshTable();
  EXPECT_EQ(GetData(*table, env, "linked/"), LoadResult::kLoaded);
  EXPECT_EQ(table->s1, 5);
}

TEST_F(DataFileTest, MoreThanTheTableHoldsStopsTheRun) {
  // The limit counts the stamp too: 300 records, that is 299 echos, still load, and one more is
  // refused.
  WriteFile(dir / "ZEP.DAT", Records(301));
  EXPECT_EQ(GetData(*table, env, ""), LoadResult::kTooLarge);
  EXPECT_NE(env.console.find("more than 300 records"), std::string::npos);
  WriteFile(dir / "ZEP.DAT", Records(300));
  table = FreshTable();
  EXPECT_EQ(GetData(*table, env, ""), LoadResult::kLoaded);
  EXPECT_EQ(table->s1, 300);
}

TEST_F(DataFileTest, UnterminatedTextsAreEndedAtTheirWidth) {
  std::string file = Records(2);
  // EchoID starts at byte 2, behind the two bytes of NoDays. All 8 bytes are filled, and the load
  // gives up the last one for the terminator, which leaves seven letters.
  std::memset(&file[kRecordSize + 2], 'E', 8);  // EchoID of record 1, no zero
  WriteFile(dir / "ZEP.DAT", file);
  ASSERT_EQ(GetData(*table, env, ""), LoadResult::kLoaded);
  EXPECT_STREQ(table->EchoData[1].EchoID, "EEEEEEE");
}

TEST_F(DataFileTest, FileThatDoesNotBeginWithTheStampIsLeftAlone) {
  // A stamp date is empty or begins with a digit ("00-00" in a new table).
  for (const char* date : {"", "00-00", "3-07"}) {
    std::string file = Records(3);
    // The field is zeroed first, so the shorter dates end where they should and the empty one is
    // really empty.
    std::memset(&file[2], 0, 8);
    std::memcpy(&file[2], date, std::strlen(date));
    WriteFile(dir / "ZEP.DAT", file);
    table = FreshTable();
    EXPECT_EQ(GetData(*table, env, ""), LoadResult::kLoaded) << date;
  }
  // The last case replaces only the first byte, giving a text that goes on with "2-01": the first
  // character decides, and a byte above 127 must not pass as a digit.
  for (const char* date : {"E12/001", "zzzzzzz", "\xff"}) {
    std::string file = Records(3);
    std::memcpy(&file[2], date, std::strlen(date));
    WriteFile(dir / "ZEP.DAT", file);
    table = FreshTable();
    env.console.clear();
    EXPECT_EQ(GetData(*table, env, ""), LoadResult::kNotATable) << date;
    EXPECT_EQ(table->s1, 0);
    EXPECT_NE(env.console.find("ZEP.DAT does not begin with the last-run stamp: it is no ZEP "
                               "table. ZEP Terminated."),
              std::string::npos);
  }
}

TEST_F(DataFileTest, TableOutOfOrderIsSortedSoThatLookupsFindEveryRecord) {
  std::string file = Records(4);
  // Records 1 and 3 change places. Both are taken from newly built images, so the first
  // replacement cannot spoil the source of the second.
  file.replace(kRecordSize, kRecordSize, Records(4).substr(3 * kRecordSize, kRecordSize));
  file.replace(3 * kRecordSize, kRecordSize, Records(2).substr(kRecordSize, kRecordSize));
  WriteFile(dir / "ZEP.DAT", file);  // E12/003, E12/002, E12/001
  ASSERT_EQ(GetData(*table, env, ""), LoadResult::kLoaded);
  EXPECT_STREQ(table->EchoData[1].EchoID, "E12/001");
  EXPECT_STREQ(table->EchoData[3].EchoID, "E12/003");
  EXPECT_EQ(int{table->EchoData[1].NoDays}, 3);  // whole records moved
  EXPECT_NE(env.console.find("WARNING! ZEP.DAT was not in order of echo ID; it is sorted."),
            std::string::npos);
  env.console.clear();
  WriteFile(dir / "ZEP.DAT", Records(4));
  table = FreshTable();
  ASSERT_EQ(GetData(*table, env, ""), LoadResult::kLoaded);
  EXPECT_EQ(env.console.find("WARNING!"), std::string::npos);
}

TEST_F(DataFileTest, FailedSaveKeepsTheOldFile) {
  WriteFile(dir / "ZEP.DAT", Records(3));
  table->s1 = 1;
  // The directory does not exist, so the write fails. The message names the path with its prefix,
  // and the ZEP.DAT one level up keeps its three records.
  EXPECT_FALSE(SaveData(*table, env, "NODIR/", true));
  EXPECT_NE(env.console.find("ERROR! Cannot write NODIR/ZEP.DAT"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "ZEP.DAT"), Records(3));
}

}  // namespace
}  // namespace zep
