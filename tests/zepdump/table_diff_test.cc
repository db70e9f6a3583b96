/*
 * Checks what counts as a change between two nights' tables and how the changes print as text, CSV
 * and JSON. DiffTables pairs the echos of both tables by ID and sorts the changes into groups, in
 * which one echo may appear twice; FormatDiff then prints the groups. The first tests squeeze a
 * diff into one line with Groups() and compare that. The later ones print the tables of Night, or
 * of DownNight where a whole link falls silent, and compare the output to the letter. A diff
 * points into the tables it was made from, so these must outlive it.
 */
#include "zepdump/table_diff.h"

#include <gtest/gtest.h>

#include "zepdump/tables.h"

namespace zep {
namespace {

using testing::MakeTable;
using testing::TableEcho;

// Each group's echos as one line: "quiet E12/001; status E12/002".
std::string Groups(const TableDiff& diff) {
  // The names are matched to the groups by index, so their order must be that of diff.groups:
  // "dropped" is 1, which a test below also relies on. A group added without a name here would
  // leave a null pointer, which std::string cannot be built from. No case in these tests expects
  // an echo under "beyond".
  const char* names[kChangeGroups] = {"added", "dropped", "quiet", "beyond", "received", "status"};
  std::string out;
  for (std::size_t g = 0; g < kChangeGroups; ++g) {
    for (const EchoChange& c : diff.groups[g]) {
      // A dropped echo has no record in the new table, so its ID comes from the old one. For an
      // echo in both tables the new record wins, which is why "e12/001" followed by "E12/001" is
      // reported in capitals.
      const Data& d = c.after != nullptr ? *c.after : *c.before;
      if (!out.empty()) out += "; ";
      out += std::string(names[g]) + " " + d.EchoID;
      // The status is a set of bits, and one change may carry several: an echo that becomes
      // sponsored gives "mark source sponsor". The words are added for any group, so the expected
      // strings also prove that an entry under quiet or received carries no such bits.
      if (c.status & kMarkChanged) out += " mark";
      if (c.status & kSourceChanged) out += " source";
      if (c.status & kSponsorChanged) out += " sponsor";
    }
  }
  return out;
}

// Quiet means crossing the threshold between the two nights: at 3 days, 2 to 3 counts, while 1 to
// 2 and 3 to 4 do not. Received means falling from some days to 0, whatever the threshold, so 1 to
// 0 counts even at 3. A last day moving to another day, or from "None" to a day, is no change of
// status; marks such as DOWN, RET and REN are. " NA " is a change too, unless the echo was
// sponsored on both nights.
TEST(DiffTables, EachGroupAndWhatIsNoChange) {
  struct Case {
    const char* name;
    TableEcho before, after;
    // The threshold in days for this case.
    int days;
    // The line expected from Groups(), empty when the pair must count as no change.
    const char* groups;
  } cases[] = {
      {"reached the threshold",
       {"E12/001", 0, "1219", "100/200"},
       {"E12/001", 1, "1219", "100/200"},
       1,
       "quiet E12/001"},
      {"reached a threshold of 3",
       {"E12/001", 2, "1217", "100/200"},
       {"E12/001", 3, "1217", "100/200"},
       3,
       "quiet E12/001"},
      {"below the threshold still",
       {"E12/001", 1, "1219", "100/200"},
       {"E12/001", 2, "1219", "100/200"},
       3,
       ""},
      {"past the threshold already",
       {"E12/001", 3, "1217", "100/200"},
       {"E12/001", 4, "1217", "100/200"},
       3,
       ""},
      {"received after days",
       {"E12/001", 5, "1215", "100/200"},
       {"E12/001", 0, "1220", "100/200"},
       1,
       "received E12/001"},
      {"received again below the threshold",
       {"E12/001", 1, "1219", "100/200"},
       {"E12/001", 0, "1220", "100/200"},
       3,
       "received E12/001"},
      {"received every day",
       {"E12/001", 0, "1219", "100/200"},
       {"E12/001", 0, "1220", "100/200"},
       1,
       ""},
      {"first receipt of a new echo",
       {"E12/001", 0, "None", "100/200"},
       {"E12/001", 0, "1220", "100/200"},
       1,
       ""},
      {"the echo list says down",
       {"E12/001", 0, "1219", "100/200"},
       {"E12/001", 0, "DOWN", "100/200"},
       1,
       "status E12/001 mark"},
      {"retired, then renumbered",
       {"E12/001", 4, "RET ", "100/200"},
       {"E12/001", 5, "REN ", "100/200"},
       1,
       "status E12/001 mark"},
      {"retired both nights",
       {"E12/001", 4, "RET ", "100/200"},
       {"E12/001", 5, "RET ", "100/200"},
       1,
       ""},
      {"routed from elsewhere",
       {"E12/001", 0, "1219", "100/200"},
       {"E12/001", 0, "1220", "100/300"},
       1,
       "status E12/001 source"},
      {"now sponsored",
       {"E12/001", 0, "1219", "100/200"},
       {"E12/001", 0, " NA ", "SPONSOR", "X", 1},
       1,
       "status E12/001 mark source sponsor"},
      {"a sponsored echo's day close",
       {"E12/001", 0, "1219", "SPONSOR", "X", 1},
       {"E12/001", 0, " NA ", "SPONSOR", "X", 1},
       1,
       ""},
      {"NA on an echo not sponsored",
       {"E12/001", 0, "1219", "100/200"},
       {"E12/001", 0, " NA ", "100/200"},
       1,
       "status E12/001 mark"},
      {"received again from another source",
       {"E12/001", 3, "1216", "100/200"},
       {"E12/001", 0, "1220", "100/300"},
       1,
       "received E12/001; status E12/001 source"},
      {"only the description",
       {"E12/001", 0, "1219", "100/200", "OLD"},
       {"E12/001", 0, "1220", "100/200", "NEW"},
       1,
       ""},
      {"an ID in other letter case",
       {"e12/001", 0, "1219", "100/200"},
       {"E12/001", 1, "1219", "100/200"},
       1,
       "quiet E12/001"},
  };
  for (const Case& c : cases) {
    // Both tables are named variables because the diff keeps pointers to their records, which
    // Groups() reads after DiffTables has returned.
    TableImage before = MakeTable("12-19", {c.before});
    TableImage after = MakeTable("12-20", {c.after});
    EXPECT_EQ(Groups(DiffTables(before, after, c.days)), c.groups) << c.name;
  }
}

// Neither table needs to be sorted or free of duplicates: the old one starts with E12/003, and yet
// the dropped echos come out in ID order.
TEST(DiffTables, AddedAndDroppedByEchoIdWhateverTheOrderOfTheFile) {
  // Duplicates are paired one for one. The first E12/001 here meets the single one of the new
  // table, and the second is left over and counts as dropped.
  TableImage before = MakeTable("12-19", {{"E12/003", 2, "1217", "100/200"},
                                          {"E12/001", 0, "1219", "100/200"},
                                          {"E12/001", 0, "1219", "100/200"}});  // a fault: twice
  TableImage after = MakeTable("12-20", {{"E12/001", 0, "1220", "100/200"},
                                         {"E12/002", 0, "None", "100/200"},
                                         {"E12/004", 0, "None", "100/200"}});
  TableDiff diff = DiffTables(before, after, 1);
  // E12/001 was received on both nights, so its pair adds nothing. E12/003 had been silent for 2
  // days, but as it is gone it is only dropped.
  EXPECT_EQ(Groups(diff), "added E12/002; added E12/004; dropped E12/001; dropped E12/003");
  EXPECT_EQ(diff.Count(), 4u);
  // The second E12/001 of the old table is the one dropped.
  EXPECT_EQ(diff.groups[1][0].before, &before.records[3]);

  // The same table twice, or with only its stamp moved on: no change.
  EXPECT_EQ(DiffTables(after, after, 1).Count(), 0u);
  TableImage later = after;
  // The stamp record keeps its date in the field that holds the ID in an echo's record. If record
  // 0 were compared like an echo, this new date would show up as one echo added and one dropped.
  SetText(later.records[0].EchoID, "12-21");
  EXPECT_EQ(DiffTables(after, later, 1).Count(), 0u);
  // A file without a record is a table without echos.
  EXPECT_EQ(
      Groups(DiffTables(TableImage{}, MakeTable("12-20", {{"E12/001", 0, "None", "1/1"}}), 1)),
      "added E12/001");
}

// A night with one change of every kind, a description with a quote, a
// comma, '<', '&' and a byte above 127.
struct Night {
  // Followed into the new table, E12/001 goes from 0 to 1 day and turns quiet, E12/002 is dropped,
  // E12/003 is received again and also changes its source, E12/004 gets the mark DOWN and E12/005
  // is added. That makes six entries for five echos. The escape \x84 ends where it does only
  // because G is no hex digit; a letter from A to F after it would become part of the number.
  TableImage before = MakeTable("12-19", {
                                             {"E12/001", 0, "1219", "100/200", "GENERAL"},
                                             {"E12/002", 4, "1215", "100/200", "OLD ECHO"},
                                             {"E12/003", 3, "1216", "100/200", "J\x84GER, \"<&>\""},
                                             {"E12/004", 0, "1219", "100/200", "GAMES"},
                                         });
  TableImage after = MakeTable("12-20", {
                                            {"E12/001", 1, "1219", "100/200", "GENERAL"},
                                            {"E12/003", 0, "1220", "100/300", "J\x84GER, \"<&>\""},
                                            {"E12/004", 0, "DOWN", "100/200", "GAMES"},
                                            {"E12/005", 0, "None", "100/200", "NEW"},
                                        });
  std::string before_name = "/bbs/c/gt/ZEP.BAK";
  std::string after_name = "/bbs/c/gt/ZEP.DAT";
  // The diff is made anew from the current tables on each call, so a test may replace them first.
  // The threshold of 1 goes both to DiffTables, which decides by it, and to FormatDiff, which
  // prints it; the two must stay equal or the heading would misstate the groups.
  std::string Format(DumpForm form) {
    return FormatDiff(DiffTables(before, after, 1), {before, before_name}, {after, after_name}, 1,
                      form);
  }
};

// A value equal on both nights is printed once, a differing one as "old -> new", and a column
// widens only in a group that needs it: Last is narrow under "Gone quiet" and wide under "Received
// again". The byte 0x84 comes out as the four characters \x84. E12/003 is listed and counted in
// two groups.
TEST(FormatDiff, Text) {
  EXPECT_EQ(Night().Format(DumpForm::kText),
            "Before: /bbs/c/gt/ZEP.BAK\n"
            "        stamp date 12-19  time 01:00  year 1994  (4 echos)\n"
            "After:  /bbs/c/gt/ZEP.DAT\n"
            "        stamp date 12-20  time 01:00  year 1994  (4 echos)\n"
            "Quiet:  at least 1 day without mail\n"
            "\n"
            "Added: 1\n"
            "  Echo ID Days Last Source  Spon Description\n"
            "  E12/005    0 None 100/200    0 NEW\n"
            "\n"
            "Dropped: 1\n"
            "  Echo ID Days Last Source  Spon Description\n"
            "  E12/002    4 1215 100/200    0 OLD ECHO\n"
            "\n"
            "Gone quiet: 1\n"
            "  Echo ID   Days Last Source  Spon Description\n"
            "  E12/001 0 -> 1 1219 100/200    0 GENERAL\n"
            "\n"
            "Received again: 1\n"
            "  Echo ID   Days Last         Source             Spon Description\n"
            "  E12/003 3 -> 0 1216 -> 1220 100/200 -> 100/300    0 J\\x84GER, \"<&>\"\n"
            "\n"
            "Status changed: 2\n"
            "  Echo ID   Days Last         Source             Spon Description\n"
            "  E12/003 3 -> 0 1216 -> 1220 100/200 -> 100/300    0 J\\x84GER, \"<&>\"\n"
            "  E12/004      0 1219 -> DOWN 100/200               0 GAMES\n"
            "\n"
            "Changes: 1 added, 1 dropped, 1 gone quiet, 1 received again, 2 status changed\n");
}

// The stamp row borrows the columns of the echos: the years stand under days, the dates under last
// day and the times under source. An added echo leaves the "before" fields empty and a dropped one
// the "after" fields. The byte 0x84 becomes the UTF-8 form of U+0084, and quotes inside a
// description are doubled.
TEST(FormatDiff, Csv) {
  EXPECT_EQ(Night().Format(DumpForm::kCsv),
            "change,echo_id,days_before,days_after,last_day_before,last_day_after,source_before,"
            "source_after,sponsored_before,sponsored_after,description\n"
            "\"stamp\",\"\",\"1994\",\"1994\",\"12-19\",\"12-20\",\"01:00\",\"01:00\",,,\"\"\n"
            "\"added\",\"E12/005\",,0,,\"None\",,\"100/200\",,0,\"NEW\"\n"
            "\"dropped\",\"E12/002\",4,,\"1215\",,\"100/200\",,0,,\"OLD ECHO\"\n"
            "\"quiet\",\"E12/001\",0,1,\"1219\",\"1219\",\"100/200\",\"100/200\",0,0,\"GENERAL\"\n"
            "\"received_again\",\"E12/003\",3,0,\"1216\",\"1220\",\"100/200\",\"100/300\",0,0,"
            "\"J\xC2\x84GER, \"\"<&>\"\"\"\n"
            "\"status_changed\",\"E12/003\",3,0,\"1216\",\"1220\",\"100/200\",\"100/300\",0,0,"
            "\"J\xC2\x84GER, \"\"<&>\"\"\"\n"
            "\"status_changed\",\"E12/004\",0,0,\"1219\",\"DOWN\",\"100/200\",\"100/200\",0,0,"
            "\"GAMES\"\n");
}

// The side an echo is missing from is null. Only the entries of status_changed have a "changed"
// list, where the bit that Groups() calls "mark" is named "status". links_down is empty although
// E12/001 of 100/200 went quiet, since E12/004 from the same source stands at 0 days.
TEST(FormatDiff, Json) {
  EXPECT_EQ(
      Night().Format(DumpForm::kJson),
      "{\n"
      "  \"before\": {\"file\": \"/bbs/c/gt/ZEP.BAK\", \"stamp\": {\"date\": \"12-19\", "
      "\"time\": \"01:00\", \"year\": \"1994\"}, \"echos\": 4},\n"
      "  \"after\": {\"file\": \"/bbs/c/gt/ZEP.DAT\", \"stamp\": {\"date\": \"12-20\", "
      "\"time\": \"01:00\", \"year\": \"1994\"}, \"echos\": 4},\n"
      "  \"days\": 1,\n"
      "  \"counts\": {\"added\": 1, \"dropped\": 1, \"quiet\": 1, \"received_again\": 1, "
      "\"status_changed\": 2},\n"
      "  \"added\": [\n"
      "    {\"echo_id\": \"E12/005\", \"description\": \"NEW\", \"before\": null, \"after\": "
      "{\"days\": 0, \"last_day\": \"None\", \"source\": \"100/200\", \"sponsored\": 0}}\n"
      "  ],\n"
      "  \"dropped\": [\n"
      "    {\"echo_id\": \"E12/002\", \"description\": \"OLD ECHO\", \"before\": {\"days\": 4, "
      "\"last_day\": \"1215\", \"source\": \"100/200\", \"sponsored\": 0}, \"after\": null}\n"
      "  ],\n"
      "  \"links_down\": [],\n"
      "  \"quiet\": [\n"
      "    {\"echo_id\": \"E12/001\", \"description\": \"GENERAL\", \"before\": {\"days\": 0, "
      "\"last_day\": \"1219\", \"source\": \"100/200\", \"sponsored\": 0}, \"after\": "
      "{\"days\": 1, \"last_day\": \"1219\", \"source\": \"100/200\", \"sponsored\": 0}}\n"
      "  ],\n"
      "  \"received_again\": [\n"
      "    {\"echo_id\": \"E12/003\", \"description\": \"J\\u0084GER, \\\"<&>\\\"\", \"before\": "
      "{\"days\": 3, \"last_day\": \"1216\", \"source\": \"100/200\", \"sponsored\": 0}, "
      "\"after\": {\"days\": 0, \"last_day\": \"1220\", \"source\": \"100/300\", \"sponsored\": "
      "0}}\n"
      "  ],\n"
      "  \"status_changed\": [\n"
      "    {\"echo_id\": \"E12/003\", \"description\": \"J\\u0084GER, \\\"<&>\\\"\", \"before\": "
      "{\"days\": 3, \"last_day\": \"1216\", \"source\": \"100/200\", \"sponsored\": 0}, "
      "\"after\": {\"days\": 0, \"last_day\": \"1220\", \"source\": \"100/300\", \"sponsored\": "
      "0}, \"changed\": [\"source\"]},\n"
      "    {\"echo_id\": \"E12/004\", \"description\": \"GAMES\", \"before\": {\"days\": 0, "
      "\"last_day\": \"1219\", \"source\": \"100/200\", \"sponsored\": 0}, \"after\": "
      "{\"days\": 0, \"last_day\": \"DOWN\", \"source\": \"100/200\", \"sponsored\": 0}, "
      "\"changed\": [\"status\"]}\n"
      "  ]\n"
      "}\n");
}

TEST(FormatDiff, NoChangeInEveryForm) {
  Night n;
  // Both sides now hold an echo silent for 1 day and one marked DOWN, which shows that a state
  // lasting over both nights is not reported.
  n.before = n.after;
  // Only the part after the heading is compared. Empty groups leave no title behind in the text
  // form, just their zeros in the last line.
  EXPECT_EQ(n.Format(DumpForm::kText).substr(n.Format(DumpForm::kText).find("Quiet:")),
            "Quiet:  at least 1 day without mail\n"
            "\n"
            "Changes: 0 added, 0 dropped, 0 gone quiet, 0 received again, 0 status changed\n");
  std::string csv = n.Format(DumpForm::kCsv);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);  // the header and the stamp
  std::string json = n.Format(DumpForm::kJson);
  // Unlike the text form, JSON keeps the key of an empty group with an empty list, so a reader
  // finds the same keys on a night without changes.
  EXPECT_NE(
      json.find("\"added\": [],\n  \"dropped\": [],\n  \"links_down\": [],\n  \"quiet\": [],\n  "
                "\"received_again\": [],\n  \"status_changed\": []\n}\n"),
      std::string::npos);
}

// A night on which the link to 100/300 went down: its three echos went
// quiet together; an echo of 100/200 went quiet too, but its source did not.
struct DownNight : Night {
  // The members of Night are filled before this body runs, so the assignments replace its tables,
  // and the inherited Format() then works on the new ones.
  DownNight() {
    before = MakeTable("12-19", {
                                    {"E12/001", 0, "1219", "100/300", "ONE"},
                                    {"E12/002", 0, "1219", "100/200", "TWO"},
                                    {"E12/003", 0, "1219", "100/300", "THREE"},
                                    {"E12/004", 0, "1219", "100/200", "FOUR"},
                                    {"E12/005", 0, "1219", "100/300", "FIVE"},
                                });
    // All three echos of 100/300 go from 0 to 1 day and share the last day 1219, which makes the
    // link look down at a threshold of 1. E12/004 is still received from 100/200, so that link is
    // not blamed for the silence of E12/002.
    after = MakeTable("12-20", {
                                   {"E12/001", 1, "1219", "100/300", "ONE"},
                                   {"E12/002", 1, "1219", "100/200", "TWO"},
                                   {"E12/003", 1, "1219", "100/300", "THREE"},
                                   {"E12/004", 0, "1220", "100/200", "FOUR"},
                                   {"E12/005", 1, "1219", "100/300", "FIVE"},
                               });
  }
};

TEST(FormatDiff, ALinkThatLooksDownIsNamedOnceAboveItsEchos) {
  DownNight n;
  TableDiff diff = DiffTables(n.before, n.after, 1);
  // Stops the test if the list is empty, because the next line reads its first element.
  ASSERT_EQ(diff.quiet_links.size(), 1u);
  EXPECT_EQ(diff.quiet_links[0].source, "100/300");
  std::string text = n.Format(DumpForm::kText);
  // The echos of the link come first and together, so E12/002 moves behind E12/005 despite its
  // lower ID. The line about the link is no change of its own: the count stays at 4.
  EXPECT_EQ(text.substr(text.find("\nGone quiet:")),
            "\n"
            "Gone quiet: 4\n"
            "  Link 100/300 looks down: all 3 of its echos silent, none received since 1219\n"
            "  Echo ID   Days Last Source  Spon Description\n"
            "  E12/001 0 -> 1 1219 100/300    0 ONE\n"
            "  E12/003 0 -> 1 1219 100/300    0 THREE\n"
            "  E12/005 0 -> 1 1219 100/300    0 FIVE\n"
            "  E12/002 0 -> 1 1219 100/200    0 TWO\n"
            "\n"
            "Changes: 0 added, 0 dropped, 4 gone quiet, 0 received again, 0 status changed\n");
  std::string csv = n.Format(DumpForm::kCsv);
  // The row of the link uses the "after" columns for its latest day and its source, leaves the
  // echo ID empty and puts the sentence into the description. It stands before the rows of its
  // echos.
  EXPECT_EQ(csv.substr(csv.find("\"link_down\"")),
            "\"link_down\",\"\",,,,\"1219\",,\"100/300\",,,\"all 3 of its echos silent, none "
            "received since 1219\"\n"
            "\"quiet\",\"E12/001\",0,1,\"1219\",\"1219\",\"100/300\",\"100/300\",0,0,\"ONE\"\n"
            "\"quiet\",\"E12/003\",0,1,\"1219\",\"1219\",\"100/300\",\"100/300\",0,0,\"THREE\"\n"
            "\"quiet\",\"E12/005\",0,1,\"1219\",\"1219\",\"100/300\",\"100/300\",0,0,\"FIVE\"\n"
            "\"quiet\",\"E12/002\",0,1,\"1219\",\"1219\",\"100/200\",\"100/200\",0,0,\"TWO\"\n");
  std::string json = n.Format(DumpForm::kJson);
  // The link has its own list, with the number of echos as a figure instead of a sentence. The
  // quiet echos still appear in full below it, in the same order as in the text form.
  EXPECT_EQ(json.substr(json.find("  \"links_down\"")),
            "  \"links_down\": [\n"
            "    {\"source\": \"100/300\", \"echos\": 3, \"latest_day\": \"1219\"}\n"
            "  ],\n"
            "  \"quiet\": [\n"
            "    {\"echo_id\": \"E12/001\", \"description\": \"ONE\", \"before\": {\"days\": 0, "
            "\"last_day\": \"1219\", \"source\": \"100/300\", \"sponsored\": 0}, \"after\": "
            "{\"days\": 1, \"last_day\": \"1219\", \"source\": \"100/300\", \"sponsored\": 0}},\n"
            "    {\"echo_id\": \"E12/003\", \"description\": \"THREE\", \"before\": {\"days\": 0, "
            "\"last_day\": \"1219\", \"source\": \"100/300\", \"sponsored\": 0}, \"after\": "
            "{\"days\": 1, \"last_day\": \"1219\", \"source\": \"100/300\", \"sponsored\": 0}},\n"
            "    {\"echo_id\": \"E12/005\", \"description\": \"FIVE\", \"before\": {\"days\": 0, "
            "\"last_day\": \"1219\", \"source\": \"100/300\", \"sponsored\": 0}, \"after\": "
            "{\"days\": 1, \"last_day\": \"1219\", \"source\": \"100/300\", \"sponsored\": 0}},\n"
            "    {\"echo_id\": \"E12/002\", \"description\": \"TWO\", \"before\": {\"days\": 0, "
            "\"last_day\": \"1219\", \"source\": \"100/200\", \"sponsored\": 0}, \"after\": "
            "{\"days\": 1, \"last_day\": \"1219\", \"source\": \"100/200\", \"sponsored\": 0}}\n"
            "  ],\n"
            "  \"received_again\": [],\n"
            "  \"status_changed\": []\n"
            "}\n");
}

}  // namespace
}  // namespace zep
