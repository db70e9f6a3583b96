// The error report ZEPERR.LOG.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void ReportZepErr(RunState& rs, Env& env);

}  // namespace zep
