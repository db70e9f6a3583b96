#include "reports/report_text.h"

namespace zep {

namespace {

// Says on the console that the report `path` could not be written.
void SayReportFailed(Env& env, const FileWriter& out, const char* path) {
  env.Say("\r\nERROR! Cannot write %s (%s).", path, out.Reason().c_str());
}

}  // namespace

void ReportNotCreated(RunState& rs, Env& env, const FileWriter& out, const char* path) {
  if (out.Refused()) {
    SayHostFileError(rs, env, "\r\nERROR! %s is not written (%s).", path, out.Reason().c_str());
    return;
  }
  SayReportFailed(env, out, path);
  rs.WriteFault = 1;
}

bool FinishReport(Env& env, FileWriter& out, const char* path) {
  if (out.Commit()) return true;
  SayReportFailed(env, out, path);
  return false;
}

}  // namespace zep
