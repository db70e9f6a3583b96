/*
 * Checks the routing update on lists built in memory: duplicate entries are paired, and the echo
 * table gains, changes and loses records. List turns literal entries into a RoutList, and Route
 * runs the update steps on it in the order they depend on. Each RoutingHost carries a run state
 * (`rs`) and a console (`env`); the tests compare the count `s1`, whole records shown as text, and
 * the console output. Index 0 of the table is the stamp record, so s1 is one more than the number
 * of echos.
 */
#include "routing/rout_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "echotable/echo_table.h"
#include "routing/routing_host.h"

namespace zep {
namespace {

using testing::RoutingHost;
using testing::ShowRecord;

// Holds bare pointers: a string made at run time must outlive the List call that reads it, so the
// tests with generated IDs keep them in a vector of their own.
struct In {
  const char* id;
  const char* source;
  int sponsor = 0;
};

// Fills parallel arrays in which one index is one routing entry. Nothing here checks the room, so
// a caller must stay within what RoutList holds; the longest list in these tests has 300 entries.
std::unique_ptr<RoutList> List(const std::vector<In>& entries) {
  auto list = std::make_unique<RoutList>();
  for (const In& e : entries) {
    SetText(list->RoutInst[list->count], e.id);
    SetText(list->Source[list->count], e.source);
    list->Sponsor[list->count] = static_cast<int16_t>(e.sponsor);
    ++list->count;
  }
  return list;
}

// The routing steps of a run: update, SetFalse, DeleteOldEchos, sSort.
void Route(RoutingHost& h, const RoutList& list) {
  RoutInstDupCheck(*h.rs, h.env, list);
  RoutInstEchoUpdate(*h.rs, h.env, list);
  SetFalse(*h.rs, h.env);
  // Has to come after the update, which marks the echos of this list in RoutCheck: an echo still
  // at 0 counts as no longer routed.
  DeleteOldEchos(*h.rs, h.env);
  sSort(h.rs->table);
}

TEST(RoutInstDupCheck, NoDuplicatesWritesOnlyItsLine) {
  RoutingHost h;
  // A leftover count, to show that the check starts again from 0 instead of adding to it.
  h.rs->e1 = 7;
  RoutInstDupCheck(*h.rs, h.env, *List({{"E12/001", "123/456"}, {"E12/002", "123/456"}}));
  EXPECT_EQ(h.rs->e1, 0);
  EXPECT_EQ(h.env.console, "\r\nChecking for Duplication of Routing Instructions...");
}

TEST(RoutInstDupCheck, PairsInFileOrder) {
  struct Case {
    std::vector<In> list;
    std::vector<std::vector<std::string>> want;  // echo ID, Source1, Source2
  };
  // An entry is paired with each later one of the same ID, so entries 1, 3 and 4 of the second
  // case give 1-3, 1-4 and 3-4. The last case shows that letter case does not matter and that the
  // pair carries the ID as the earlier entry spells it.
  const Case cases[] = {
      {{{"E12/345", "123/456"}, {"E12/345", "123/456"}}, {{"E12/345", "123/456", "123/456"}}},
      {{{"E12/345", "111/111"},
        {"E99/001", "999/999"},
        {"E12/345", "222/222"},
        {"E12/345", "333/333"}},
       {{"E12/345", "111/111", "222/222"},
        {"E12/345", "111/111", "333/333"},
        {"E12/345", "222/222", "333/333"}}},
      {{{"E12/ABC", "111/111"}, {"E12/abc", "SPONSOR"}}, {{"E12/ABC", "111/111", "SPONSOR"}}},
  };
  for (const Case& c : cases) {
    RoutingHost h;
    RoutInstDupCheck(*h.rs, h.env, *List(c.list));
    std::string console = "\r\nChecking for Duplication of Routing Instructions...";
    // Ends the test on a wrong count, since the loop reads as many RoutDat slots as pairs are
    // wanted.
    ASSERT_EQ(h.rs->e1, static_cast<int>(c.want.size()));
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_STREQ(h.rs->RoutDat[k].EchoID, c.want[k][0].c_str());
      EXPECT_STREQ(h.rs->RoutDat[k].Source1, c.want[k][1].c_str());
      EXPECT_STREQ(h.rs->RoutDat[k].Source2, c.want[k][2].c_str());
      console += "\r\nDuplicate Found. " + c.want[k][0] + " has 2 sources: " + c.want[k][1] +
                 " and " + c.want[k][2];
    }
    EXPECT_EQ(h.env.console, console);
  }
}

TEST(RoutInstDupCheck, MoreThan300PairsAreNotStoredPastTheList) {
  // 25 entries of one echo make 300 pairs: they all fit.
  RoutingHost h;
  std::vector<In> in(25, In{"E12/345", "111/111"});
  RoutInstDupCheck(*h.rs, h.env, *List(in));
  EXPECT_EQ(h.rs->e1, 300);
  EXPECT_EQ(h.Said("routing duplicates"), 0);
  // 26 make 325: the last 25 are said on the console but not stored, and
  // the overflow is said once.
  RoutingHost h2;
  std::vector<In> in2(26, In{"E12/345", "111/111"});
  // The 26 * 25 / 2 = 325 pairs above and this one make the 326 lines counted below. It comes when
  // the list is already full, so it also shows that the error is not repeated for another echo.
  in2.push_back({"E12/999", "1"});
  in2.push_back({"E12/999", "2"});
  RoutInstDupCheck(*h2.rs, h2.env, *List(in2));
  EXPECT_EQ(h2.rs->e1, 300);
  EXPECT_EQ(h2.Said("\r\nDuplicate Found."), 326);
  EXPECT_EQ(h2.Said("\r\nERROR! More than 300 routing duplicates: E12/345 and the duplicates "
                    "after it are not listed."),
            1)
      << h2.env.console.substr(h2.env.console.size() - 300);
}

TEST(RoutingUpdate, NewTable) {
  RoutingHost h;
  // With initfile 1 a new record is named NOT IN ECHOLIST.BBS; in the tests that leave it alone
  // the name is NONE.
  h.rs->initfile = 1;
  h.rs->table.s1 = 1;
  Route(h, *List({{"E12/002", "SPONSOR", 1}, {"E12/001", "123/456"}}));
  ASSERT_EQ(h.rs->table.s1, 3);
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[0]), "0|00-00|0000|0|00:00|0|0|0 0 0 0 0");
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[1]),
            "0|E12/001|None|NOT IN ECHOLIST.BBS         |123/456|SYSOP            |None|0 0 0 0 1");
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[2]),
            "0|E12/002|None|NOT IN ECHOLIST.BBS         |SPONSOR|SYSOP            |None|0 0 0 1 1");
}

TEST(RoutingUpdate, LaterRunAddsSortsKeepsAndClearsMarks) {
  RoutingHost h;
  h.Table({"E12/001", "E12/002"});
  for (int i = 1; i < 3; ++i) {
    h.rs->table.EchoData[i].ConMessDist = 1;
    h.rs->table.EchoData[i].ConRec = 1;
    h.rs->table.EchoData[i].RecDup = 1;
  }
  // A copy, not a reference, so the comparison after the sort still has the record as it was
  // before.
  Data stamp = h.rs->table.EchoData[0];
  // e12/002 finds E12/002 in spite of its case, and the record keeps its own spelling. A found
  // record takes the new source but keeps its days, day text and name.
  Route(h, *List({{"E12/003", "333/333"}, {"E12/001", "111/111"}, {"e12/002", "222/222"}}));
  ASSERT_EQ(h.rs->table.s1, 4);
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[0]), ShowRecord(stamp));
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[1]), "1|E12/001|A1B2|SOME ECHO|111/111|||0 0 0 0 1");
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[2]), "2|E12/002|A1B2|SOME ECHO|222/222|||0 0 0 0 1");
  EXPECT_EQ(ShowRecord(h.rs->table.EchoData[3]),
            "0|E12/003|None|NONE                        |333/333|SYSOP            |None|0 0 0 0 1");
}

TEST(RoutingUpdate, NewRecordIsSortedBeforeTheNextLookup) {
  // E12/001 is added, then found again by the entry after E12/000 is added
  // in front of it: one record each, the later source kept.
  RoutingHost h;
  h.Table({});
  Route(h, *List({{"E12/001", "111/111"}, {"E12/000", "000/000"}, {"E12/001", "222/222", 1}}));
  EXPECT_EQ(h.Ids(), (std::vector<std::string>{"E12/000", "E12/001"}));
  EXPECT_STREQ(h.rs->table.EchoData[2].Source, "222/222");
  EXPECT_EQ(h.rs->table.EchoData[2].Sponsor, 0);  // the flag of the entry that made it
}

TEST(RoutingUpdate, EchoNoLongerRoutedIsDropped) {
  RoutingHost h;
  h.Table({"E12/001", "E12/002", "E12/003", "E12/004"});
  Route(h, *List({{"E12/004", "444/444"}, {"E12/001", "111/111"}}));
  EXPECT_EQ(h.Ids(), (std::vector<std::string>{"E12/001", "E12/004"}));
  // Table set NoDays to the index in the first table, so 1 and 4 show that the survivors kept
  // their own data when E12/004 moved up to index 2.
  EXPECT_EQ(h.rs->table.EchoData[1].NoDays, 1);
  EXPECT_EQ(h.rs->table.EchoData[2].NoDays, 4);
  EXPECT_EQ(h.Said("\r\nDeleting echos no longer carried..."), 1);

  RoutingHost none;
  none.Table({"E12/001", "E12/002"});
  // An empty list routes nothing, so both echos go and only the stamp is left.
  Route(none, *List({}));
  EXPECT_EQ(none.rs->table.s1, 1);
}

TEST(RoutingUpdate, SponsorFlagKeptWhenTheLineChanges) {
  RoutingHost h;
  h.Table({"E12/001", "E12/002"});
  h.rs->table.EchoData[1].Sponsor = 1;
  SetText(h.rs->table.EchoData[1].Source, "SPONSOR");
  Route(h, *List({{"E12/001", "123/456"}, {"E12/002", "SPONSOR", 1}}));
  EXPECT_STREQ(h.rs->table.EchoData[1].Source, "123/456");
  // The update leaves the flag of an existing record alone, in both directions: E12/001 keeps 1
  // though its source is no longer SPONSOR, and E12/002 keeps 0 though its new entry carries 1.
  EXPECT_EQ(h.rs->table.EchoData[1].Sponsor, 1);
  EXPECT_EQ(h.rs->table.EchoData[1].NoDays, 1);
  EXPECT_STREQ(h.rs->table.EchoData[2].Source, "SPONSOR");
  EXPECT_EQ(h.rs->table.EchoData[2].Sponsor, 0);
  EXPECT_EQ(h.rs->table.EchoData[2].NoDays, 2);
}

TEST(DeleteOldEchos, KeepEchosDropsNothing) {
  RoutingHost h;
  h.Table({"E12/001", "E12/002"});
  // No update ran, so both echos have RoutCheck 0 and would be dropped without this flag.
  h.rs->KeepEchos = 1;
  DeleteOldEchos(*h.rs, h.env);
  EXPECT_EQ(h.rs->table.s1, 3);
  EXPECT_EQ(h.env.console,
            "\r\nDeleting echos no longer carried..."
            "\r\nThe routing instructions were not read whole: no echo is dropped in this run.");
}

// Echo IDs E10/001 onward.
std::string Id(int n) {
  char id[16];
  // The zero padding makes text order the same as number order (E10/010 before E10/300), which the
  // front and back checks on the sorted table rely on.
  std::snprintf(id, sizeof id, "E%02d/%03d", 10 + n / 1000, n % 1000);
  return id;
}

TEST(RoutingUpdate, FullTableAddsNothingPastItAndStillDropsStaleEchos) {
  // 299 echos fill the table; 9 of them are no longer routed and 3 new
  // echos are: the new ones do not fit in this run, the stale ones go, and
  // the next run has room for the new ones.
  RoutingHost h;
  std::vector<std::string> ids;
  for (int n = 1; n <= 299; ++n) ids.push_back(Id(n));
  h.Table(ids);
  std::vector<std::string> routed;
  for (int n = 10; n <= 299; ++n) routed.push_back(Id(n));
  for (int n = 300; n <= 302; ++n) routed.push_back(Id(n));
  std::vector<In> in;
  for (const auto& id : routed) in.push_back({id.c_str(), "111/111"});
  auto list = List(in);
  Route(h, *list);
  EXPECT_EQ(h.Said("\r\nERROR! The echo table is full (299 echos): E10/300 and the new echos "
                   "after it are not added."),
            1);
  // A full table must not set KeepEchos, or the stale echos would stay and the new ones would find
  // no room in the next run either.
  EXPECT_EQ(h.rs->KeepEchos, 0);
  // 299 - 9 = 290 echos, and the stamp.
  ASSERT_EQ(h.rs->table.s1, 291);
  EXPECT_EQ(h.Ids().front(), Id(10));
  EXPECT_EQ(h.Ids().back(), Id(299));

  for (int i = 1; i < h.rs->table.s1; ++i)
    h.rs->table.EchoData[i].RoutCheck = 0;  // as the next load
  RoutingHost next;
  // The new host takes over the table but has a console of its own, so the Said below counts the
  // second run only. h.rs must not be used after this.
  next.rs = std::move(h.rs);
  Route(next, *list);
  EXPECT_EQ(next.Said("echo table is full"), 0);
  // The 290 echos kept, the 3 that did not fit before, and the stamp.
  EXPECT_EQ(next.rs->table.s1, 294);
  EXPECT_EQ(next.Ids().back(), Id(302));
}

TEST(RoutingUpdate, NewTableOf300RoutedEchosTakes299) {
  RoutingHost h;
  h.rs->initfile = 1;
  h.rs->table.s1 = 1;
  std::vector<std::string> ids;
  for (int n = 1; n <= 300; ++n) ids.push_back(Id(n));
  std::vector<In> in;
  for (const auto& id : ids) in.push_back({id.c_str(), "111/111"});
  Route(h, *List(in));
  // The stamp and 299 echos; the last entry, E10/300, is the one left out.
  EXPECT_EQ(h.rs->table.s1, 300);
  EXPECT_EQ(h.Said("E10/300 and the new echos after it are not added."), 1);
}

}  // namespace
}  // namespace zep
