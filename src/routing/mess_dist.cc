#include "routing/mess_dist.h"

namespace zep {

void MessDistCheck(RunState&, Env&) {}

}  // namespace zep
