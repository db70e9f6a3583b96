// One run of ZEP: the fixed sequence of phases over the run state.
#pragma once

#include <chrono>

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// Exit statuses of a run.
constexpr int kExitOk = 0;          // every phase ran and every file was written
constexpr int kExitStopped = 1;     // ended before writing anything
constexpr int kExitWriteFault = 2;  // a file that had to be written was not
// Every file was written, but a host file could not be read whole (or held
// more than the run's lists do): ZEPERR.LOG lists each under "Host File
// Errors:".
constexpr int kExitHostFileFault = 3;

// How long a run waits for another run on the same host to finish.
constexpr std::chrono::minutes kLockWait{10};

// Reads the system date and time once and formats year, month, day, hour
// and min.
void GetDateTime(RunState& rs, Env& env);

// Writes the start banner to standard output, without a line end.
void Screen(RunState& rs, Env& env);

// Loads ZEP.DAT into the table (a first run, or a damaged table, begins a
// new one: initfile 1 or 2, s1 1). False when the run must stop: the table is
// there but cannot be used, which the console has said.
bool LoadTable(RunState& rs, Env& env);

// The phases that read the host's files into the loaded table, in the
// run's order: the routing instructions, message distribution, the echo
// list, the bagger log (with the receipt calendar laid out beside the
// table first) and MAILIN. They write no file; the setup check runs them
// too.
void ReadingPhases(RunState& rs, Env& env);

// The whole run: set-up, the gate, loading, the phases and the save.
// `args` are the command-line words after the program name (they are
// changed in place by the option passes). Returns the exit status. A run
// that finds another one working on the host waits for it, at most
// `lock_wait` (the console names kLockWait, the program's own wait), then
// stops with kExitStopped.
int RunZep(RunState& rs, Env& env, int argc, char** args,
           std::chrono::milliseconds lock_wait = kLockWait);

}  // namespace zep
