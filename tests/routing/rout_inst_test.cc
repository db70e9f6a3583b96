/*
 * Covers how routing instructions are read and handed on to the echo table. RoutInstBreakdown
 * turns one line into entries of a RoutList, with EndCheck 0 while the section is open;
 * RoutInstRead runs over ROUTING.BBS and the files it includes; RoutInstCheck reads the list,
 * looks for duplicates and updates the table. When the reading was not complete, RoutInstCheck
 * sets KeepEchos, since an echo absent from a partial list may still be routed.
 */
#include "routing/rout_inst.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "routing/routing_host.h"

namespace zep {
namespace {

using testing::RoutingHost;

// One routing entry in a form that gtest can compare and print; sponsor is the list's flag, 1 when
// the source was given by a $ token.
struct Entry {
  std::string id;
  std::string source;
  int sponsor;
  bool operator==(const Entry&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it in failure messages instead of a dump
// of bytes.
void PrintTo(const Entry& e, std::ostream* os) {
  *os << e.id << " " << e.source << " " << e.sponsor;
}

std::vector<Entry> Entries(const RoutList& list) {
  std::vector<Entry> out;
  for (int i = 0; i < list.count; ++i) {
    // The list holds three parallel arrays, so id, source and flag of one entry share an index.
    out.push_back({list.RoutInst[i], list.Source[i], list.Sponsor[i]});
  }
  return out;
}

// The entries of one line read inside an open section.
std::vector<Entry> LineEntries(const char* line) {
  auto list = std::make_unique<RoutList>();
  // 0 means the section is already open, so a line needs no header; the check below makes sure the
  // line did not close it.
  int16_t EndCheck = 0;
  RoutInstBreakdown(line, EndCheck, *list);
  EXPECT_EQ(EndCheck, 0) << line;
  return Entries(*list);
}

TEST(RoutInstRead, WorkedExample) {
  RoutingHost h;
  h.Host("MORE.RTE", "x E12/045 y 222/333\r\n");
  // Lines before the header and after end name echos too, and must yield nothing. The range
  // 098-101 runs from 099 to 100 with three digits kept, a $ as third token gives SPONSOR whatever
  // source follows, 123-789 gets its slash, and the included echo comes where the $ line stands,
  // here last.
  h.Host("ROUTING.BBS",
         "; group 12 feeds\r\n"
         "x E12/001 y 100/200\r\n"
         "ROUTING INSTRUCTIONS\r\n"
         "x E12/098-101 y 123/456\r\n"
         "x e12/200 $ 000/000\r\n"
         "\r\n"
         "x E12/300-300 y 123-789\r\n"
         "$  more.rte\r\n"
         "end\r\n"
         "x E12/500 y 123/456\r\n");
  auto list = std::make_unique<RoutList>();
  EXPECT_EQ(RoutInstRead(*h.rs, h.env, *list), WalkResult::kWhole);
  EXPECT_EQ(Entries(*list), (std::vector<Entry>{{"E12/098", "123/456", 0},
                                                {"E12/099", "123/456", 0},
                                                {"E12/100", "123/456", 0},
                                                {"E12/101", "123/456", 0},
                                                {"E12/200", "SPONSOR", 1},
                                                {"E12/300", "123/789", 0},
                                                {"E12/045", "222/333", 0}}));
  EXPECT_EQ(h.env.console, "");  // reading writes nothing
}

// The source is the fourth token, cut to seven characters. One of three or more gets / as its
// fourth character: 123-456 becomes 123/456 and 123 becomes 123/, while 12 stays as it is.
TEST(RoutInstBreakdown, SinglesRangesAndOddForms) {
  struct Case {
    const char* line;
    std::vector<Entry> want;
  };
  // The id is the second token. A hyphen as its eighth character makes a range, whose upper end is
  // the number in at most three characters after it: 010A counts as 10 and 0999 as 99. An upper
  // end below the lower one gives nothing, so 045- with upper end 0 is empty. In -02-001 the count
  // starts at -2, but entries begin at 0.
  const Case cases[] = {
      {"x e12/045 y 123/456", {{"E12/045", "123/456", 0}}},
      {"x E12/045-045 y 123/456", {{"E12/045", "123/456", 0}}},
      {"x E12/ABC-abc y 1", {{"E12/ABC", "1", 0}}},  // equal ignoring case: single
      {"x E12/098-101 y 1",
       {{"E12/098", "1", 0}, {"E12/099", "1", 0}, {"E12/100", "1", 0}, {"E12/101", "1", 0}}},
      {"x E12/010-005 y 123/456", {}},
      {"x E12/005-9 y 1",
       {{"E12/005", "1", 0},
        {"E12/006", "1", 0},
        {"E12/007", "1", 0},
        {"E12/008", "1", 0},
        {"E12/009", "1", 0}}},
      {"x E12/008-010A y 1", {{"E12/008", "1", 0}, {"E12/009", "1", 0}, {"E12/010", "1", 0}}},
      {"x E12/098-0999 y 1", {{"E12/098", "1", 0}, {"E12/099", "1", 0}}},  // upper text 099
      {"x E12/045- y 123/456", {}},  // empty upper text counts 0
      {"x E12/-02-001 y 1", {{"E12/000", "1", 0}, {"E12/001", "1", 0}}},  // below 0: none
      {"x E12/0-5 y 1", {{"E12/0-5", "1", 0}}},  // seven characters: a single echo
      {"x E12/04 y 1", {{"E12/04", "1", 0}}},    // ends at the token's end
      {"x E12/ y 1", {{"E12/", "1", 0}}},
      {"x E12/001-002 $anything 123/456", {{"E12/001", "SPONSOR", 1}, {"E12/002", "SPONSOR", 1}}},
      {"x E12/001 y 123-456", {{"E12/001", "123/456", 0}}},
      {"x E12/001 y 123/4567890", {{"E12/001", "123/456", 0}}},
      {"x E12/001 y 12", {{"E12/001", "12", 0}}},
      {"x E12/001 y 123", {{"E12/001", "123/", 0}}},
      {"x E12/001 y", {{"E12/001", "", 0}}},
      {"x\tE12/001\ty\t123/456\n", {{"E12/001", "123/456", 0}}},
      {"x F12/001 y 123/456", {}},
      {"x E1/0012 y 123/456", {}},  // fourth character is no "/"
      {"E12/001", {}},              // token 2 is empty
      {"x", {}},
      {"", {}},
      {"\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LineEntries(c.line), c.want) << c.line;
}

TEST(RoutInstBreakdown, SectionFlag) {
  struct Case {
    const char* line;
    int16_t before;
    int16_t after;
    int entries;
  };
  // The header needs ROUTING and INSTRUCTIONS as the first two tokens, in either case and with
  // extra words allowed. END must be the whole first token, so ENDING is an ordinary line that
  // here names an echo.
  const Case cases[] = {
      {"ROUTING INSTRUCTIONS", 1, 0, 0},      {"routing instructions for group 12", 1, 0, 0},
      {"Routing\tInstructions\n", 1, 0, 0},   {"ROUTING", 1, 1, 0},  // one token does not open
      {"ROUTING E12/001 y 111/111", 1, 1, 0},                        // outside: ignored
      {"ROUTING E12/001 y 111/111", 0, 0, 1},  // inside: an echo line like any other
      {"x E12/001 y 111/111", 1, 1, 0},       {"END", 0, 1, 0},
      {"end of section E12/001", 0, 1, 0},    {"END", 1, 1, 0},
      {"ENDING E12/001 y 111/111", 0, 0, 1},  {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto list = std::make_unique<RoutList>();
    int16_t EndCheck = c.before;
    RoutInstBreakdown(c.line, EndCheck, *list);
    EXPECT_EQ(EndCheck, c.after) << c.line;
    EXPECT_EQ(list->count, c.entries) << c.line;
  }
}

TEST(RoutInstRead, SeveralSectionsSectionAcrossIncludeAndOtherSectionsIgnored) {
  RoutingHost h;
  // The section state carries into the include and back out: END here drops E12/009, and the
  // header on the last line opens the section again so that E12/003 in the outer file counts.
  h.Host("TAIL.RTE", "x E12/002 y 222/222\nEND\nx E12/009 y 9/9\nROUTING INSTRUCTIONS\n");
  h.Host("ROUTING.BBS",
         "ROUTING INSTRUCTIONS\n"
         "x E12/001 y 111/111\n"
         "$ tail.rte\n"
         "x E12/003 y 333/333\n"
         "END\n"
         "MESSAGE DISTRIBUTION\n"
         "E12/008\n"
         "END\n"
         "routing instructions\n"
         "x E12/004 y 444/444");
  auto list = std::make_unique<RoutList>();
  RoutInstRead(*h.rs, h.env, *list);
  // E12/004 stands on a last line without a line end and is still read; E12/008 is absent because
  // it belongs to another section.
  EXPECT_EQ(Entries(*list), (std::vector<Entry>{{"E12/001", "111/111", 0},
                                                {"E12/002", "222/222", 0},
                                                {"E12/003", "333/333", 0},
                                                {"E12/004", "444/444", 0}}));
}

TEST(RoutInstRead, NoHeaderOrEmptyFileYieldsNothing) {
  for (const char* text : {"", "x E12/001 y 111/111\n", "ROUTING\nx E12/001 y 111/111\n"}) {
    RoutingHost h;
    h.Host("ROUTING.BBS", text);
    auto list = std::make_unique<RoutList>();
    // Even a file without the section is kWhole, since it was read to its end; telling that case
    // apart is left to RoutInstCheck, which warns.
    EXPECT_EQ(RoutInstRead(*h.rs, h.env, *list), WalkResult::kWhole);
    EXPECT_EQ(list->count, 0) << text;
  }
}

TEST(RoutInstBreakdown, ListNeverRunsPastItsCapacity) {
  // A range 001-999 yields 999 echos: 300 fit, E12/301 is the first left out.
  auto list = std::make_unique<RoutList>();
  int16_t EndCheck = 0;
  RoutInstBreakdown("x E12/001-999 y 111/111", EndCheck, *list);
  // The list is already full here, so this echo must change neither the count nor the first id
  // left out.
  RoutInstBreakdown("x E13/001 y 111/111", EndCheck, *list);
  EXPECT_EQ(list->count, kRoutListSize);
  EXPECT_STREQ(list->RoutInst[299], "E12/300");
  EXPECT_STREQ(list->LeftOut.first, "E12/301");
}

// A routing file of the echos E12/001 onward, one line each.
std::string RoutingFile(int echos, int first = 1) {
  std::string text = "ROUTING INSTRUCTIONS\n";
  for (int n = first; n < first + echos; ++n) {
    // From n = 1 the ids start at E10/001; thousands carry into the group, so 1000 would give
    // E11/000.
    char line[40];
    std::snprintf(line, sizeof line, "x E%02d/%03d y 100/200\n", n / 1000 + 10, n % 1000);
    text += line;
  }
  return text + "END\n";
}

TEST(RoutInstCheck, MessagesAndHandOverToTheUpdate) {
  RoutingHost h;
  // initfile 1 brings the not-found message, and s1 = 1 is an empty table, as records start at
  // index 1.
  h.rs->initfile = 1;
  h.rs->table.s1 = 1;
  // The file names E12/002 first, yet the table must come out in id order.
  h.Host("ROUTING.BBS", "ROUTING INSTRUCTIONS\nx E12/002 y 111/111\nx E12/001 y 111/111\nEND\n");
  RoutInstCheck(*h.rs, h.env);
  EXPECT_EQ(h.env.console,
            "\r\nZEP.DAT not found.  Initializing file..."
            "\r\nChecking Routing Instructions in C:\\GT\\ROUTING.BBS..."
            "\r\nChecking for Duplication of Routing Instructions..."
            "\r\nUpdating Echo Listing...");
  EXPECT_EQ(h.Ids(), (std::vector<std::string>{"E12/001", "E12/002"}));
  // A complete reading leaves KeepEchos at 0, so records of echos no longer routed may go.
  EXPECT_EQ(h.rs->KeepEchos, 0);
}

// A damaged table is begun afresh as a missing one is, but was there: it
// was said as damaged when it was loaded, and is not said to be missing.
TEST(RoutInstCheck, ADamagedTableIsNotSaidToBeMissing) {
  RoutingHost h;
  // 2 marks a table that was there but damaged, where 1 means none was found.
  h.rs->initfile = 2;
  h.rs->table.s1 = 1;
  h.Host("ROUTING.BBS", "ROUTING INSTRUCTIONS\nx E12/001 y 111/111\nEND\n");
  RoutInstCheck(*h.rs, h.env);
  // rfind from position 0 tests for a prefix: nothing may come before this text, the not-found
  // message above all.
  EXPECT_EQ(h.env.console.rfind("\r\nChecking Routing Instructions in C:\\GT\\ROUTING.BBS...", 0),
            0U)
      << h.env.console;
  EXPECT_EQ(h.Ids(), (std::vector<std::string>{"E12/001"}));
}

TEST(RoutInstCheck, UnreadableFileKeepsEveryEcho) {
  RoutingHost h;
  h.Table({"E12/001", "E12/002"});
  testing::MakeDirs(h.dir / "GT/ROUTING.BBS");  // exists (so the gate passed) but is no file
  RoutInstCheck(*h.rs, h.env);
  EXPECT_EQ(h.Said("\r\nERROR! Cannot read C:\\GT\\ROUTING.BBS ("), 1) << h.env.console;
  EXPECT_EQ(h.Said("Checking for Duplication"), 0);  // no list: no check, no update
  EXPECT_EQ(h.rs->KeepEchos, 1);
  // s1 of 3 stands for the records at 1 and 2, both still there.
  EXPECT_EQ(h.rs->table.s1, 3);
}

TEST(RoutInstCheck, FileWithoutTheSectionKeepsEveryEcho) {
  // An emptied routing file, or one that is no routing file at all.
  for (const char* text : {"", "MESSAGE DISTRIBUTION\nE12/001\nEND\n", "\x7f\x45\x4c\x46\x02"}) {
    // Each of these files can be read; it is the lack of the header that must set KeepEchos, or
    // the empty list would look like a host that had dropped both echos.
    RoutingHost h;
    h.Table({"E12/001", "E12/002"});
    h.Host("ROUTING.BBS", text);
    RoutInstCheck(*h.rs, h.env);
    EXPECT_EQ(h.Said("\r\nWARNING! C:\\GT\\ROUTING.BBS has no ROUTING INSTRUCTIONS section."), 1)
        << h.env.console;
    EXPECT_EQ(h.rs->KeepEchos, 1);
  }
  // A section that names no echo is a host that carries none.
  RoutingHost h;
  h.Table({"E12/001"});
  // The header makes the difference: the list is just as empty as above, but KeepEchos stays 0.
  h.Host("ROUTING.BBS", "ROUTING INSTRUCTIONS\nEND\n");
  RoutInstCheck(*h.rs, h.env);
  EXPECT_EQ(h.Said("WARNING!"), 0);
  EXPECT_EQ(h.rs->KeepEchos, 0);
}

TEST(RoutInstCheck, UnreadableIncludeKeepsEveryEcho) {
  RoutingHost h;
  h.Table({"E12/001", "E12/002"});
  // A directory under the include's name exists but cannot be read as a file, so the walk goes on
  // without it and the reading is incomplete.
  testing::MakeDirs(h.dir / "GT/MORE.RTE");
  h.Host("ROUTING.BBS", "ROUTING INSTRUCTIONS\nx E12/001 y 555/555\n$more.rte\nEND\n");
  RoutInstCheck(*h.rs, h.env);
  // E12/002 is not named in what was read, but the unread include may name it, so its record has
  // to be kept.
  EXPECT_EQ(h.rs->KeepEchos, 1);
  EXPECT_STREQ(h.rs->table.EchoData[1].Source, "555/555");  // what was read is still used
}

TEST(RoutInstCheck, OverCapacity) {
  // 300 echos fill the routing list exactly: nothing is left out.
  {
    RoutingHost h;
    h.Host("ROUTING.BBS", RoutingFile(300));
    auto list = std::make_unique<RoutList>();
    RoutInstRead(*h.rs, h.env, *list);
    EXPECT_EQ(list->count, 300);
    EXPECT_STREQ(list->LeftOut.first, "");
  }
  // 301: the last is left out, said once, and no record may be dropped.
  {
    RoutingHost h;
    // E10/301 is the id that does not fit the list. It has a record here, and without KeepEchos it
    // would look unrouted and could be dropped.
    h.Table({"E10/301", "E99/001"});
    h.Host("ROUTING.BBS", RoutingFile(301));
    RoutInstCheck(*h.rs, h.env);
    EXPECT_EQ(h.Said("\r\nERROR! The routing instructions name more than 300 echos: E10/301 and "
                     "the echos after it are left out."),
              1)
        << h.env.console;
    EXPECT_EQ(h.rs->KeepEchos, 1);
  }
  // A range 001-999: the same, from E12/301 on.
  {
    RoutingHost h;
    // One line alone can overflow the list: 300 of its 999 echos fit, and the message names the
    // 301st.
    h.Host("ROUTING.BBS", "ROUTING INSTRUCTIONS\nx E12/001-999 y 111/111\nEND\n");
    RoutInstCheck(*h.rs, h.env);
    EXPECT_EQ(h.Said("E12/301 and the echos after it are left out."), 1) << h.env.console;
    EXPECT_EQ(h.rs->KeepEchos, 1);
  }
}

}  // namespace
}  // namespace zep
