// Where ZEP finds and puts everything: the host directory from GTPATH, the
// default file names, the GT.CNF directory keys, the command-line options
// and the check that every required input file exists.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

// gtpath (and charptr) from the environment variable GTPATH.
void GetGTpath(RunState& rs, Env& env);

// The default file names and the GT.CNF keys "BB=" and "LO=".
void SetFiles(RunState& rs, Env& env);

// First option pass: "/R:" (option is one writable command-line word).
void CheckOptions(RunState& rs, Env& env, char* option);

// Second option pass: "/I:", "/M:", "/D:", "/B:".
void CheckOptions2(RunState& rs, Env& env, char* option);

// Removes the first `Num` characters of `option` in place and turns the rest
// to upper case (a to z only). With `Num` at or past the end of the text the
// text becomes empty.
void Strip(int Num, char* option);

// Tests the required input files, reports each missing one, and sets
// FileChecks to 1 if any is missing.
void CheckFileAccess(RunState& rs, Env& env);

}  // namespace zep
