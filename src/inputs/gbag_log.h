// The bagger log GBAG.LOG: days and receipts.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void GetGbaginfo(RunState& rs, Env& env);

}  // namespace zep
