// The incoming mail directory MAILIN.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void Getfiles(RunState& rs, Env& env);

}  // namespace zep
