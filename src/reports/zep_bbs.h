// The not-received report ZEP.BBS.
#pragma once

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// Counts e4 (echo records that the message distribution does not name) and
// writes ZEPfile: the heading, then either "All Echos Received." when every
// echo was received during the run, or a row for each echo whose NoDays has
// reached Days, the totals with the share of echos not received, and a hint
// to the error report when e1 to e6 or HostFileErrCount counted anything. After "All Echos
// Received." the hint stands only for host file errors (HostFileErrCount). A DOS text file, put in
// place whole or not at all; when it cannot be written the console says why,
// WriteFault is set and the run goes on (e4 is counted either way); a name
// that may not be written to (a link refused) is a host file error instead.
// True when the report was written.
bool ReportZepbbs(RunState& rs, Env& env);

// Counts e4: the echo records that the message distribution does not name.
void CountMissingDist(RunState& rs);

// True when the report lists the echo: it has gone `days` days or more
// without mail.
inline bool IsListed(const Data& d, int days) { return d.NoDays >= days; }

// The share of `not_received` echos among `total` in percent, computed as
// the report prints it: single precision, the division first.
float NotReceivedPercent(int not_received, int total);

}  // namespace zep
