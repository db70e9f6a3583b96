// The zepdump program: shows or checks a ZEP.DAT, and never writes a file.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace zep {

// Exit statuses of zepdump.
constexpr int kDumpOk = 0;          // the table was shown, or --check found it sound
constexpr int kDumpFaults = 1;      // --check found faults
constexpr int kDumpUnreadable = 2;  // the file cannot be read, or the command line is wrong

// One run of zepdump with the command-line words `args` (the program name
// left out). Without a FILE word it reads ZEP.DAT in the host directory
// that GTPATH names, composed as zep composes it. What goes to standard
// output is appended to `out`, every message for standard error (lines
// that begin with "zepdump: ") to `err`. Returns the exit status.
int RunZepdump(Env& env, const std::vector<std::string>& args, std::string* out, std::string* err);

}  // namespace zep
