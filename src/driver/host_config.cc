#include "driver/host_config.h"

namespace zep {

void GetGTpath(RunState&, Env&) {}
void SetFiles(RunState&, Env&) {}
void CheckOptions(RunState&, Env&, char*) {}
void CheckOptions2(RunState&, Env&, char*) {}
void CheckFileAccess(RunState&, Env&) {}

}  // namespace zep
