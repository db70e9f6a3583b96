// The real Env: the process environment, the system clock, and the console
// on standard error with the banner on standard output, on every system
// (the calls that differ are those of os_console.h).
//
// On a terminal the screen is cleared and messages get rows 10 to 24 as a
// scroll region (clamped to the terminal's size); the terminal is restored,
// with the cursor below the window, by Finish() or at destruction. Where
// standard error is no terminal (and where TERM is unset or "dumb", which
// ConsoleIsTerminal() reports as no terminal too), messages are plain
// lines: every CR is dropped and the last message is ended with a line
// end. Plain lines are gathered and written in blocks (a run over a long
// log says a line for every day it reads): a block goes out when it is 4 KB
// long, when a message comes a tenth of a second or more after the last
// write, at Flush() and at Finish(), so a line is late only while further
// lines follow it quickly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace zep {

// Readies the process before anything is written: a file-size limit shows
// as a failed write rather than ending the run, and standard output and
// standard error carry the bytes as given (no line end rewritten).
void SetUpProcess();

class SystemEnv : public Env {
 public:
  SystemEnv();
  ~SystemEnv() override;

  const char* GetEnv(const char* name) override;
  DateTime Now() override;
  std::string StartDir() override;
  void ClearScreen() override;
  void WriteBanner(std::string_view text) override;
  void OpenWindow() override;
  void WriteConsole(std::string_view text) override;
  bool ConsoleIsTerminal() override { return terminal_; }
  void Flush() override;

  // Restores the terminal, or ends the last plain message with a line end.
  void Finish();

 private:
  bool terminal_ = false;
  bool window_open_ = false;
  bool finished_ = false;
  int window_bottom_ = 24;
  char last_ = '\n';
  bool wrote_ = false;
  std::string start_dir_;
  std::string pending_;          // plain lines not written yet
  std::int64_t last_write_ = 0;  // monotonic microseconds of the last block written
  void WritePending();
};

}  // namespace zep
