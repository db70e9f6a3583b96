#include "inputs/mailin.h"

namespace zep {

void Getfiles(RunState&, Env&) {}

}  // namespace zep
