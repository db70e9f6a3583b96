#include "platform/ascii_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zep {
namespace {

TEST(KeyCompare, Rules) {
  EXPECT_EQ(KeyCompare("e12/abc", "E12/ABC"), 0);
  EXPECT_LT(KeyCompare("E12/34", "E12/345"), 0);
  EXPECT_GT(KeyCompare("zzzzzzz", "EZZ/999"), 0);
  EXPECT_LT(KeyCompare(" ", "0"), 0);
  EXPECT_LT(KeyCompare("9", "A"), 0);
  EXPECT_GT(KeyCompare("E12/[00", "E12/Z00"), 0);  // [ sorts after letters
  EXPECT_GT(KeyCompare("\xE9", "z"), 0);           // bytes are unsigned
  EXPECT_NE(KeyCompare("\xE9", "\xC9"), 0);        // and only a to z fold
  EXPECT_EQ(KeyCompare("", ""), 0);
}

TEST(KeyCompare, AsWholeNumbersForTextsOfSevenCharactersOrFewer) {
  // KeyOrder and FieldKeyOrder order texts as KeyCompare does whenever one
  // of the two has at most 7 characters, and are equal exactly when it
  // gives 0; FieldKeyOrder reads the first 8 bytes of a field, whatever
  // lies after the text's end, WordKeyOrder a word with zeros after it.
  std::mt19937 rng(7);
  const std::string chars = "aAzZeE09/-:[`{\xe9\xc9\x01 ";
  const auto text = [&](std::size_t max) {
    std::string t(rng() % (max + 1), ' ');
    for (char& c : t) c = chars[rng() % chars.size()];
    return t;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string a = text(7);
    const std::string b = text(round % 2 == 0 ? 7 : 12);
    const int want = KeyCompare(a.c_str(), b.c_str());
    const std::uint64_t x = KeyOrder(a.c_str());
    const std::uint64_t y = KeyOrder(b.c_str());
    ASSERT_EQ(x < y, want < 0) << a << " " << b;
    ASSERT_EQ(x == y, want == 0) << a << " " << b;
    char field[8];
    std::memset(field, static_cast<int>(rng()), sizeof field);
    std::memcpy(field, a.c_str(), a.size() + 1);
    ASSERT_EQ(FieldKeyOrder(field), x) << a;
    char wide[80];  // a wider field, its text perhaps longer than 8
    std::memset(wide, static_cast<int>(rng()), sizeof wide);
    std::memcpy(wide, b.c_str(), b.size() + 1);
    ASSERT_EQ(FieldKeyOrder(wide), y) << b;
    // WordKeyOrder of the first word of a field that SetText has set.
    if constexpr (std::endian::native == std::endian::little) {
      char set[80];
      std::memset(set, static_cast<int>(rng()), sizeof set);
      SetText(set, std::string_view(b));
      std::uint64_t word;
      std::memcpy(&word, set, sizeof word);
      ASSERT_EQ(WordKeyOrder(word), y) << b;
    }
  }
}

TEST(StartsWithNoCase, PrefixesOfAnyCase) {
  EXPECT_TRUE(StartsWithNoCase("bb=C:\\BULL", "BB="));
  EXPECT_TRUE(StartsWithNoCase("/r:file", "/R:"));
  EXPECT_TRUE(StartsWithNoCase("Retired", "RET"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
  EXPECT_FALSE(StartsWithNoCase("BB", "BB="));  // the text ends first
  EXPECT_FALSE(StartsWithNoCase(" BB=", "BB="));
  EXPECT_FALSE(StartsWithNoCase("DOWN", "DWN"));
}

TEST(Tokens, RunsBetweenWhiteSpace) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"ROUTING INSTRUCTIONS\n", {"ROUTING", "INSTRUCTIONS"}},
      {"\tx  E12/001\vy\f123/456\r\n", {"x", "E12/001", "y", "123/456"}},
      {"a\x01"
       "b c",
       {"a\x01"
        "b",
        "c"}},  // a control byte that is no white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> got;
    const char* p = c.line;
    for (std::string_view t = NextToken(&p); !t.empty(); t = NextToken(&p)) got.emplace_back(t);
    EXPECT_EQ(got, c.tokens);
    for (std::size_t n = 0; n < c.tokens.size(); ++n)
      EXPECT_EQ(Token(c.line, static_cast<int>(n) + 1), c.tokens[n]);
    EXPECT_EQ(Token(c.line, static_cast<int>(c.tokens.size()) + 1), "");
  }
}

// The tokens of a piece that may be read past its end, found a word at a
// time, are those NextToken finds a byte at a time in the same text: at
// every offset from an 8-byte boundary, with every kind of byte a token may
// end at or hold, and with the bytes after `end` (the slack) no white space,
// so that a scan that looked past `end` would lengthen the last token.
TEST(NextToken, AWordAtATimeWithinAnEndGivesTheSameTokens) {
  const std::string texts[] = {
      "",
      " ",
      "a",
      " 1-01  1:24 E0101001.A36  53726 bytes",
      "12-01\t\t01:00\tPACK:\r\n",
      "0123456789abcdefghij klmnopqrstuvwxyz0123456789",
      "\t\v\f\r\n x",
      "a\x01"
      "b\x1f"
      "c d\x7f\x80\xff e",
      std::string("ab\0cd ef", 8),  // a zero byte ends the text
      std::string("\0 x", 3),
      "        12345678        ",  // white and token runs of exactly a word
      "1234567 12345678 123456789 ",
      std::string(70, 'W') + " " + std::string(9, 'V'),
  };
  for (const std::string& text : texts) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      // The text, ending at `end` with no zero byte of its own, then slack.
      std::string buf = std::string(shift, '-') + text + std::string(8, 'S');
      const char* begin = buf.data() + shift;
      const char* end = begin + text.size();
      const std::string plain(text.c_str());  // as NextToken(&p) sees it: up to the first zero
      SCOPED_TRACE(testing::Message() << "shift " << shift << ": " << testing::PrintToString(text));
      std::vector<std::string> want, got;
      const char* p = plain.c_str();
      for (std::string_view t = NextToken(&p); !t.empty(); t = NextToken(&p)) want.emplace_back(t);
      const char* q = begin;
      for (std::string_view t = NextToken(&q, end); !t.empty(); t = NextToken(&q, end)) {
        ASSERT_LE(t.data() + t.size(), end);
        got.emplace_back(t);
      }
      EXPECT_EQ(got, want);
      EXPECT_LE(q, end);
    }
  }
}

TEST(Strip, DropsTheFirstCharactersAndTurnsTheRestUpper) {
  struct Case {
    int num;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {3, "/R:file", "FILE"}, {3, "/r:", ""},          {1, "$ routes.bbs", " ROUTES.BBS"},
      {5, "abc", ""},         {0, "a\xe9z", "A\xe9Z"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    Strip(c.num, text.data());
    EXPECT_STREQ(text.c_str(), c.want) << c.text;
  }
}

TEST(Directories, EndInABackslashAndHostDirectoriesAreUpperCase) {
  char dir[8];
  SetText(dir, "");
  EndWithBackslash(dir);
  EXPECT_STREQ(dir, "\\");
  SetText(dir, "C:\\GT\\");
  EndWithBackslash(dir);
  EXPECT_STREQ(dir, "C:\\GT\\");
  SetText(dir, "C:\\BULL");
  EndWithBackslash(dir);  // the buffer is full: the text is cut
  EXPECT_STREQ(dir, "C:\\BULL");

  SetDirectory(dir, "c:\\gt");
  EXPECT_STREQ(dir, "C:\\GT\\");
  SetDirectory(dir, "c:\\longer");  // cut so that the backslash fits
  EXPECT_STREQ(dir, "C:\\LON\\");
}

}  // namespace
}  // namespace zep
