// Routing duplicates and the echo table update.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void SetFalse(RunState& rs, Env& env);
void DeleteOldEchos(RunState& rs, Env& env);

}  // namespace zep
