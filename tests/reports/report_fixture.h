// The host of the report tests: the phase host with the run's date and
// time, both reports in the temporary directory itself, and echo records
// with the placeholder texts of a first run.
#pragma once

#include <string>

#include "platform/fixed_text.h"
#include "state/run_state.h"
#include "support/echo_tables.h"
#include "support/phase_host.h"
#include "support/test_env.h"

namespace zep::testing {

// 7 March 1994, 09:05; no echo yet (s1 1).
struct ReportHost : PhaseHost {
  ReportHost() {
    SetText(rs->year, "1994");
    SetText(rs->month, "3");
    SetText(rs->day, "7");
    SetText(rs->hour, "09");
    SetText(rs->min, "05");
    SetText(rs->ZEPfile, (dir / "ZEP.BBS").c_str());
    SetText(rs->ZEPErrFile, (dir / "ZEPERR.LOG").c_str());
  }
};

// Appends an echo record as a first run leaves it: received (ConRec 1) and
// distributed (ConMessDist 1) unless the caller changes that.
inline Data& AddEcho(RunState& rs, const char* id, int no_days = 0) {
  return AppendEcho(
      rs.table, {.id = id, .no_days = no_days, .con_mess_dist = 1, .con_rec = 1, .rout_check = 1});
}

}  // namespace zep::testing
