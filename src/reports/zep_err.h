// The error report ZEPERR.LOG.
#pragma once

#include "platform/env.h"
#include "platform/file_writer.h"
#include "state/run_state.h"

namespace zep {

// Writes ZEPErrFile: the heading, then either "No Errors Found." when e1 to
// HostFileErrCount are all 0, or the section of every group that counted an error, in a
// fixed order (the host file errors first), closed by an empty line. Runs after ReportZepbbs, which
// counts e4. A DOS text file, put in place whole or not at all; when it cannot be written the
// console says why, WriteFault is set and the run goes on; a name that may not be written to (a
// link refused) is a host file error instead. Nothing else in the run state changes. True when the
// report was written.
bool ReportZepErr(RunState& rs, Env& env);

// The entries the report lists apart from the host file errors: the places
// where the host's files disagree (e1 to e7, each as far as its list holds
// it). e4 is counted by ReportZepbbs (CountMissingDist).
int ErrorLines(const RunState& rs);

// The three heading lines with the run's date and time.
void ZepErrHeading(const RunState& rs, FileWriter& out);

// Host file errors: each entry of HostFileErrs after one tab.
void ZepErrHostFiles(const RunState& rs, FileWriter& out);

// Routing instruction errors: the duplicate pairs of RoutDat (when e1 is not
// 0) and the echo records whose ConMessDist is 0, in table order (when e4 is
// not 0).
void ZepErrRoutInst(const RunState& rs, FileWriter& out);

// Message distribution errors: MessDup (when e2 is not 0) and MessProb (when
// e3 is not 0).
void ZepErrMessDist(const RunState& rs, FileWriter& out);

// Echo listing errors: RetEchoErrs (when e5 is not 0) and the renumbered
// pairs of ChgEchoErrs1/ChgEchoErrs2 by position (when e6 is not 0).
void ZepErrEchoErr(const RunState& rs, FileWriter& out);

// The garbage F files of Ffileprob.
void ZepErrFfileErr(const RunState& rs, FileWriter& out);

}  // namespace zep
