/*
 * Checks the echo table in memory: its sort, its binary search, the memo in front of that search,
 * adding and dropping records, and the stamp in record 0. The search relies on the order that
 * sSort and Add keep, and the stamp stays in place while the echos from record 1 on move. Small
 * cases give exact positions, while random tables with fixed seeds are compared with a plain
 * reference: a simple sort for sSort, and bSearch for the memo.
 */
#include "echotable/echo_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"

namespace zep {
namespace {

using testing::AppendEcho;
using testing::EchoIds;
using testing::NewTable;

// A table of the stamp and the echos `ids` in this order, each echo's NoDays
// its index.
void Fill(EchoTable& table, std::vector<const char*> ids) {
  table.NewStamp();
  // Only the stamp is in use at this point; each append then takes the next free record without
  // sorting, so a test can start from any order.
  table.s1 = 1;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    AppendEcho(table, {.id = ids[i], .no_days = static_cast<int>(i + 1)});
  }
}

TEST(Sort, SmallTablesAndOrderedTablesAreLeftAlone) {
  // With s1 up to 2 there is at most one echo in use, so there is no pair to compare.
  for (int16_t s1 : {0, 1, 2}) {
    auto t = NewTable();
    Fill(*t, {"E99/999"});
    t->s1 = s1;
    sSort(*t);
    EXPECT_STREQ(t->EchoData[1].EchoID, "E99/999");
  }
  auto t = NewTable();
  Fill(*t, {"E01/001", "E01/002", "E02/001"});
  sSort(*t);
  // NoDays was set to the index, so this shows that the records stayed where they were, not only
  // that the IDs are in order.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(int{t->EchoData[i].NoDays}, i);
}

TEST(Sort, DroppedRecordGoesLastNewLowestGoesFirst) {
  auto t = NewTable();
  Fill(*t, {"E12/001", "E12/002", "E12/003", "E12/004"});
  // Lower-case z sorts behind the E of the echo IDs, so a record renamed this way ends up last and
  // the others close up in order.
  SetText(t->EchoData[3].EchoID, "zzzzzzz");
  sSort(*t);
  EXPECT_STREQ(t->EchoData[4].EchoID, "zzzzzzz");
  EXPECT_STREQ(t->EchoData[1].EchoID, "E12/001");
  EXPECT_STREQ(t->EchoData[2].EchoID, "E12/002");
  EXPECT_STREQ(t->EchoData[3].EchoID, "E12/004");

  auto t2 = NewTable();
  Fill(*t2, {"E12/001", "E12/002", "E01/001"});
  sSort(*t2);
  EXPECT_STREQ(t2->EchoData[1].EchoID, "E01/001");
  EXPECT_STREQ(t2->EchoData[0].EchoID, "00-00");
}

TEST(Sort, RandomTablesEndInOrderTouchingOnlyTheirRange) {
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    auto t = NewTable();
    int n = static_cast<int>(rng() % 300);
    // All records are filled, also those beyond the n in use, so a sort that reaches past its
    // range changes something that can be seen.
    for (int i = 0; i < kMaxRecords; ++i) {
      std::snprintf(t->EchoData[i].EchoID, 8, "E%02u/%03u", static_cast<unsigned>(rng() % 5),
                    static_cast<unsigned>(rng() % 1000));
      if (rng() % 3 == 0) t->EchoData[i].EchoID[1] = 'a';
      t->EchoData[i].NoDays = static_cast<int16_t>(i);
    }
    SetText(t->EchoData[0].EchoID, "11-30");
    t->s1 = static_cast<int16_t>(n);
    auto before = NewTable();
    *before = *t;
    sSort(*t);
    EXPECT_EQ(std::memcmp(&t->EchoData[0], &before->EchoData[0], sizeof(Data)), 0);
    // The lower bound is 1 for an empty table too, since record 0 was compared above.
    for (int i = std::max(n, 1); i < kMaxRecords; ++i)
      ASSERT_EQ(std::memcmp(&t->EchoData[i], &before->EchoData[i], sizeof(Data)), 0);
    for (int i = 1; i + 1 < n; ++i)
      ASSERT_LE(KeyCompare(t->EchoData[i].EchoID, t->EchoData[i + 1].EchoID), 0);
    // Every key present is found; an absent one is not.
    for (int i = 1; i < n; ++i) {
      int pos = -1, found = 0;
      bSearch(*t, before->EchoData[i].EchoID, &pos, &found);
      ASSERT_EQ(found, 1);
      // IDs may occur twice, so the record found is compared by its key and not by its position.
      ASSERT_EQ(KeyCompare(t->EchoData[pos].EchoID, before->EchoData[i].EchoID), 0);
    }
    int pos = -1, found = 1;
    // The generated IDs have 0 or a as their second character, so this one cannot occur by chance.
    bSearch(*t, "E99/999", &pos, &found);
    EXPECT_EQ(found, 0);
  }
}

// The table's sort as the one comparison gives it, record by record:
// where records land among IDs that differ only in case, that are a prefix
// of one another, or that fill their 8 bytes (compared on into the field
// after them, EchoDay), the same swaps as KeyCompare's.
TEST(Sort, RecordsLandWhereTheTextComparisonPutsThem) {
  // A reference in its simplest form: passes at each offset until none swaps, then half the
  // offset. For 10 records the offsets are 5, 2 and 1, and the first pass compares 1 with 6 up to
  // 4 with 9. Index 0 is never touched. Such a sort does not keep equal keys in their old order,
  // so sSort has to make the same swaps to end with the same records.
  const auto shell_sort = [](EchoTable& table) {
    const int count = table.InUse();
    for (int offset = count / 2; offset > 0; offset /= 2) {
      for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 1; i < count - offset; ++i) {
          if (KeyCompare(table.EchoData[i].EchoID, table.EchoData[i + offset].EchoID) > 0) {
            std::swap(table.EchoData[i], table.EchoData[i + offset]);
            swapped = true;
          }
        }
      }
    }
  };
  // The bytes \xff and \x01 check that characters compare with the same signedness in both sorts.
  const char* const kIds[] = {"E12/001",  "e12/001",  "E12/00",   "E12/0",    "E1", "E12/0010",
                              "E12/0011", "e12/0010", "E12/\xff", "E12/\x01", ""};
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    auto t = NewTable();
    t->NewStamp();
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 1; i <= n; ++i) {
      Data& rec = t->EchoData[i];
      // Every other round distinct IDs (at most 7 characters), the order
      // of their keys alone.
      char distinct[8];
      // The number n - i differs for each record, so no two IDs are alike; it also falls as i
      // rises, which gives the sort much to move.
      FormatText(distinct, "%c%02d/%03d", "Ee"[rng() % 2], n - i, i * 7 % 13);
      const char* id = round % 2 == 0 ? distinct : kIds[rng() % std::size(kIds)];
      std::memset(rec.EchoID, 0, sizeof rec.EchoID);
      // An ID of 8 characters fills the field without a terminator, so its comparison runs on into
      // EchoDay. The single letter set there can decide between two equal IDs, and its terminator
      // ends the text.
      std::memcpy(rec.EchoID, id, std::min(std::strlen(id), sizeof rec.EchoID));
      std::snprintf(rec.EchoDay, sizeof rec.EchoDay, "%c", static_cast<char>('A' + rng() % 3));
      // The index marks each record, so the comparison of whole records below tells even those
      // with equal keys apart.
      rec.NoDays = static_cast<int16_t>(i);
    }
    t->s1 = static_cast<int16_t>(n + 1);
    auto want = NewTable();
    *want = *t;
    shell_sort(*want);
    sSort(*t);
    for (int i = 0; i <= n; ++i) {
      ASSERT_EQ(std::memcmp(&t->EchoData[i], &want->EchoData[i], sizeof(Data)), 0)
          << "round " << round << ", record " << i;
    }
  }
}

TEST(Search, EdgeCases) {
  auto t = NewTable();
  Fill(*t, {"E12/001", "e12/abc"});
  int pos = 77, found = 1;
  t->s1 = 0;
  // An empty table sets found to 0 but leaves the position as the caller had it.
  bSearch(*t, "E12/001", &pos, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 77);
  t->s1 = 1;
  // With the stamp alone, record 0 is probed and does not match, and its position is reported.
  bSearch(*t, "E12/001", &pos, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 0);
  t->s1 = 3;
  // Case does not count in the search: the upper-case key finds the lower-case ID, and the reverse
  // holds below.
  bSearch(*t, "E12/ABC", &pos, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 2);
  bSearch(*t, "e12/001", &pos, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 1);
}

TEST(Search, IdsThatDifferOnlyInCaseBothStayAndTheFirstProbedIsReported) {
  auto t = NewTable();
  Fill(*t, {"e12/abc", "E01/001", "E12/ABC", "E99/001"});
  sSort(*t);
  ASSERT_EQ(t->s1, 5);
  EXPECT_STREQ(t->EchoData[1].EchoID, "E01/001");
  EXPECT_EQ(KeyCompare(t->EchoData[2].EchoID, "E12/ABC"), 0);
  EXPECT_EQ(KeyCompare(t->EchoData[3].EchoID, "E12/ABC"), 0);
  // The two compare as equal keys but keep their own spelling, so neither has replaced the other.
  EXPECT_STRNE(t->EchoData[2].EchoID, t->EchoData[3].EchoID);
  EXPECT_STREQ(t->EchoData[4].EchoID, "E99/001");
  // Records 0 to 4: the first probe is (0 + 4) / 2 = 2.
  int pos = -1, found = 0;
  bSearch(*t, "E12/Abc", &pos, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 2);
}

TEST(Search, TheMemoGivesTheAnswersOfBSearchWhileTheStampMoves) {
  // Random tables (IDs in any case, some twice) and keys present, absent,
  // below and above every ID, in other cases: the memo's answer is
  // bSearch's, asked once or again, while record 0 takes dates, an empty
  // text, or texts that sort above the echo IDs (which bSearch then finds).
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    auto t = NewTable();
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 1; i < n; ++i) {
      // Stored IDs run from group 00 to 02 and number 000 to 019, while the keys below reach 03
      // and 021, so a part of them is sure to be absent.
      char id[8];
      std::snprintf(id, sizeof id, "%c%02u/%03u", rng() % 4 == 0 ? 'e' : 'E',
                    static_cast<unsigned>(rng() % 3), static_cast<unsigned>(rng() % 20));
      AppendEcho(*t, {.id = id});
    }
    sSort(*t);
    SearchMemo memo(*t);
    const char* stamps[] = {"11-30", "", "12-01", "E01/005", "zzzzzzz", "E"};
    for (int step = 0; step < 40; ++step) {
      // The stamp is changed after the memo was made and between its answers, so an answer that
      // depends on record 0 must not be reused blindly.
      SetText(t->EchoData[0].EchoID, stamps[rng() % std::size(stamps)]);
      char key[8];
      std::snprintf(key, sizeof key, "%c%02u/%03u", rng() % 3 == 0 ? 'e' : 'E',
                    static_cast<unsigned>(rng() % 4), static_cast<unsigned>(rng() % 22));
      if (rng() % 8 == 0) std::snprintf(key, sizeof key, "%s", rng() % 2 ? "A" : "zz");
      // Both pairs start from the same value, which is no possible answer, so an output that only
      // one of the two searches sets shows up as a difference.
      int want_pos = -7, want_found = -7, got_pos = -7, got_found = -7;
      bSearch(*t, key, &want_pos, &want_found);
      memo.bSearch(key, &got_pos, &got_found);
      ASSERT_EQ(got_found, want_found) << key << " stamp " << t->EchoData[0].EchoID;
      ASSERT_EQ(got_pos, want_pos) << key << " stamp " << t->EchoData[0].EchoID;
    }
    // A record added: the memo forgets what it knew.
    SetText(t->EchoData[0].EchoID, "12-01");
    int pos = 0, found = 0;
    // Asked before the record is added, so the memo already holds an answer for this very key,
    // which the addition makes out of date.
    memo.bSearch("E01/010", &pos, &found);
    if (t->Add(testing::EchoRecord({.id = "E01/010"}))) {
      int want_pos = 0, want_found = 0, got_pos = 0, got_found = 0;
      bSearch(*t, "E01/010", &want_pos, &want_found);
      memo.bSearch("E01/010", &got_pos, &got_found);
      EXPECT_EQ(got_found, 1);
      EXPECT_EQ(got_pos, want_pos);
    }
  }
}

TEST(Table, AddPutsTheRecordInItsPlaceUntilTheTableIsFull) {
  auto t = NewTable();
  Fill(*t, {"E12/001", "E12/003"});
  ASSERT_TRUE(t->Add(testing::EchoRecord({.id = "E12/002", .no_days = 9})));
  EXPECT_EQ(EchoIds(*t), (std::vector<std::string>{"E12/001", "E12/002", "E12/003"}));
  EXPECT_EQ(int{t->EchoData[2].NoDays}, 9);  // the whole record came

  while (!t->Full()) ASSERT_TRUE(t->Add(testing::EchoRecord({.id = "E99/999"})));
  EXPECT_EQ(t->s1, kMaxRecords);
  const auto before = NewTable();
  *before = *t;
  // This ID would sort first and so move every echo. The comparison of the whole table shows that
  // a refused record changes nothing.
  EXPECT_FALSE(t->Add(testing::EchoRecord({.id = "E00/000"})));
  EXPECT_EQ(std::memcmp(t.get(), before.get(), sizeof(EchoTable)), 0);
}

TEST(Table, DropKeepsTheOthersInOrderWithTheirFields) {
  auto t = NewTable();
  Fill(*t, {"E12/001", "E12/002", "E12/003", "E12/004"});
  t->Drop(2);
  EXPECT_EQ(t->s1, 4);
  EXPECT_EQ(EchoIds(*t), (std::vector<std::string>{"E12/001", "E12/003", "E12/004"}));
  // The record behind the dropped one moved down with its fields: E12/003 still has its NoDays of
  // 3.
  EXPECT_EQ(int{t->EchoData[2].NoDays}, 3);
  // Each drop moves the next echo into record 1, so the same index empties the table down to its
  // stamp.
  t->Drop(1);
  t->Drop(1);
  t->Drop(1);
  EXPECT_EQ(t->s1, 1);
  EXPECT_TRUE(EchoIds(*t).empty());
}

TEST(Table, TheStampByItsFields) {
  auto t = NewTable();
  EXPECT_TRUE(t->FreshStamp());
  EXPECT_STREQ(t->StampDate(), "00-00");
  EXPECT_STREQ(t->StampTime(), "00:00");
  EXPECT_STREQ(t->StampYear(), "0000");
  EXPECT_STREQ(t->EchoData[0].EchoName, "0");
  t->SetStampDate("12-01");
  t->SetStampTime("02:00");
  t->SetStampYear("1994");
  EXPECT_FALSE(t->FreshStamp());
  // The stamp's fields are the record's own, where ZEP.DAT keeps them.
  EXPECT_STREQ(t->EchoData[0].EchoID, "12-01");
  EXPECT_STREQ(t->EchoData[0].Source, "02:00");
  EXPECT_STREQ(t->EchoData[0].EchoDay, "1994");
  // The field has 8 bytes, which leaves seven characters of the text and the terminator.
  t->SetStampDate("12-01-1994");  // cut at the field's width
  EXPECT_STREQ(t->StampDate(), "12-01-1");
}

}  // namespace
}  // namespace zep
