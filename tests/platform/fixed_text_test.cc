#include "platform/fixed_text.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // Every length into fields narrower and wider than a word, with and
  // without a first character: the text, its terminator, and nothing
  // written past the first word or past the text's end, whichever is later.
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
  const auto check = [&](auto& field, bool with_first, std::size_t n) {
    constexpr std::size_t width = sizeof field;
    std::memset(field, '#', width);
    const std::string_view text(source.data(), n);
    std::string want = with_first ? "*" + std::string(text) : std::string(text);
    if (want.size() > width - 1) want.resize(width - 1);
    if (with_first) {
      SetText(field, '*', text);
    } else {
      SetText(field, text);
    }
    const std::string got(field, width);
    ASSERT_EQ(got.substr(0, want.size() + 1), want + '\0') << width << " " << n;
    const std::size_t untouched = std::max(want.size() + 1, width >= 8 ? std::size_t{8} : 0);
    for (std::size_t i = untouched; i < width; ++i) ASSERT_EQ(field[i], '#') << width << " " << n;
  };
  for (std::size_t n = 0; n <= 30; ++n) {
    for (bool with_first : {false, true}) {
      char narrow[6], word[8], wide[20];
      check(narrow, with_first, n);
      check(word, with_first, n);
      check(wide, with_first, n);
    }
  }
  char field[8];
  SetText(field, std::string_view("ab\0cd", 5));  // a zero byte is copied as it stands
  EXPECT_EQ(std::string(field, 6), std::string("ab\0cd\0", 6));
}

}  // namespace
}  // namespace zep
