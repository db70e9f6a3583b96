#include "routing/rout_inst.h"

namespace zep {

void RoutInstCheck(RunState&, Env&) {}

}  // namespace zep
