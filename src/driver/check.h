// The setup check (zep --check, -t): what a run would read and write, and
// whether it could, said one line for each thing, with nothing written.
#pragma once

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// True when `word` asks for the check instead of a run.
bool IsCheckWord(const char* word);

// Reads everything a run reads, through the run's own phases on `rs` (a
// fresh run state) with their console messages held back, and says on the
// console, one line each: the environment's drive variables and GTPATH,
// GT.CNF, the options, the routing files, ECHOLIST.BBS, GBAG.LOG, MAILIN and
// ZEP.DAT (the DOS name, the Linux file it reaches, and "ok" or "WARNING!"
// or "ERROR!" with the reason), every problem the run would say, how many
// places ZEPERR.LOG would list, then whether each output could be written.
// Writes nothing, takes no lock. `args` are the command-line words without
// the check's own. Returns the status a run would end with where it can be
// told: 1 when a run would stop, 2 when it could not write an output, 3
// when a host file has a problem it reports under "Host File Errors:", else
// 0.
int RunCheck(RunState& rs, Env& env, int argc, char** args);

}  // namespace zep
