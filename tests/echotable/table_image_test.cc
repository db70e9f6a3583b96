/*
 * Tests loading a ZEP.DAT into a TableImage and checking that image for faults. The TableImageTest
 * cases work on files in a temporary directory: ReadTableImage must keep the bytes as they are, or
 * fail with a reason. The CheckTable cases stay in memory: they alter a sound table or fill an
 * image by hand, then compare the complete list of faults, so the order and number of messages
 * matter. The image carries its records and the file size separately, and a test that changes one
 * has to keep the other in step unless the mismatch is its subject.
 */
#include "echotable/table_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "echotable/data_file.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/sound_table.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::MakeDirs;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;
using Faults = std::vector<std::string>;

using testing::EchoRecord;
using testing::kSoundEchos;
using testing::SavedAndRead;
using testing::SoundTable;
using testing::StampRecord;

// `dir` must stay declared ahead of `env`, whose initialiser uses its path.
struct TableImageTest : ::testing::Test {
  TempDir dir;
  TestEnv env{dir.path()};
};

TEST_F(TableImageTest, ReadsTheStampAndEveryRecordThatSaveDataWrote) {
  TableImage t = SavedAndRead(env, dir);
  ASSERT_EQ(t.records.size(), 5u);
  EXPECT_EQ(t.size, 5 * kRecordSize);
  // Record 0 keeps the stamp in echo fields: EchoID holds the date, Source the time and EchoDay
  // the year.
  EXPECT_STREQ(t.records[0].EchoID, "12-20");
  EXPECT_STREQ(t.records[0].Source, "01:00");
  EXPECT_STREQ(t.records[0].EchoDay, "1994");
  EXPECT_STREQ(t.records[2].sysop, "B. J\x84GER");
  EXPECT_EQ(int{t.records[2].NoDays}, 12);
  EXPECT_EQ(int{t.records[2].Sponsor}, 1);
  EXPECT_EQ(int{t.records[3].RecDup}, 1);
  EXPECT_TRUE(CheckTable(t).empty());
}

TEST_F(TableImageTest, ReadKeepsWhatGetDataWouldRepairOrRefuse) {
  // 301 records, the last with an unended text, and a part record: all kept
  // as they stand, the part record counted in the size only.
  std::vector<Data> records;
  // Index 0 is the stamp; the echo IDs then run from E00/001 to E03/000, one record more than the
  // 300 that CheckTable accepts.
  for (int i = 0; i < 301; ++i) {
    Data d = i == 0 ? StampRecord("00-00", "00:00", "0000") : EchoRecord(kSoundEchos[0]);
    if (i > 0) FormatText(d.EchoID, "E%02d/%03d", i / 100, i % 100);
    // All eight bytes become N, so the text has no terminating zero and the read must not put one
    // in.
    if (i == 300) std::memset(d.NetNode, 'N', sizeof d.NetNode);
    d.RoutCheck = 1;
    records.push_back(d);
  }
  // The three extra bytes show only in the size, 301 * 91 + 3 = 27394, and add no record.
  const std::string file = testing::DataFileBytes(records) + "xyz";
  WriteFile(dir / "ZEP.DAT", file);
  TableImage t;
  std::string reason;
  ASSERT_TRUE(ReadTableImage(env, (dir / "ZEP.DAT").c_str(), &t, &reason));
  ASSERT_EQ(t.records.size(), 301u);
  EXPECT_EQ(t.size, 301 * kRecordSize + 3);
  EXPECT_EQ(int{t.records[300].RoutCheck}, 1);
  // Built with a length of 8, as reading up to a zero would run past the field.
  EXPECT_EQ(std::string(t.records[300].NetNode, 8), "NNNNNNNN");
  EXPECT_EQ(ReadFile(dir / "ZEP.DAT"), file);  // nothing written
}

TEST_F(TableImageTest, ReadFailsWithAReasonOnWhatIsNoReadableFile) {
  MakeDirs(dir / "ADIR");
  // One path does not exist and the other is a directory; both must fail and say why.
  for (const char* path : {"MISSING.DAT", "ADIR"}) {
    TableImage t;
    std::string reason;
    EXPECT_FALSE(ReadTableImage(env, (dir / path).c_str(), &t, &reason)) << path;
    EXPECT_FALSE(reason.empty()) << path;
  }
}

TEST(CheckTable, SizeAndCountFaults) {
  TableImage t = SoundTable();
  // Only the size changes: 5 * 91 is 455, and 40 more gives the 495 of the message.
  t.size += 40;
  EXPECT_EQ(CheckTable(t), Faults{"the file is 495 bytes, not a multiple of 91: 40 bytes after "
                                  "the last whole record"});

  TableImage none;
  // Less than one record, so the size fault and the missing stamp are both reported; with 0 bytes
  // the size fault goes away.
  none.size = 90;
  EXPECT_EQ(CheckTable(none),
            (Faults{"the file is 90 bytes, not a multiple of 91: 90 bytes after the last whole "
                    "record",
                    "the file holds no whole record, so no stamp record"}));
  none.size = 0;
  EXPECT_EQ(CheckTable(none), Faults{"the file holds no whole record, so no stamp record"});

  TableImage full;
  full.records.push_back(StampRecord("01-02", "23:59", "2024"));
  // 299 echos after the stamp bring the image to the limit of 300 records, which must still pass.
  for (int i = 1; i < 300; ++i) {
    Data d = EchoRecord(kSoundEchos[0]);
    FormatText(d.EchoID, "E%02d/%03d", i / 100, i % 100);
    full.records.push_back(d);
  }
  full.size = 300 * kRecordSize;
  EXPECT_TRUE(CheckTable(full).empty());
  Data last = EchoRecord(kSoundEchos[0]);
  // An ID above E02/099, the highest so far, keeps order and duplicate faults out of the result.
  SetText(last.EchoID, "E99/999");
  full.records.push_back(last);
  // Without this the image would also get a size fault.
  full.size += kRecordSize;
  EXPECT_EQ(CheckTable(full), Faults{"301 records, more than the 300 that the table holds (the "
                                     "stamp and 299 echos)"});
}

// Each row gives a field's place and width in Data, so one loop can fill any of these fields to
// its end. EchoID is tried apart below, as its content also decides order and duplicates.
TEST(CheckTable, TextWithoutTerminatorInsideItsWidth) {
  struct Case {
    std::size_t offset, width;
    const char* fault;
  } cases[] = {
      {offsetof(Data, EchoDay), 5, "record 2: EchoDay has no terminating zero within its 5 bytes"},
      {offsetof(Data, EchoName), 30,
       "record 2: EchoName has no terminating zero within its 30 bytes"},
      {offsetof(Data, Source), 8, "record 2: Source has no terminating zero within its 8 bytes"},
      {offsetof(Data, sysop), 20, "record 2: sysop has no terminating zero within its 20 bytes"},
      {offsetof(Data, NetNode), 8, "record 2: NetNode has no terminating zero within its 8 bytes"},
  };
  for (const Case& c : cases) {
    TableImage t = SoundTable();
    // Works on the raw bytes of record 2 and stops at the field's width, so the fields beside it
    // keep their values.
    std::memset(reinterpret_cast<char*>(&t.records[2]) + c.offset, 'X', c.width);
    EXPECT_EQ(CheckTable(t), Faults{c.fault});
  }
  // An echo ID of eight bytes is unended, and is read as eight bytes.
  TableImage t = SoundTable();
  std::memcpy(t.records[4].EchoID, "E20/0020", 8);
  EXPECT_EQ(CheckTable(t), Faults{"record 4: EchoID has no terminating zero within its 8 bytes"});
}

// Rows with a null `fault` are valid stamps, the all-zero one among them. The rest break one text
// each: a value out of range, as month 13 or minute 60, or a wrong shape, as 1:00 without its
// leading zero.
TEST(CheckTable, RecordZeroMustBeAStamp) {
  struct Case {
    const char *date, *time, *year, *fault;
  } cases[] = {
      {"00-00", "00:00", "0000", nullptr},
      {"12-31", "23:59", "1999", nullptr},
      {"13-01", "01:00", "1994", "record 0: the stamp date \"13-01\" is not MM-DD or 00-00"},
      {"12-00", "01:00", "1994", "record 0: the stamp date \"12-00\" is not MM-DD or 00-00"},
      {"1220", "01:00", "1994", "record 0: the stamp date \"1220\" is not MM-DD or 00-00"},
      {"E12/001", "01:00", "1994", "record 0: the stamp date \"E12/001\" is not MM-DD or 00-00"},
      {"", "01:00", "1994", "record 0: the stamp date \"\" is not MM-DD or 00-00"},
      {"12-20", "24:00", "1994", "record 0: the stamp time \"24:00\" is not HH:MM"},
      {"12-20", "1:00", "1994", "record 0: the stamp time \"1:00\" is not HH:MM"},
      {"12-20", "01-00", "1994", "record 0: the stamp time \"01-00\" is not HH:MM"},
      {"12-20", "01:60", "1994", "record 0: the stamp time \"01:60\" is not HH:MM"},
      {"12-20", "01:00", "94", "record 0: the stamp year \"94\" is not four digits"},
      {"12-20", "01:00", "19x4", "record 0: the stamp year \"19x4\" is not four digits"},
  };
  for (const Case& c : cases) {
    TableImage t = SoundTable();
    t.records[0] = StampRecord(c.date, c.time, c.year);
    // No fault text means an empty list; the null pointer itself must not reach a std::string.
    EXPECT_EQ(CheckTable(t), c.fault ? Faults{c.fault} : Faults{}) << c.date << " " << c.time;
  }
}

// Starts from a new sound table for each case, so that an earlier change of ID cannot add faults
// to a later one.
TEST(CheckTable, EchoIdsUniqueAndInKeyOrder) {
  TableImage t = SoundTable();
  SetText(t.records[2].EchoID, "e12/001");  // the same ID as record 1, letter case aside
  EXPECT_EQ(CheckTable(t), Faults{"records 1 and 2: echo ID \"E12/001\" occurs 2 times"});

  t = SoundTable();
  // Compared with the record before it: E12/000 sorts below E12/002, and the message names both
  // records.
  SetText(t.records[3].EchoID, "E12/000");
  EXPECT_EQ(CheckTable(t), Faults{"record 3: echo ID \"E12/000\" is out of order: it sorts "
                                  "before \"E12/002\" of record 2"});

  // Apart from each other and out of order: both faults.
  t = SoundTable();
  // Records 1, 3 and 4 now share an ID with record 2 between them. Record 2 is reported for order
  // first, then the three equal IDs as one fault, not one for each pair.
  SetText(t.records[1].EchoID, "E20/001");
  SetText(t.records[4].EchoID, "E20/001");
  EXPECT_EQ(CheckTable(t),
            (Faults{"record 2: echo ID \"E12/002\" is out of order: it sorts before \"E20/001\" "
                    "of record 1",
                    "records 1, 3 and 4: echo ID \"E20/001\" occurs 3 times"}));
}

}  // namespace
}  // namespace zep
