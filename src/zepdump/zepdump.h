// The zepdump program: shows or checks a ZEP.DAT, and never writes a file.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace zep {

// Exit statuses of zepdump.
constexpr int kDumpOk = 0;          // the table was shown, --check found it sound, or no change
constexpr int kDumpFaults = 1;      // --check found faults
constexpr int kDumpChanges = 1;     // --diff found changes
constexpr int kDumpUnreadable = 2;  // a file cannot be read, or the command line is wrong

// One run of zepdump with the command-line words `args` (the program name
// left out). Without a FILE word it reads ZEP.DAT in the host directory
// that GTPATH names, composed as zep composes it (--diff without OLD and
// NEW: ZEP.BAK and ZEP.DAT there). What goes to standard
// output is appended to `out`, every message for standard error (lines
// that begin with "zepdump: ") to `err`. Returns the exit status.
int RunZepdump(Env& env, const std::vector<std::string>& args, std::string* out, std::string* err);

}  // namespace zep
