#include "platform/ascii_text.h"

#include <cstring>

namespace zep {

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0' || UpperAsciiChar(*text) != UpperAsciiChar(*prefix)) return false;
  }
  return true;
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
