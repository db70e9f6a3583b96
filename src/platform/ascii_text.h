// The small ideas of ASCII text that every reader shares: white space,
// letter case, the case-blind comparison, tokens, Strip, and directories that
// end in a backslash. Each is written once, here.
//
// Only the letters a to z and A to Z have a case; no locale applies, and
// bytes above 127 are never changed or folded.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/fixed_text.h"

namespace zep {

// The words of 8 bytes that the texts are read in, the first character in
// the lowest byte (a little-endian load): 1 and 0x80 in every byte.
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHigh = kOnes * 0x80;

// Whether one of a word's bytes is zero.
constexpr bool HasZeroByte(std::uint64_t w) { return ((w - kOnes) & ~w & kHigh) != 0; }

// The word with every byte from its first zero byte on made zero (a borrow
// marks only bytes above the first zero byte); a word without one as it is.
constexpr std::uint64_t CutAtZeroByte(std::uint64_t w) {
  const std::uint64_t zeros = (w - kOnes) & ~w & kHigh;
  return w & (((zeros & (0 - zeros)) >> 7) - 1);
}

// White space, as a token ends at it: blank, tab, line feed, vertical tab,
// form feed and carriage return.
constexpr bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The drive letter that a DOS path begins with ("c:\\GT" gives 'C'), in
// upper case, or 0 when the path begins with none.
inline char DriveLetter(const char* path) {
  const char c = UpperAsciiChar(path[0]);
  return c >= 'A' && c <= 'Z' && path[1] == ':' ? c : 0;
}

// Turns the letters a to z of a text into upper case; nothing else changes.
inline void UpperAscii(char* text) {
  for (; *text != '\0'; ++text) *text = UpperAsciiChar(*text);
}

// The one comparison of echo IDs, keywords, dates, times and DOS names: the
// letters a to z count as A to Z, bytes compare as unsigned values, and a
// text that ends first is the smaller. Negative, zero or positive.
inline int KeyCompare(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    unsigned c = *x, d = *y;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (d >= 'a' && d <= 'z') d -= 'a' - 'A';
    if (c != d) return static_cast<int>(c) - static_cast<int>(d);
    if (c == 0) return 0;
  }
}

// The same comparison as one of whole numbers: the first 8 characters of a
// text, letters a to z as A to Z, the first in the most significant byte
// and 0 for each byte after the text's end. For two texts of which at least
// one has at most 7 characters (an echo ID in its 8-byte field, say), the
// numbers compare as KeyCompare compares the texts, and are equal exactly
// when it gives 0.
inline std::uint64_t KeyOrder(const char* text) {
  std::uint64_t order = 0;
  for (int i = 0; i < 8 && text[i] != '\0'; ++i)
    order |= std::uint64_t{static_cast<unsigned char>(UpperAsciiChar(text[i]))} << (56 - 8 * i);
  return order;
}

// KeyOrder of the first 8 characters of a text as a word, the first in the
// lowest byte and 0 for each byte after the text's end (as a little-endian
// machine reads a field's first word once SetText has set the text in it).
[[gnu::always_inline]] inline std::uint64_t WordKeyOrder(std::uint64_t w) {
  // Only a byte with bit 0x40 set can be a letter: a date or a time has none.
  if ((w & (kOnes * 0x40)) != 0) {
    // a to z (0x61 to 0x7a) down to A to Z; no carry crosses a byte.
    const std::uint64_t low7 = w & (kOnes * 0x7f);
    const std::uint64_t from_a = (low7 + kOnes * (0x80 - 'a')) & ~w & kHigh;
    const std::uint64_t past_z = (low7 + kOnes * (0x80 - 'z' - 1)) & ~w & kHigh;
    w -= (from_a & ~past_z) >> 2;  // 0x80 >> 2 is the 0x20 between the cases
  }
  return __builtin_bswap64(w);
}

// KeyOrder of a text in a field of 8 bytes or more (the bytes after its end
// may hold anything), on one word at once: the search of the echo table
// compares an ID so at every probe, and the bagger log the date and time of
// every line.
template <std::size_t N>
[[gnu::always_inline]] inline std::uint64_t FieldKeyOrder(const char (&field)[N]) {
  static_assert(N >= 8);
  if constexpr (std::endian::native != std::endian::little) {
    return KeyOrder(field);
  } else {
    std::uint64_t w;
    std::memcpy(&w, field, sizeof w);  // the first character in the lowest byte
    return WordKeyOrder(CutAtZeroByte(w));
  }
}

// True when `text` begins with `prefix`, letter case ignored. A text that
// ends before the prefix does not match.
bool StartsWithNoCase(const char* text, const char* prefix);

// What a byte is to a token: the end of the text, white space, or a
// character of a token.
enum class ByteKind : unsigned char { kEnd, kWhite, kToken };
struct ByteKinds {
  ByteKind of[256];
  constexpr ByteKinds() : of() {
    for (int c = 0; c < 256; ++c) {
      of[c] = c == 0                          ? ByteKind::kEnd
              : IsWhite(static_cast<char>(c)) ? ByteKind::kWhite
                                              : ByteKind::kToken;
    }
  }
};
inline constexpr ByteKinds kByteKinds;

// The next token at `*p`: white space is passed over, then the run of
// characters up to the next white space or the end of the text. `*p` moves
// past the token. An exhausted text gives an empty token.
inline std::string_view NextToken(const char** p) {
  const char* s = *p;
  while (kByteKinds.of[static_cast<unsigned char>(*s)] == ByteKind::kWhite) ++s;
  const char* const start = s;
  while (kByteKinds.of[static_cast<unsigned char>(*s)] == ByteKind::kToken) ++s;
  *p = s;
  return {start, static_cast<std::size_t>(s - start)};
}

// The same for a text that ends at its first zero byte or at `end`,
// whichever comes first, and that may be read in words up to end + 7 (a
// piece of FileReader::NextLine: the bagger log's millions of lines). Its
// tokens are found 8 bytes at a time: a token can end only at a byte of at
// most a blank (0x20), so a word without one is all token; each such byte
// is then judged by kByteKinds, as above.
inline std::string_view NextToken(const char** p, const char* end) {
  const char* s = *p;
  while (s < end && kByteKinds.of[static_cast<unsigned char>(*s)] == ByteKind::kWhite) ++s;
  const char* const start = s;
  while (s < end) {
    std::uint64_t w;
    std::memcpy(&w, s, sizeof w);
    if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
    // The lowest byte marked is the first of at most 0x20 (a borrow can
    // mark only bytes above it).
    const std::uint64_t low = (w - kOnes * 0x21) & ~w & kHigh;
    if (low == 0) {
      s += sizeof w;
      continue;
    }
    s += std::countr_zero(low) / 8;
    if (s >= end || kByteKinds.of[static_cast<unsigned char>(*s)] != ByteKind::kToken) break;
    ++s;  // a control character inside the token
  }
  if (s > end) s = end;
  *p = s;
  return {start, static_cast<std::size_t>(s - start)};
}

// Token `n` (counted from 1) of `line`, or an empty token when the line has
// fewer.
std::string_view Token(const char* line, int n);

// Removes the first `Num` characters of `option` in place and turns the rest
// to upper case. With `Num` at or past the end of the text the text becomes
// empty.
void Strip(int Num, char* option);

// Gives a directory its closing backslash (an empty one gets one too), cut
// at the buffer's width.
template <std::size_t N>
void EndWithBackslash(char (&dir)[N]) {
  const std::size_t len = TextLength(dir);
  if (len == 0 || dir[len - 1] != '\\') AppendText(dir, "\\");
}

// A directory as the host names it (the value of GTPATH): in upper case and
// ending in a backslash. A longer value is cut so that the backslash fits.
template <std::size_t N>
void SetDirectory(char (&dir)[N], const char* value) {
  static_assert(N > 2);
  SetTextN(dir, value, N - 2);
  EndWithBackslash(dir);
  UpperAscii(dir);
}

}  // namespace zep
