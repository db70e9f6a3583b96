// The Windows calls on the process, the clock and the console
// (os_console.h). The message window is drawn with the same ANSI escapes as
// on a terminal, which the console takes once asked
// (ENABLE_VIRTUAL_TERMINAL_PROCESSING); a console that cannot take them gets
// the plain lines, as a log file does.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/os_console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace zep::os {

bool ConsoleIsTerminal() {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetConsoleMode(h, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int ConsoleRows() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) return 0;
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

void WriteToConsole(const char* p, std::size_t n) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  while (n > 0) {
    const DWORD want = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
    DWORD wrote = 0;
    if (WriteFile(h, p, want, &wrote, nullptr) == 0 || wrote == 0) return;
    p += wrote;
    n -= wrote;
  }
}

std::int64_t MonotonicMicros() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<std::int64_t>(now.QuadPart / frequency.QuadPart * 1000000 +
                                   now.QuadPart % frequency.QuadPart * 1000000 /
                                       frequency.QuadPart);
}

DateTime LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  DateTime d;
  d.year = t.wYear;
  d.month = t.wMonth;
  d.day = t.wDay;
  d.hour = t.wHour;
  d.minute = t.wMinute;
  return d;
}

std::string CurrentDir() {
  char buf[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : ".";
}

void SetUpProcess() {
  // No dialog box for a drive without its disk: the run sees an error.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Bytes as given: the C library would otherwise make every LF a CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
}

}  // namespace zep::os
