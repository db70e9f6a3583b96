#include "inputs/gbag_log.h"

namespace zep {

void GetGbaginfo(RunState&, Env&) {}

}  // namespace zep
