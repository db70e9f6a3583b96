#include "platform/ascii_text.h"

#include <cstring>

namespace zep {

int KeyCompare(const char* a, const char* b) {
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

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0' || UpperAsciiChar(*text) != UpperAsciiChar(*prefix)) return false;
  }
  return true;
}

std::string_view NextToken(const char** p) {
  const char* s = *p;
  while (*s != '\0' && IsWhite(*s)) ++s;
  const char* start = s;
  while (*s != '\0' && !IsWhite(*s)) ++s;
  *p = s;
  return {start, static_cast<std::size_t>(s - start)};
}

std::string_view Token(const char* line, int n) {
  std::string_view token;
  for (int k = 1; k <= n; ++k) {
    token = NextToken(&line);
    if (token.empty()) break;
  }
  return token;
}

void Strip(int Num, char* option) {
  const std::size_t len = std::strlen(option);
  const std::size_t n = Num < 0 ? 0 : static_cast<std::size_t>(Num);
  if (n >= len) {
    option[0] = '\0';
  } else {
    std::memmove(option, option + n, len - n + 1);
  }
  UpperAscii(option);
}

}  // namespace zep
