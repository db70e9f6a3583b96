// A whole host for ZEP to run on, laid out like a DOS drive in a temporary
// directory, and the zep program started on it under faults: a file-size
// limit, or a kill at a chosen moment.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep::testing {

// What a generated host holds. Echo i (from 1) is E12/001, E12/002, ... (the
// group goes up by one every 999 echos), routed from 100/200 and named in
// the message distribution; every echo has an echo list line. The log holds
// `log_days` days from 3-01 on, each with an UNPACK: stretch of
// `packets_per_day` packets for echos in turn. MAILIN holds `mail_files`
// F files for echos in turn, dated the day after the log's last.
struct HostShape {
  int echos = 50;
  int log_days = 3;
  int packets_per_day = 20;
  int mail_files = 10;
};

// The echo ID of echo i of a generated host.
std::string HostEchoId(int i);

// The texts of a generated host's files.
std::string RoutingText(const HostShape& shape);
std::string EchoListText(const HostShape& shape);
std::string GbagLogText(const HostShape& shape);

// A drive with the host directory GT and MAILIN at its root: the program
// and RunZep find it through GTPATH C:\GT and ZEP_DRIVE_C.
class TestHost {
 public:
  TestHost();
  const std::string& root() const { return drive_.path(); }
  std::string Gt(const std::string& name) const { return drive_ / ("GT/" + name); }
  std::string Mailin(const std::string& name) const { return drive_ / ("MAILIN/" + name); }

  // Writes ROUTING.BBS, ECHOLIST.BBS, GBAG.LOG and the MAILIN files.
  void Write(const HostShape& shape);

  // The environment of a run on this host.
  std::map<std::string, std::string> Vars() const;
  void SetUp(TestEnv& env) const;

  // Names in GT that a run may leave behind by mistake: new files that
  // were never renamed over their target.
  std::vector<std::string> Leftovers() const;

 private:
  TempDir drive_;
};

// The zep program started on its own, stdout and stderr going to files in
// `out_dir`, with an optional limit on the size of any file it writes
// (RLIMIT_FSIZE, as `ulimit -f` sets it) and an optional time limit: a
// program still running after `alarm_seconds` is ended by SIGALRM (status
// 128 + 14), so a run that hangs fails its test instead of stopping the
// suite.
class StartedProgram {
 public:
  StartedProgram(const std::string& dir, const std::map<std::string, std::string>& env_vars,
                 const std::string& out_dir, long long file_size_limit = -1,
                 const std::vector<std::string>& args = {}, unsigned alarm_seconds = 0);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Sends SIGKILL; false when the program had already ended.
  bool Kill();
  // Waits for the end; status as RunProgram gives it (128 + signal when
  // killed).
  ProgramResult Wait();

 private:
  long long pid_ = -1;       // the process id (POSIX)
  void* process_ = nullptr;  // the process handle (Windows)
  bool reaped_ = false;
  int status_ = 0;
  std::string out_path_;
  std::string err_path_;
};

}  // namespace zep::testing
