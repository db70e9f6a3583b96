#include "platform/format.h"

#include <cstdio>
#include <cstring>

namespace zep {

std::string VFormat(const char* fmt, va_list ap) {
  char small[512];
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(copy);
    return {};
  }
  const auto len = static_cast<std::size_t>(n);
  if (len < sizeof small) {
    va_end(copy);
    return std::string(small, len);
  }
  std::string big(len + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, copy);
  va_end(copy);
  big.resize(len);
  return big;
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = VFormat(fmt, ap);
  va_end(ap);
  return text;
}

std::string ErrorText(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

std::string CountOf(long long n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

}  // namespace zep
