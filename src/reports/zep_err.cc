#include "reports/zep_err.h"

namespace zep {

void ReportZepErr(RunState&, Env&) {}

}  // namespace zep
