// The incoming mail directory MAILIN: mail files still waiting there count
// as receipts, and those of no tracked echo are listed.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

// The phase: sets e7 to 0, says "Reading directory X:\MAILIN..." with the
// drive letter of gtpath, and hands every ordinary file matching
// "X:\MAILIN\F*.*" to Getfilesbreakdown. A host directory without a drive
// letter (a POSIX path) has no MAILIN: nothing is scanned. Files beyond the
// capacity of Ffileprob are left out of it, and the console says so once.
void Getfiles(RunState& rs, Env& env);

// Handles one mail file name `f` by the packet-name rule: for an echo the
// table holds, a receipt day that compares higher than EchoDay sets ConRec 1,
// EchoDay to that day and NoDays 0 (anything else changes nothing); a name
// of no tracked echo, or shorter than 12 characters, goes into Ffileprob
// (e7), or is counted in `left_out` when the list is full.
void Getfilesbreakdown(RunState& rs, const char* f, int* left_out);

}  // namespace zep
