// The echo list ECHOLIST.BBS.
#pragma once

#include "driver/run_state.h"
#include "platform/env.h"

namespace zep {

void EchoListCheck(RunState& rs, Env& env);

}  // namespace zep
