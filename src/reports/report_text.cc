#include "reports/report_text.h"

namespace zep {

void SayReportFailed(Env& env, const FileWriter& out, const char* path) {
  env.Say("\r\nERROR! Cannot write %s (%s).", path, out.Reason().c_str());
}

bool FinishReport(Env& env, FileWriter& out, const char* path) {
  if (out.Commit()) return true;
  SayReportFailed(env, out, path);
  return false;
}

}  // namespace zep
