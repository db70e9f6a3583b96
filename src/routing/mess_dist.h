// The message distribution section of the routing file.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void MessDistCheck(RunState& rs, Env& env);

}  // namespace zep
