// The not-received report ZEP.BBS.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void ReportZepbbs(RunState& rs, Env& env);

}  // namespace zep
