#include "reports/zep_bbs.h"

namespace zep {

void ReportZepbbs(RunState&, Env&) {}

}  // namespace zep
