/*
 * Tests reading a ZEP.DAT into a DumpTable, printing it as text, CSV or JSON, and checking it for
 * faults. The format tests mostly go through the disk: SaveData writes the sound table, ReadTable
 * loads it, and FormatTable gets the result. The CheckTable tests need no file: they spoil a sound
 * table or build one by hand, then compare the whole fault list, so an extra fault or another
 * order fails too. Record 0 is the stamp and echos start at record 1, so the record numbers in the
 * expected faults are also indexes into `records`.
 */
#include "echotable/table_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "echotable/data_file.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::MakeDirs;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;
using Faults = std::vector<std::string>;

using testing::EchoFields;
using testing::EchoRecord;
using testing::StampRecord;

// A table as zep leaves it: the stamp, then echos in echo ID order, with a
// comma, a quote, a tab and a byte above 127 among the texts.
const EchoFields kEchos[] = {
    {"E12/001", 3, "1217", "GENERAL DISCUSSION", "100/200", "A. SYSOP", "1/100", 1, 0, 0, 0, 1},
    {"E12/002", 12, " NA ", "SYSOPS, \"ONLY\"", "SPONSOR", "B. J\x84GER", "1/200", 1, 0, 0, 1, 1},
    {"E20/001", 0, "None", "NOT IN ECHOLIST.BBS         ", "123/456", "SYSOP            ", "None",
     0, 1, 1, 0, 1},
    {"E20/002", 12, "1219", "TAB\tNAME", "100/300", "C\\D", "1/300", 1, 0, 0, 0, 1},
};

// The stamp goes to index 0 and kEchos to 1 to 4. `size` is a field of its own that CheckTable
// judges apart from the record count, so it is set to match: 5 records of 91 bytes, 455. A test
// that adds records must move `size` along with them or it gets a size fault as well.
DumpTable Sound() {
  DumpTable t;
  t.records.push_back(StampRecord("12-20", "01:00", "1994"));
  for (const EchoFields& e : kEchos) t.records.push_back(EchoRecord(e));
  t.size = t.records.size() * kRecordSize;
  return t;
}

// `env` is built from dir.path(), so `dir` has to stay declared before it: members are initialised
// in the order of their declaration.
struct TableDumpTest : ::testing::Test {
  TempDir dir;
  TestEnv env{dir.path()};

  // The sound table saved by SaveData, and read back by ReadTable.
  DumpTable SavedAndRead() {
    auto table = std::make_unique<EchoTable>();
    DumpTable sound = Sound();
    // s1 is both the next free index and the count: the stamp lands in EchoData[0] and s1 ends at
    // 5.
    for (const Data& d : sound.records) table->EchoData[table->s1++] = d;
    // EXPECT and not ASSERT, as a fatal assertion returns without a value and does not compile in
    // a function that returns a DumpTable.
    EXPECT_TRUE(SaveData(*table, env, (dir.path() + "/").c_str(), false));
    DumpTable t;
    std::string reason;
    EXPECT_TRUE(ReadTable(env, (dir / "ZEP.DAT").c_str(), &t, &reason)) << reason;
    return t;
  }
};

TEST_F(TableDumpTest, ReadsTheStampAndEveryRecordThatSaveDataWrote) {
  DumpTable t = SavedAndRead();
  ASSERT_EQ(t.records.size(), 5u);
  EXPECT_EQ(t.size, 5 * kRecordSize);
  // The stamp has no layout of its own: it borrows an echo record's fields, with the date in
  // EchoID, the time in Source and the year in EchoDay.
  EXPECT_STREQ(t.records[0].EchoID, "12-20");
  EXPECT_STREQ(t.records[0].Source, "01:00");
  EXPECT_STREQ(t.records[0].EchoDay, "1994");
  // The hex escape ends at G, which is no hex digit; a letter from A to F there would be taken
  // into the number.
  EXPECT_STREQ(t.records[2].sysop, "B. J\x84GER");
  EXPECT_EQ(int{t.records[2].NoDays}, 12);
  EXPECT_EQ(int{t.records[2].Sponsor}, 1);
  EXPECT_EQ(int{t.records[3].RecDup}, 1);
  EXPECT_TRUE(CheckTable(t).empty());
}

TEST_F(TableDumpTest, ReadKeepsWhatGetDataWouldRepairOrRefuse) {
  // 301 records, the last with an unended text, and a part record: all kept
  // as they stand, the part record counted in the size only.
  std::vector<Data> records;
  // IDs rise with i, from E00/001 through E01/000 at 100 to E03/000 at 300. Seven characters and
  // the zero just fill the eight bytes of EchoID.
  for (int i = 0; i < 301; ++i) {
    Data d = i == 0 ? StampRecord("00-00", "00:00", "0000") : EchoRecord(kEchos[0]);
    if (i > 0) FormatText(d.EchoID, "E%02d/%03d", i / 100, i % 100);
    // Fills the field to its last byte, leaving no room for a terminating zero.
    if (i == 300) std::memset(d.NetNode, 'N', sizeof d.NetNode);
    d.RoutCheck = 1;
    records.push_back(d);
  }
  // Three bytes are too few for a record, so the read must give 301 records but a size of 301 * 91
  // + 3 = 27394.
  const std::string file = testing::DataFileBytes(records) + "xyz";
  WriteFile(dir / "ZEP.DAT", file);
  DumpTable t;
  std::string reason;
  ASSERT_TRUE(ReadTable(env, (dir / "ZEP.DAT").c_str(), &t, &reason));
  ASSERT_EQ(t.records.size(), 301u);
  EXPECT_EQ(t.size, 301 * kRecordSize + 3);
  EXPECT_EQ(int{t.records[300].RoutCheck}, 1);
  // The length is given because the field has no end: a string comparison would run on into the
  // bytes after it.
  EXPECT_EQ(std::string(t.records[300].NetNode, 8), "NNNNNNNN");
  EXPECT_EQ(ReadFile(dir / "ZEP.DAT"), file);  // nothing written
}

TEST_F(TableDumpTest, ReadFailsWithAReasonOnWhatIsNoReadableFile) {
  MakeDirs(dir / "ADIR");
  // The table and reason are new for each path, so a reason left by the first failure cannot pass
  // for the second.
  for (const char* path : {"MISSING.DAT", "ADIR"}) {
    DumpTable t;
    std::string reason;
    EXPECT_FALSE(ReadTable(env, (dir / path).c_str(), &t, &reason)) << path;
    EXPECT_FALSE(reason.empty()) << path;
  }
}

// Text form shows the tab and the high byte as \x09 and \x84 and doubles a backslash, but leaves
// quotes alone. Padding counts the escaped length: B. J\x84GER prints as 11 characters and gets 6
// spaces to fill the 17 of its column. Trailing spaces in the stored texts count as text.
TEST_F(TableDumpTest, TextAlignsEveryFieldUnderItsHeading) {
  EXPECT_EQ(FormatTable(SavedAndRead(), "/srv/bbs/c/gt/ZEP.DAT", DumpForm::kText, DumpOrder::kFile),
            "File:   /srv/bbs/c/gt/ZEP.DAT\n"
            "Stamp:  date 12-20  time 01:00  year 1994\n"
            "Echos:  4\n"
            "\n"
            "Rec Days Echo ID Last Description                  Source  Sponsor           "
            "Net/Node Dist Rcvd Dup Spon Rout\n"
            "  1    3 E12/001 1217 GENERAL DISCUSSION           100/200 A. SYSOP          "
            "1/100       1    0   0    0    1\n"
            "  2   12 E12/002  NA  SYSOPS, \"ONLY\"               SPONSOR B. J\\x84GER       "
            "1/200       1    0   0    1    1\n"
            "  3    0 E20/001 None NOT IN ECHOLIST.BBS          123/456 SYSOP             "
            "None        0    1   1    0    1\n"
            "  4   12 E20/002 1219 TAB\\x09NAME                  100/300 C\\\\D              "
            "1/300       1    0   0    0    1\n");
}

// A quote inside a text is doubled, while tab, backslash and trailing spaces pass unchanged. Byte
// 0x84 is taken as code point U+0084, which is C2 84 in UTF-8. The stamp is row 0 under the echo
// headings, so its date stands in echo_id, its year in last_day and its time in source.
TEST_F(TableDumpTest, CsvQuotesEveryTextAndGivesHighBytesAsUtf8) {
  EXPECT_EQ(FormatTable(SavedAndRead(), "ZEP.DAT", DumpForm::kCsv, DumpOrder::kFile),
            "record,days,echo_id,last_day,description,source,sponsor,net_node,distributed,"
            "received,received_again,sponsored,routed\n"
            "0,0,\"12-20\",\"1994\",\"0\",\"01:00\",\"0\",\"0\",0,0,0,0,0\n"
            "1,3,\"E12/001\",\"1217\",\"GENERAL DISCUSSION\",\"100/200\",\"A. SYSOP\",\"1/100\","
            "1,0,0,0,1\n"
            "2,12,\"E12/002\",\" NA \",\"SYSOPS, \"\"ONLY\"\"\",\"SPONSOR\",\"B. J\xC2\x84GER\","
            "\"1/200\",1,0,0,1,1\n"
            "3,0,\"E20/001\",\"None\",\"NOT IN ECHOLIST.BBS         \",\"123/456\","
            "\"SYSOP            \",\"None\",0,1,1,0,1\n"
            "4,12,\"E20/002\",\"1219\",\"TAB\tNAME\",\"100/300\",\"C\\D\",\"1/300\",1,0,0,0,1\n");
}

TEST_F(TableDumpTest, JsonEscapesQuotesControlsAndHighBytes) {
  DumpTable t = SavedAndRead();
  // Leaves the stamp and two echos; the expected "records" is 3 because it counts the stamp,
  // unlike the "Echos:" line of the text form.
  t.records.resize(3);
  SetText(t.records[1].EchoName, "LINE\rEND\x01");
  EXPECT_EQ(FormatTable(t, "C:\\GT\\ZEP.DAT", DumpForm::kJson, DumpOrder::kFile),
            "{\n"
            "  \"file\": \"C:\\\\GT\\\\ZEP.DAT\",\n"
            "  \"records\": 3,\n"
            "  \"stamp\": {\"date\": \"12-20\", \"time\": \"01:00\", \"year\": \"1994\"},\n"
            "  \"echos\": [\n"
            "    {\"record\": 1, \"days\": 3, \"echo_id\": \"E12/001\", \"last_day\": \"1217\", "
            "\"description\": \"LINE\\rEND\\u0001\", \"source\": \"100/200\", "
            "\"sponsor\": \"A. SYSOP\", \"net_node\": \"1/100\", \"distributed\": 1, "
            "\"received\": 0, \"received_again\": 0, \"sponsored\": 0, \"routed\": 1},\n"
            "    {\"record\": 2, \"days\": 12, \"echo_id\": \"E12/002\", \"last_day\": \" NA \", "
            "\"description\": \"SYSOPS, \\\"ONLY\\\"\", \"source\": \"SPONSOR\", "
            "\"sponsor\": \"B. J\\u0084GER\", \"net_node\": \"1/200\", \"distributed\": 1, "
            "\"received\": 0, \"received_again\": 0, \"sponsored\": 1, \"routed\": 1}\n"
            "  ]\n"
            "}\n");
}

// No record and a stamp alone are different cases: the first prints "none" or null for the stamp,
// the second prints its zeros as they stand.
TEST_F(TableDumpTest, EmptyTablesInEveryForm) {
  DumpTable none;
  DumpTable stamp_only;
  stamp_only.records.push_back(StampRecord("00-00", "00:00", "0000"));
  stamp_only.size = kRecordSize;
  EXPECT_EQ(FormatTable(none, "Z", DumpForm::kText, DumpOrder::kFile),
            "File:   Z\nStamp:  none (the file holds no whole record)\nEchos:  0\n");
  EXPECT_EQ(FormatTable(stamp_only, "Z", DumpForm::kText, DumpOrder::kFile),
            "File:   Z\nStamp:  date 00-00  time 00:00  year 0000\nEchos:  0\n");
  EXPECT_EQ(FormatTable(none, "Z", DumpForm::kJson, DumpOrder::kFile),
            "{\n  \"file\": \"Z\",\n  \"records\": 0,\n  \"stamp\": null,\n  \"echos\": []\n}\n");
  // The first newline is also the last character, so no row follows the header, not even one for
  // the stamp.
  EXPECT_EQ(FormatTable(none, "Z", DumpForm::kCsv, DumpOrder::kFile).find('\n') + 1,
            FormatTable(none, "Z", DumpForm::kCsv, DumpOrder::kFile).size());  // header only
}

// The days in file order are 3, 12, 0 and 12, so the records come out as 2, 4, 1, 3. Records 2 and
// 4 tie at 12 and show that the sort keeps file order.
TEST_F(TableDumpTest, ByDaysListsTheLongestSilenceFirstTiesInFileOrder) {
  DumpTable t = SavedAndRead();
  // Looks up the IDs in the order they should be listed and returns their offsets in the output;
  // rising offsets mean the order is right.
  auto order_of = [&](DumpForm form, const std::string& mark) {
    std::string out = FormatTable(t, "Z", form, DumpOrder::kByDays);
    std::vector<std::size_t> at;
    for (const char* id : {"E12/002", "E20/002", "E12/001", "E20/001"}) {
      at.push_back(out.find(mark + id));
    }
    return at;
  };
  // The mark is what stands just before an echo ID in that form.
  for (auto [form, mark] :
       {std::pair{DumpForm::kText, std::string(" ")}, std::pair{DumpForm::kCsv, std::string("\"")},
        std::pair{DumpForm::kJson, std::string("\"echo_id\": \"")}}) {
    std::vector<std::size_t> at = order_of(form, mark);
    // This has to come before the order test: npos is the largest size_t, so a missing last ID
    // would still look sorted.
    for (std::size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << static_cast<int>(form);
  }
  // The stamp stays the first CSV row.
  std::string csv = FormatTable(t, "Z", DumpForm::kCsv, DumpOrder::kByDays);
  EXPECT_EQ(csv.substr(csv.find('\n') + 1, 2), "0,");
}

// ---------------------------------------------------------------- --check

TEST(CheckTable, SizeAndCountFaults) {
  // 455 bytes and 40 more make 495; the five records themselves stay sound.
  DumpTable t = Sound();
  t.size += 40;
  EXPECT_EQ(CheckTable(t), Faults{"the file is 495 bytes, not a multiple of 91: 40 bytes after "
                                  "the last whole record"});

  // 90 bytes is one short of a record, so both faults are due, the size first. At 0 bytes the size
  // is a multiple of 91 and only the missing stamp is left.
  DumpTable none;
  none.size = 90;
  EXPECT_EQ(CheckTable(none),
            (Faults{"the file is 90 bytes, not a multiple of 91: 90 bytes after the last whole "
                    "record",
                    "the file holds no whole record, so no stamp record"}));
  none.size = 0;
  EXPECT_EQ(CheckTable(none), Faults{"the file holds no whole record, so no stamp record"});

  // The stamp and echos 1 to 299 make exactly 300 records, the most that passes without a fault.
  DumpTable full;
  full.records.push_back(StampRecord("01-02", "23:59", "2024"));
  for (int i = 1; i < 300; ++i) {
    Data d = EchoRecord(kEchos[0]);
    FormatText(d.EchoID, "E%02d/%03d", i / 100, i % 100);
    full.records.push_back(d);
  }
  full.size = 300 * kRecordSize;
  EXPECT_TRUE(CheckTable(full).empty());
  Data last = EchoRecord(kEchos[0]);
  // Sorts after E02/099, the last ID so far, and occurs once, so the count is the only fault.
  SetText(last.EchoID, "E99/999");
  full.records.push_back(last);
  full.size += kRecordSize;
  EXPECT_EQ(CheckTable(full), Faults{"301 records, more than the 300 that the table holds (the "
                                     "stamp and 299 echos)"});
}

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
    DumpTable t = Sound();
    // Overwrites just the one field; the ID of record 2 stays whole, so no order or duplicate
    // fault joins in.
    std::memset(reinterpret_cast<char*>(&t.records[2]) + c.offset, 'X', c.width);
    EXPECT_EQ(CheckTable(t), Faults{c.fault});
  }
  // An echo ID of eight bytes is unended, and is read as eight bytes.
  DumpTable t = Sound();
  // Still sorts after E20/001 of record 3, since the seventh character is 2 against 1, so the
  // missing zero is the only fault.
  std::memcpy(t.records[4].EchoID, "E20/0020", 8);
  EXPECT_EQ(CheckTable(t), Faults{"record 4: EchoID has no terminating zero within its 8 bytes"});
}

// A null `fault` marks a stamp that must pass. In the other rows just one of the three texts is
// bad, so one fault is due. The zero date passes, yet 12-00 does not: zeros count only as the
// whole 00-00.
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
    DumpTable t = Sound();
    t.records[0] = StampRecord(c.date, c.time, c.year);
    // The null test comes first because a std::string must not be built from a null pointer.
    EXPECT_EQ(CheckTable(t), c.fault ? Faults{c.fault} : Faults{}) << c.date << " " << c.time;
  }
}

// Equal IDs side by side are a duplicate but not an order fault, and the message quotes the
// spelling of the first record.
TEST(CheckTable, EchoIdsUniqueAndInKeyOrder) {
  DumpTable t = Sound();
  SetText(t.records[2].EchoID, "e12/001");  // the same ID as record 1, letter case aside
  EXPECT_EQ(CheckTable(t), Faults{"records 1 and 2: echo ID \"E12/001\" occurs 2 times"});

  t = Sound();
  // Record 4, E20/002, still sorts after the changed ID, so only record 3 is reported.
  SetText(t.records[3].EchoID, "E12/000");
  EXPECT_EQ(CheckTable(t), Faults{"record 3: echo ID \"E12/000\" is out of order: it sorts "
                                  "before \"E12/002\" of record 2"});

  // Apart from each other and out of order: both faults.
  t = Sound();
  // The IDs now run E20/001, E12/002, E20/001, E20/001. Only record 2 sorts before its
  // predecessor, and the duplicate is gathered from records that are not neighbours. Order faults
  // come before duplicates in the list.
  SetText(t.records[1].EchoID, "E20/001");
  SetText(t.records[4].EchoID, "E20/001");
  EXPECT_EQ(CheckTable(t),
            (Faults{"record 2: echo ID \"E12/002\" is out of order: it sorts before \"E20/001\" "
                    "of record 1",
                    "records 1, 3 and 4: echo ID \"E20/001\" occurs 3 times"}));
}

}  // namespace
}  // namespace zep
