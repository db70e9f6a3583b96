// printf formatting into a growing string, for the console and the file
// writers.
#pragma once

#include <cstdarg>
#include <string>

namespace zep {

// The text that vsnprintf makes of `fmt` and `ap`, whatever its length;
// empty when the format is bad.
std::string VFormat(const char* fmt, va_list ap);

// The same with the arguments given.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* fmt, ...);

}  // namespace zep
