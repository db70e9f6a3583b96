// The echo list ECHOLIST.BBS: description, sponsor and net/node of every
// listed echo that the table holds, and its status (retired, renumbered,
// down).
//
// A line is taken when it begins with "E" or "e" and has "/" at index 3. Its
// fixed columns: 0-7 echo ID, 9-36 description, 38-54 sponsor, 56-62
// net/node, 64-72 status; 8, 37, 55, 63 and 73 separate them.
#pragma once

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// Width of the line buffer: lines are read in pieces of at most 99
// characters.
constexpr int kEchoListLine = 100;

// What did not fit the error lists in one reading of the echo list.
struct EchoListOverflow {
  ListOverflow retired;     // retired echos beyond RetEchoErrs
  ListOverflow renumbered;  // renumbered echos beyond ChgEchoErrs1/2
};

// The phase: sets e5 and e6 to 0, then reads gtpath + "ECHOLIST.BBS" line by
// line and handles every taken line (EchoListBreakdown, then EchoListCopy).
// A file that is missing or cannot be read is said on the console and
// changes nothing else; echos beyond a list's capacity are left out of it,
// and the console says so once per list.
void EchoListCheck(RunState& rs, Env& env);

// Prepares a taken line in place: every space from column 1 on becomes "_",
// then the separator columns that the line reaches become spaces.
void EchoListBreakdown(char* g);

// Splits a prepared line into its first five tokens (echo ID, description,
// sponsor, net/node, status), each cut at its buffer's width; "_" becomes a
// space again in description and sponsor. For an echo the table holds, the
// three texts replace EchoName, sysop and NetNode, and the status is applied
// (EchoListErrChecks). Other lines change nothing.
void EchoListCopy(RunState& rs, Env& env, const char* g, EchoListOverflow* overflow);

// Applies status `e` to the record at *pos, whose echo ID is `a`: "RET" (any
// case) marks it retired ("RET ", RetEchoErrs, e5), "->" renumbered ("REN ",
// ChgEchoErrs1/2 with the new ID from status indexes 3, 4, 6, 7, 8, e6),
// "DWN" (any case) down ("DOWN"), each with its console message. An entry
// that does not fit its list is counted in `overflow` instead.
void EchoListErrChecks(RunState& rs, Env& env, const char* a, const char* e, const int* pos,
                       EchoListOverflow* overflow);

}  // namespace zep
