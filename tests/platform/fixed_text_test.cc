#include "platform/fixed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace zep {
namespace {

TEST(MoveBytes, EveryLengthAndOverlapMovesAsMemmoveAndTouchesNothingElse) {
  // Each of the length classes (0 to 3, 4 to 7, 8 to 16, longer), with the
  // source before, at and after the destination in the same buffer.
  for (std::size_t n = 0; n <= 40; ++n) {
    for (int shift = -9; shift <= 9; ++shift) {
      char got[64], want[64];
      for (int i = 0; i < 64; ++i) got[i] = want[i] = static_cast<char>('A' + i % 50);
      const std::size_t dst = 12, src = static_cast<std::size_t>(12 + shift);
      MoveBytes(got + dst, got + src, n);
      std::memmove(want + dst, want + src, n);
      ASSERT_EQ(std::string(got, 64), std::string(want, 64)) << "n " << n << " shift " << shift;
    }
  }
}

TEST(SetText, AViewIsCopiedWholeOrCutAtTheWidth) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  SetText(field, std::string_view("E12/345 extra", 7));
  EXPECT_EQ(std::string(field, 8), std::string("E12/345\0", 8));
  SetText(field, std::string_view("123456789"));
  EXPECT_STREQ(field, "1234567");
  SetText(field, std::string_view("ab\0cd", 5));  // a zero byte is copied as it stands
  EXPECT_EQ(std::string(field, 6), std::string("ab\0cd\0", 6));
  SetText(field, std::string_view());
  EXPECT_STREQ(field, "");
}

}  // namespace
}  // namespace zep
