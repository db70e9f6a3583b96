/*
 * Checks how a mail file's name becomes an echo ID and a receipt day, purely by character
 * position. ReadPacketName takes whole names; FormEchoID is given the five ID characters singly
 * and must fill all 8 bytes of its buffer.
 */
#include "inputs/packet_name.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zep {
namespace {

// In E1130345.A12 the four characters after the first are the day, the next three end the ID and
// the last two begin it. Eleven characters are too few; those past the twelfth are ignored.
TEST(PacketName, EchoIdAndReceiptDayByPosition) {
  struct Case {
    const char* name;
    bool ok;
    const char* key;
    const char* day;
  } cases[] = {
      {"E1130345.A12", true, "E12/345", "1130"},
      {"Q0101002.B07", true, "E07/002", "0101"},  // always a capital E
      {"F1202777.A99", true, "E99/777", "1202"},
      {"f1202777.a9x", true, "E9x/777", "1202"},  // characters as they stand
      {"E1130345.A12.LONGER", true, "E12/345", "1130"},
      {"E1130345.A1", false, "", ""},
      {"F12.TXT", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    // The junk shows that a refused name leaves both texts empty.
    char key[8] = "junk";
    char day[5] = "junk";
    EXPECT_EQ(ReadPacketName(c.name, key, day), c.ok) << c.name;
    EXPECT_STREQ(key, c.key) << c.name;
    EXPECT_STREQ(day, c.day) << c.name;
  }
}

TEST(PacketName, EchoIdFormEndsAtAZero) {
  char id[8];
  FormEchoID(id, '1', '2', '3', '4', '6');
  EXPECT_STREQ(id, "E12/346");
  FormEchoID(id, '1', '2', '\0', 'x', 'y');
  EXPECT_STREQ(id, "E12/");
  FormEchoID(id, '\0', '2', '3', '4', '5');
  EXPECT_STREQ(id, "E");
  // Written whole: the bytes after the text's end are zero (the table's
  // search memo keys its 8 bytes as they stand), and any other byte stays.
  const struct {
    char c[5];
    char want[8];
  } kCases[] = {
      {{'1', '2', '3', '4', '6'}, {'E', '1', '2', '/', '3', '4', '6', 0}},
      {{'1', '2', '3', '4', '\0'}, {'E', '1', '2', '/', '3', '4', 0, 0}},
      {{'1', '\0', '3', '4', '5'}, {'E', '1', 0, 0, 0, 0, 0, 0}},
      {{'\xff', '\x01', '\x80', '\x7f', '\x1a'},
       {'E', '\xff', '\x01', '/', '\x80', '\x7f', '\x1a', 0}},
      {{'\x01', '\xff', '\0', '\xff', '\x01'}, {'E', '\x01', '\xff', '/', 0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    // Filling with x first exposes a byte left unwritten after the text's end, which a string
    // comparison would miss.
    std::memset(id, 'x', sizeof id);
    FormEchoID(id, c.c[0], c.c[1], c.c[2], c.c[3], c.c[4]);
    EXPECT_EQ(std::memcmp(id, c.want, sizeof id), 0) << c.want;
  }
}

}  // namespace
}  // namespace zep
