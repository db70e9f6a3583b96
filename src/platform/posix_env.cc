// The POSIX calls on the process, the clock and the console (os_console.h).
#include <sys/ioctl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/os_console.h"

// The build gives every system 64-bit file and directory offsets
// (_FILE_OFFSET_BITS=64, CMakeLists.txt): without them a 32-bit system opens
// no log over 2 GB and reads MAILIN on ext4 as empty (readdir: EOVERFLOW).
static_assert(sizeof(off_t) == 8, "64-bit file offsets are needed (_FILE_OFFSET_BITS=64)");

namespace zep::os {

bool ConsoleIsTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(STDERR_FILENO) == 1 && term != nullptr && std::string_view(term) != "dumb";
}

int ConsoleRows() {
  struct winsize ws;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 0;
}

void WriteToConsole(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDERR_FILENO, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

std::int64_t MonotonicMicros() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

DateTime LocalNow() {
  struct tm tm;
  const time_t t = time(nullptr);
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  return d;
}

std::string CurrentDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? buf : ".";
}

void SetUpProcess() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace zep::os
