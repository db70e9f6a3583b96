#include "platform/posix_env.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace zep {

// The build gives every system 64-bit file and directory offsets
// (_FILE_OFFSET_BITS=64, CMakeLists.txt): without them a 32-bit system opens
// no log over 2 GB and reads MAILIN on ext4 as empty (readdir: EOVERFLOW).
static_assert(sizeof(off_t) == 8, "64-bit file offsets are needed (_FILE_OFFSET_BITS=64)");

namespace {

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void WriteAll(int fd, std::string_view s) { WriteAll(fd, s.data(), s.size()); }

std::int64_t MonotonicMicros() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

constexpr std::size_t kPendingBlock = 4096;
constexpr std::int64_t kPendingMicros = 100000;

}  // namespace

PosixEnv::PosixEnv() {
  terminal_ = isatty(STDERR_FILENO) == 1 && std::getenv("TERM") != nullptr &&
              std::string_view(std::getenv("TERM")) != "dumb";
  char buf[4096];
  start_dir_ = getcwd(buf, sizeof buf) != nullptr ? buf : ".";
}

PosixEnv::~PosixEnv() { Finish(); }

const char* PosixEnv::GetEnv(const char* name) { return std::getenv(name); }

DateTime PosixEnv::Now() {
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

std::string PosixEnv::StartDir() { return start_dir_; }

void PosixEnv::ClearScreen() {
  if (terminal_) WriteAll(STDERR_FILENO, "\x1b[2J\x1b[H");
}

void PosixEnv::WriteBanner(std::string_view text) {
  WritePending();
  std::fwrite(text.data(), 1, text.size(), stdout);
  // At once, so that where standard output and the console share one file
  // (a nightly log) the banner stands before the first message.
  std::fflush(stdout);
}

void PosixEnv::OpenWindow() {
  if (!terminal_) return;
  std::fflush(stdout);
  int rows = 25;
  struct winsize ws;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) rows = ws.ws_row;
  int top = rows < 10 ? 1 : 10;
  window_bottom_ = rows < 24 ? rows : 24;
  if (window_bottom_ <= top) {
    top = 1;
    window_bottom_ = rows;
  }
  char seq[64];
  int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dr\x1b[%d;1H", top, window_bottom_, top);
  WriteAll(STDERR_FILENO, seq, static_cast<std::size_t>(n));
  window_open_ = true;
}

void PosixEnv::WriteConsole(std::string_view text) {
  if (text.empty()) return;
  if (terminal_) {
    WriteAll(STDERR_FILENO, text);
  } else {
    const std::size_t before = pending_.size();
    for (char c : text)
      if (c != '\r') pending_ += c;
    if (pending_.size() == before) return;
    last_ = pending_.back();
    if (pending_.size() >= kPendingBlock || MonotonicMicros() - last_write_ >= kPendingMicros)
      WritePending();
  }
  wrote_ = true;
}

void PosixEnv::WritePending() {
  if (pending_.empty()) return;
  WriteAll(STDERR_FILENO, pending_);
  pending_.clear();
  last_write_ = MonotonicMicros();
}

void PosixEnv::Flush() {
  std::fflush(stdout);
  WritePending();
}

void PosixEnv::Finish() {
  if (finished_) return;
  finished_ = true;
  std::fflush(stdout);
  WritePending();
  if (terminal_) {
    if (window_open_) {
      char seq[32];
      int n = std::snprintf(seq, sizeof seq, "\x1b[r\x1b[%d;1H\n", window_bottom_);
      WriteAll(STDERR_FILENO, seq, static_cast<std::size_t>(n));
    } else if (wrote_) {
      WriteAll(STDERR_FILENO, "\n");
    }
  } else if (wrote_ && last_ != '\n') {
    WriteAll(STDERR_FILENO, "\n");
  }
}

}  // namespace zep
