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

// "what: " and the system's text of the error `err` (an errno value), as
// the file classes give their reasons.
std::string ErrorText(const char* what, int err);

// "1 echo", "2 echos", "-1 days": a count and its thing, in the plural but
// for one.
std::string CountOf(long long n, const char* thing);

}  // namespace zep
