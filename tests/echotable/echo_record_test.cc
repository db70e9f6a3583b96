/*
 * Checks that a record encodes to fixed byte offsets, low byte first, and decodes to the same
 * values.
 */
#include "echotable/echo_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zep {
namespace {

TEST(EchoRecord, IntegersLittleEndianAtTheirOffsets) {
  Data d{};
  d.NoDays = 0x0102;
  std::strcpy(d.EchoID, "E12/345");
  d.ConMessDist = 1;
  // A negative value shows the sign surviving: -2 is 0xFFFE, stored as FE, FF.
  d.RoutCheck = -2;
  unsigned char bytes[kRecordSize];
  EncodeRecord(d, bytes);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(std::memcmp(bytes + 2, "E12/345", 8), 0);
  EXPECT_EQ(bytes[81], 1);
  EXPECT_EQ(bytes[82], 0);
  EXPECT_EQ(bytes[89], 0xFE);
  EXPECT_EQ(bytes[90], 0xFF);
  Data back = DecodeRecord(bytes);
  EXPECT_EQ(int{back.NoDays}, 0x0102);
  EXPECT_EQ(int{back.RoutCheck}, -2);
  EXPECT_STREQ(back.EchoID, "E12/345");
}

}  // namespace
}  // namespace zep
