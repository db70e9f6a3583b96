/*
 * Covers the reading of the message distribution section, first line by line and then over whole
 * files. MessDistBreakdown keeps its place in EndCheck, 1 outside the section and 0 inside, and
 * adds the id that a line starts with to a MessDistList. MessDistCheck walks ROUTING.BBS, then
 * looks for duplicates among the ids found and compares them with the echo table. Its outcome is
 * read from ConMessDist of the records, from e2 with MessDup and from e3 with MessProb.
 */
#include "routing/mess_dist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "routing/routing_host.h"

namespace zep {
namespace {

using testing::RoutingHost;
using Ids = std::vector<std::string>;

Ids Entries(const MessDistList& list) { return Ids(list.MessDist, list.MessDist + list.count); }

TEST(MessDistBreakdown, Lines) {
  struct Case {
    const char* line;
    // EndCheck goes in as before and comes out as after; only the header turns 1 into 0 and only
    // END turns 0 into 1.
    int16_t before;
    int16_t after;
    Ids want;
  };
  // An id is cut to seven characters, so E12/001-003 gives E12/001 alone, while the shorter E12/04
  // is taken as it is.
  const Case cases[] = {
      {"MESSAGE DISTRIBUTION", 1, 0, {}},
      {"Message Distribution\r\n", 1, 0, {}},
      {"MESSAGE", 1, 1, {}},
      {"E12/001", 1, 1, {}},  // outside the section
      {"E12/001", 0, 0, {"E12/001"}},
      {"e12/345 extra words", 0, 0, {"E12/345"}},
      {"E12/001-003 111/111", 0, 0, {"E12/001"}},  // no ranges here
      {"E12/04", 0, 0, {"E12/04"}},
      {"x E12/001 y 123/456", 0, 0, {}},  // a routing instructions line: token 1 is x
      {"F12/001", 0, 0, {}},
      {"", 0, 0, {}},
      {"end", 0, 1, {}},
      {"END E12/001", 0, 1, {}},
      {"ROUTING INSTRUCTIONS", 1, 1, {}},
  };
  for (const Case& c : cases) {
    auto list = std::make_unique<MessDistList>();
    int16_t EndCheck = c.before;
    MessDistBreakdown(c.line, EndCheck, *list);
    EXPECT_EQ(EndCheck, c.after) << c.line;
    EXPECT_EQ(Entries(*list), c.want) << c.line;
  }
}

TEST(MessDistBreakdown, ListNeverRunsPastItsCapacity) {
  auto list = std::make_unique<MessDistList>();
  int16_t EndCheck = 0;
  // Ids 1 to 300 fill the list, 301 is noted as the first left out, and 302 must not replace that
  // note.
  for (int n = 1; n <= 302; ++n) {
    char line[16];
    std::snprintf(line, sizeof line, "E%02d/%03d", 10 + n / 1000, n % 1000);
    MessDistBreakdown(line, EndCheck, *list);
  }
  EXPECT_EQ(list->count, kMessDistSize);
  EXPECT_STREQ(list->LeftOut.first, "E10/301");
}

// A routed table E12/001, E12/002, E12/003, and a routing file of both
// sections.
struct DistHost : RoutingHost {
  DistHost() { Table({"E12/001", "E12/002", "E12/003"}); }
  void Run(const std::string& section) {
    // A routing section stands first, so the walk has to pass its lines and its END before the
    // section under test opens.
    Host("ROUTING.BBS", "ROUTING INSTRUCTIONS\nx E12/009 y 999/999\nEND\nMESSAGE DISTRIBUTION\n" +
                            section + "END\n");
    MessDistCheck(*rs, env);
  }
  std::vector<int> Marks() const {
    std::vector<int> out;
    // Records start at index 1 and s1 is one past the last, so three echos make s1 4.
    for (int i = 1; i < rs->table.s1; ++i) out.push_back(rs->table.EchoData[i].ConMessDist);
    return out;
  }
};

TEST(MessDistCheck, MarksReportsDuplicatesAndUnroutedEchos) {
  DistHost h;
  // E12/001 and E77/001 each stand twice, giving one duplicate apiece. The comparison with the
  // table goes line by line, so E77/001 is reported twice there, and e12/003 matches its record
  // despite the lower case.
  h.Run("E12/001\ne12/003 more\nE12/001\nE77/001\nE77/001\n");
  EXPECT_EQ(h.Marks(), (std::vector<int>{1, 0, 1}));
  ASSERT_EQ(h.rs->e2, 2);
  EXPECT_STREQ(h.rs->MessDup[0], "E12/001");
  EXPECT_STREQ(h.rs->MessDup[1], "E77/001");
  ASSERT_EQ(h.rs->e3, 2);
  EXPECT_STREQ(h.rs->MessProb[0], "E77/001");
  EXPECT_STREQ(h.rs->MessProb[1], "E77/001");
  EXPECT_EQ(h.rs->table.s1, 4);  // no record for an unrouted echo
  EXPECT_EQ(h.env.console,
            "\r\nChecking Message Distribution Section in C:\\GT\\ROUTING.BBS..."
            "\r\nChecking for Message Distribution Duplication..."
            "\r\nDuplicate found. E12/001"
            "\r\nDuplicate found. E77/001"
            "\r\nComparing Message Distribution to Routing Instructions..."
            "\r\nERROR! E77/001 not in Routing Instructions of Routing.bbs"
            "\r\nERROR! E77/001 not in Routing Instructions of Routing.bbs");
}

TEST(MessDistCheck, EmptySectionAndMissingFile) {
  DistHost h;
  // Stale counts must be cleared even when the section is empty, or the error report would print
  // old entries.
  h.rs->e2 = 5;
  h.rs->e3 = 5;
  h.Run("");
  EXPECT_EQ(h.rs->e2, 0);
  EXPECT_EQ(h.rs->e3, 0);
  EXPECT_EQ(h.Marks(), (std::vector<int>{0, 0, 0}));

  RoutingHost missing;
  missing.Table({"E12/001"});
  MessDistCheck(*missing.rs, missing.env);
  // An unreadable file ends the check at once: no duplicate pass and no marks.
  EXPECT_EQ(missing.Said("\r\nERROR! Cannot read C:\\GT\\ROUTING.BBS ("), 1);
  EXPECT_EQ(missing.Said("Checking for Message Distribution Duplication"), 0);
  EXPECT_EQ(missing.rs->table.EchoData[1].ConMessDist, 0);
}

TEST(MessDistCheck, IncludeFileIsReadByBothWalks) {
  DistHost h;
  // Both sections include this file. In the distribution section its first line yields nothing, as
  // its first token is x, and only E12/003 is marked; in the routing section neither line counts.
  h.Host("SHARED.RTE", "x E12/002 y 222/222\nE12/003\n");
  h.Host("ROUTING.BBS",
         "ROUTING INSTRUCTIONS\n$shared.rte\nEND\nMESSAGE DISTRIBUTION\n$ shared.rte\nEND\n");
  MessDistCheck(*h.rs, h.env);
  EXPECT_EQ(h.Marks(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(h.rs->e3, 0);
}

TEST(MessDistCheck, OverCapacity) {
  // 300 lines of one routed echo: 44850 pairs, 300 stored, the overflow
  // said once; one line more is left out of the list, said once.
  DistHost h;
  std::string section;
  for (int n = 0; n < 301; ++n) section += "E12/001\n";
  h.Run(section);
  EXPECT_EQ(h.Said("\r\nERROR! The message distribution names more than 300 echos: E12/001 and "
                   "the echos after it are left out."),
            1);
  EXPECT_EQ(h.rs->e2, 300);
  EXPECT_EQ(h.Said("\r\nERROR! More than 300 message distribution duplicates: E12/001 and the "
                   "duplicates after it are not listed."),
            1);
  // Neither overflow disturbs the marks: E12/001 is still matched with its record.
  EXPECT_EQ(h.Marks(), (std::vector<int>{1, 0, 0}));

  // 300 unrouted echos fill MessProb exactly.
  DistHost u;
  section.clear();
  // E50/001 to E50/300 have no record in the table, so each gives one entry and the last must be
  // at index 299.
  for (int n = 1; n <= 300; ++n) {
    char line[16];
    std::snprintf(line, sizeof line, "E%02d/%03d\n", 50 + n / 1000, n % 1000);
    section += line;
  }
  u.Run(section);
  EXPECT_EQ(u.rs->e3, 300);
  EXPECT_STREQ(u.rs->MessProb[299], "E50/300");
}

}  // namespace
}  // namespace zep
