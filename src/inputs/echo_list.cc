#include "inputs/echo_list.h"

namespace zep {

void EchoListCheck(RunState&, Env&) {}

}  // namespace zep
