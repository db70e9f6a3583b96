#include "echotable/echo_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep {
namespace {

// The table is large: each test keeps it on the heap.
std::unique_ptr<EchoTable> FreshState() { return std::make_unique<EchoTable>(); }

// A table of the stamp and the echos `ids` in this order, each echo's NoDays
// its index.
void Fill(EchoTable& table, std::vector<const char*> ids) {
  table.SetStampDate("00-00");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SetText(table.EchoData[i + 1].EchoID, ids[i]);
    table.EchoData[i + 1].NoDays = static_cast<int16_t>(i + 1);
  }
  table.s1 = static_cast<int16_t>(ids.size() + 1);
}

TEST(Sort, SmallTablesAndOrderedTablesAreLeftAlone) {
  for (int16_t s1 : {0, 1, 2}) {
    auto rs = FreshState();
    Fill(*rs, {"E99/999"});
    rs->s1 = s1;
    sSort(*rs);
    EXPECT_STREQ(rs->EchoData[1].EchoID, "E99/999");
  }
  auto rs = FreshState();
  Fill(*rs, {"E01/001", "E01/002", "E02/001"});
  sSort(*rs);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(int{rs->EchoData[i].NoDays}, i);
}

TEST(Sort, DroppedRecordGoesLastNewLowestGoesFirst) {
  auto rs = FreshState();
  Fill(*rs, {"E12/001", "E12/002", "E12/003", "E12/004"});
  SetText(rs->EchoData[3].EchoID, "zzzzzzz");
  sSort(*rs);
  EXPECT_STREQ(rs->EchoData[4].EchoID, "zzzzzzz");
  EXPECT_STREQ(rs->EchoData[1].EchoID, "E12/001");
  EXPECT_STREQ(rs->EchoData[2].EchoID, "E12/002");
  EXPECT_STREQ(rs->EchoData[3].EchoID, "E12/004");

  auto rs2 = FreshState();
  Fill(*rs2, {"E12/001", "E12/002", "E01/001"});
  sSort(*rs2);
  EXPECT_STREQ(rs2->EchoData[1].EchoID, "E01/001");
  EXPECT_STREQ(rs2->EchoData[0].EchoID, "00-00");
}

TEST(Sort, RandomTablesEndInOrderTouchingOnlyTheirRange) {
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    auto rs = FreshState();
    int n = static_cast<int>(rng() % 300);
    for (int i = 0; i < kMaxRecords; ++i) {
      std::snprintf(rs->EchoData[i].EchoID, 8, "E%02u/%03u", static_cast<unsigned>(rng() % 5),
                    static_cast<unsigned>(rng() % 1000));
      if (rng() % 3 == 0) rs->EchoData[i].EchoID[1] = 'a';
      rs->EchoData[i].NoDays = static_cast<int16_t>(i);
    }
    SetText(rs->EchoData[0].EchoID, "11-30");
    rs->s1 = static_cast<int16_t>(n);
    auto before = FreshState();
    *before = *rs;
    sSort(*rs);
    EXPECT_EQ(std::memcmp(&rs->EchoData[0], &before->EchoData[0], sizeof(Data)), 0);
    for (int i = std::max(n, 1); i < kMaxRecords; ++i)
      ASSERT_EQ(std::memcmp(&rs->EchoData[i], &before->EchoData[i], sizeof(Data)), 0);
    for (int i = 1; i + 1 < n; ++i)
      ASSERT_LE(KeyCompare(rs->EchoData[i].EchoID, rs->EchoData[i + 1].EchoID), 0);
    // Every key present is found; an absent one is not.
    for (int i = 1; i < n; ++i) {
      int pos = -1, found = 0;
      bSearch(*rs, before->EchoData[i].EchoID, &pos, &found);
      ASSERT_EQ(found, 1);
      ASSERT_EQ(KeyCompare(rs->EchoData[pos].EchoID, before->EchoData[i].EchoID), 0);
    }
    int pos = -1, found = 1;
    bSearch(*rs, "E99/999", &pos, &found);
    EXPECT_EQ(found, 0);
  }
}

TEST(Search, EdgeCases) {
  auto rs = FreshState();
  Fill(*rs, {"E12/001", "e12/abc"});
  int pos = 77, found = 1;
  rs->s1 = 0;
  bSearch(*rs, "E12/001", &pos, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 77);
  rs->s1 = 1;
  bSearch(*rs, "E12/001", &pos, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 0);
  rs->s1 = 3;
  bSearch(*rs, "E12/ABC", &pos, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 2);
  bSearch(*rs, "e12/001", &pos, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 1);
}

TEST(Search, IdsThatDifferOnlyInCaseBothStayAndTheFirstProbedIsReported) {
  auto rs = FreshState();
  Fill(*rs, {"e12/abc", "E01/001", "E12/ABC", "E99/001"});
  sSort(*rs);
  ASSERT_EQ(rs->s1, 5);
  EXPECT_STREQ(rs->EchoData[1].EchoID, "E01/001");
  EXPECT_EQ(KeyCompare(rs->EchoData[2].EchoID, "E12/ABC"), 0);
  EXPECT_EQ(KeyCompare(rs->EchoData[3].EchoID, "E12/ABC"), 0);
  EXPECT_STRNE(rs->EchoData[2].EchoID, rs->EchoData[3].EchoID);
  EXPECT_STREQ(rs->EchoData[4].EchoID, "E99/001");
  // Records 0 to 4: the first probe is (0 + 4) / 2 = 2.
  int pos = -1, found = 0;
  bSearch(*rs, "E12/Abc", &pos, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 2);
}

}  // namespace
}  // namespace zep
