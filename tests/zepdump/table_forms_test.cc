/*
 * Pins down what FormatTable returns in its text, CSV and JSON forms, then its handling of empty
 * tables and its ordering by days. Apart from the empty tables, which are built by hand, the input
 * comes from SavedAndRead, so the same records can be compared across the forms. Record 0 of that
 * table is the stamp and records 1 to 4 are the echos. The tests for the three forms compare the
 * whole string, so one changed space or quote fails them.
 */
#include "zepdump/table_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/fixed_text.h"
#include "support/sound_table.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::SavedAndRead;
using testing::StampRecord;
using testing::TempDir;
using testing::TestEnv;

// The member order matters: env is built from dir.path(), and members are initialised in the order
// of their declaration, so dir must stay first. It is also destroyed last, after env.
struct TableFormsTest : ::testing::Test {
  TempDir dir;
  TestEnv env{dir.path()};
};

// High and control bytes appear as hex escapes here, 0x84 as \x84 and a tab as \x09. A backslash
// is doubled, so stored text cannot be mistaken for such an escape.
TEST_F(TableFormsTest, TextAlignsEveryFieldUnderItsHeading) {
  EXPECT_EQ(FormatTable(SavedAndRead(env, dir), "/srv/bbs/c/gt/ZEP.DAT", DumpForm::kText,
                        DumpOrder::kFile),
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

// The stamp is row 0 and borrows the echo columns: date under echo_id, year under last_day, time
// under source. An inner quote is doubled, while tabs, backslashes and stored trailing spaces pass
// unchanged. Byte 0x84 is taken as code point U+0084, hence C2 84.
TEST_F(TableFormsTest, CsvQuotesEveryTextAndGivesHighBytesAsUtf8) {
  EXPECT_EQ(FormatTable(SavedAndRead(env, dir), "ZEP.DAT", DumpForm::kCsv, DumpOrder::kFile),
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

TEST_F(TableFormsTest, JsonEscapesQuotesControlsAndHighBytes) {
  TableImage t = SavedAndRead(env, dir);
  // Leaves the stamp and two echos. The expected "records" is therefore 3, as it includes the
  // stamp, while the array holds two echos numbered from 1.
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

TEST_F(TableFormsTest, EmptyTablesInEveryForm) {
  TableImage none;
  TableImage stamp_only;
  stamp_only.records.push_back(StampRecord("00-00", "00:00", "0000"));
  // Adding to records does not update size, so it is set to match the one record.
  stamp_only.size = kRecordSize;
  EXPECT_EQ(FormatTable(none, "Z", DumpForm::kText, DumpOrder::kFile),
            "File:   Z\nStamp:  none (the file holds no whole record)\nEchos:  0\n");
  EXPECT_EQ(FormatTable(stamp_only, "Z", DumpForm::kText, DumpOrder::kFile),
            "File:   Z\nStamp:  date 00-00  time 00:00  year 0000\nEchos:  0\n");
  EXPECT_EQ(FormatTable(none, "Z", DumpForm::kJson, DumpOrder::kFile),
            "{\n  \"file\": \"Z\",\n  \"records\": 0,\n  \"stamp\": null,\n  \"echos\": []\n}\n");
  // The first newline must also be the last character, so not even a stamp row follows the header.
  EXPECT_EQ(FormatTable(none, "Z", DumpForm::kCsv, DumpOrder::kFile).find('\n') + 1,
            FormatTable(none, "Z", DumpForm::kCsv, DumpOrder::kFile).size());  // header only
}

TEST_F(TableFormsTest, ByDaysListsTheLongestSilenceFirstTiesInFileOrder) {
  TableImage t = SavedAndRead(env, dir);
  // Looks the ids up in the order they should be listed: 12, 12, 3 and 0 days, with record 2
  // before record 4 on the tie. Ascending positions then prove the order.
  auto order_of = [&](DumpForm form, const std::string& mark) {
    std::string out = FormatTable(t, "Z", form, DumpOrder::kByDays);
    std::vector<std::size_t> at;
    for (const char* id : {"E12/002", "E20/002", "E12/001", "E20/001"}) {
      at.push_back(out.find(mark + id));
    }
    return at;
  };
  for (auto [form, mark] :
       {std::pair{DumpForm::kText, std::string(" ")}, std::pair{DumpForm::kCsv, std::string("\"")},
        std::pair{DumpForm::kJson, std::string("\"echo_id\": \"")}}) {
    std::vector<std::size_t> at = order_of(form, mark);
    // A missing id has to fail here, because npos is the largest value and would still count as
    // sorted at the end of the list.
    for (std::size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << static_cast<int>(form);
  }
  // The stamp stays the first CSV row.
  std::string csv = FormatTable(t, "Z", DumpForm::kCsv, DumpOrder::kByDays);
  // Sorted by its own 0 days, the stamp would fall behind E12/001.
  EXPECT_EQ(csv.substr(csv.find('\n') + 1, 2), "0,");
}

}  // namespace
}  // namespace zep
