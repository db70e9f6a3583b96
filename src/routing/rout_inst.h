// The routing instructions section of the routing file.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void RoutInstCheck(RunState& rs, Env& env);

}  // namespace zep
