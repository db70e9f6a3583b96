#include "routing/rout_update.h"

namespace zep {

void SetFalse(RunState&, Env&) {}
void DeleteOldEchos(RunState&, Env&) {}

}  // namespace zep
