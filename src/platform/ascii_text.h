// The small ideas of ASCII text that every reader shares: white space,
// letter case, the case-blind comparison, tokens, Strip, and directories that
// end in a backslash. Each is written once, here.
//
// Only the letters a to z and A to Z have a case; no locale applies, and
// bytes above 127 are never changed or folded.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/fixed_text.h"

namespace zep {

// White space, as a token ends at it: blank, tab, line feed, vertical tab,
// form feed and carriage return.
inline bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Turns the letters a to z of a text into upper case; nothing else changes.
inline void UpperAscii(char* text) {
  for (; *text != '\0'; ++text) *text = UpperAsciiChar(*text);
}

// The one comparison of echo IDs, keywords, dates, times and DOS names: the
// letters a to z count as A to Z, bytes compare as unsigned values, and a
// text that ends first is the smaller. Negative, zero or positive.
int KeyCompare(const char* a, const char* b);

// True when `text` begins with `prefix`, letter case ignored. A text that
// ends before the prefix does not match.
bool StartsWithNoCase(const char* text, const char* prefix);

// The next token at `*p`: white space is passed over, then the run of
// characters up to the next white space or the end of the text. `*p` moves
// past the token. An exhausted text gives an empty token.
std::string_view NextToken(const char** p);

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
