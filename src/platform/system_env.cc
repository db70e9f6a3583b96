/*
 * Sends console text down one of two paths, chosen when the object is built: straight to a
 * terminal, or gathered in pending_ for anything else. WriteBanner writes pending text before its
 * own, so the two streams keep their order. OpenWindow records the bottom row that Finish needs to
 * leave the cursor below the region.
 */
#include "platform/system_env.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os_console.h"

namespace zep {

namespace {

void WriteAll(std::string_view s) { os::WriteToConsole(s.data(), s.size()); }

void WriteAll(const char* p, std::size_t n) { os::WriteToConsole(p, n); }

constexpr std::size_t kPendingBlock = 4096;
constexpr std::int64_t kPendingMicros = 100000;

}  // namespace

void SetUpProcess() { os::SetUpProcess(); }

SystemEnv::SystemEnv() {
  terminal_ = os::ConsoleIsTerminal();
  start_dir_ = os::CurrentDir();
}

SystemEnv::~SystemEnv() { Finish(); }

const char* SystemEnv::GetEnv(const char* name) { return std::getenv(name); }

DateTime SystemEnv::Now() { return os::LocalNow(); }

std::string SystemEnv::StartDir() { return start_dir_; }

void SystemEnv::ClearScreen() {
  if (terminal_) WriteAll("\x1b[2J\x1b[H");
}

void SystemEnv::WriteBanner(std::string_view text) {
  WritePending();
  std::fwrite(text.data(), 1, text.size(), stdout);
  // At once, so that where standard output and the console share one file
  // (a nightly log) the banner stands before the first message.
  std::fflush(stdout);
}

void SystemEnv::OpenWindow() {
  if (!terminal_) return;
  std::fflush(stdout);
  int rows = os::ConsoleRows();
  if (rows <= 0) rows = 25;
  int top = rows < 10 ? 1 : 10;
  window_bottom_ = rows < 24 ? rows : 24;
  // A scroll region needs two rows or more: with 10 rows, top and bottom would both be 10, so it
  // becomes 1 to 10; with 12 it stays 10 to 12.
  if (window_bottom_ <= top) {
    top = 1;
    window_bottom_ = rows;
  }
  char seq[64];
  int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dr\x1b[%d;1H", top, window_bottom_, top);
  WriteAll(seq, static_cast<std::size_t>(n));
  window_open_ = true;
}

void SystemEnv::WriteConsole(std::string_view text) {
  if (text.empty()) return;
  if (terminal_) {
    WriteAll(text);
  } else {
    const std::size_t before = pending_.size();
    for (char c : text)
      if (c != '\r') pending_ += c;
    // Text of nothing but CRs leaves wrote_ unset, so Finish adds no line end for it.
    if (pending_.size() == before) return;
    // Kept apart from pending_, which WritePending empties, for Finish to check.
    last_ = pending_.back();
    if (pending_.size() >= kPendingBlock || os::MonotonicMicros() - last_write_ >= kPendingMicros)
      WritePending();
  }
  wrote_ = true;
}

void SystemEnv::WritePending() {
  if (pending_.empty()) return;
  WriteAll(pending_);
  pending_.clear();
  last_write_ = os::MonotonicMicros();
}

void SystemEnv::Flush() {
  std::fflush(stdout);
  WritePending();
}

void SystemEnv::Finish() {
  // The destructor calls this again after an explicit call.
  if (finished_) return;
  finished_ = true;
  std::fflush(stdout);
  WritePending();
  if (terminal_) {
    if (window_open_) {
      char seq[32];
      // Resetting the region homes the cursor, so the move to the bottom row must follow it.
      int n = std::snprintf(seq, sizeof seq, "\x1b[r\x1b[%d;1H\n", window_bottom_);
      WriteAll(seq, static_cast<std::size_t>(n));
    } else if (wrote_) {
      WriteAll("\n");
    }
  } else if (wrote_ && last_ != '\n') {
    WriteAll("\n");
  }
}

}  // namespace zep
