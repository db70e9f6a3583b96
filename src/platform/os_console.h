// The calls on the process, the clock and the console that differ from one
// operating system to the next: one body each in posix_env.cc and
// windows_env.cc. The console's rules (the message window, the plain lines
// gathered in blocks) are SystemEnv's, shared. Known only inside platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"

namespace zep::os {

// True when standard error is a terminal that takes the ANSI escapes of
// the message window (on Windows: a console that takes them once asked).
bool ConsoleIsTerminal();

// The rows of that terminal, or 0 when it does not say.
int ConsoleRows();

// Writes all `n` bytes to standard error, as they are.
void WriteToConsole(const char* p, std::size_t n);

// A clock that only goes forward, in microseconds.
std::int64_t MonotonicMicros();

// The local date and time.
DateTime LocalNow();

// The directory the program was started in, or "." when it cannot be had.
std::string CurrentDir();

// See SetUpProcess (system_env.h).
void SetUpProcess();

}  // namespace zep::os
