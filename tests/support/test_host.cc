#include "support/test_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace zep::testing {

namespace {

std::string Format(const char* fmt, int a, int b = 0, int c = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

int Group(int i) { return 12 + (i - 1) / 999; }
int Number(int i) { return (i - 1) % 999 + 1; }

// Packet or mail file name of echo i, received on day `mmdd`.
std::string PacketName(char kind, int mmdd, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%04d%03d.A%02d", kind, mmdd, Number(i), Group(i));
  return buf;
}

}  // namespace

std::string HostEchoId(int i) { return Format("E%02d/%03d", Group(i), Number(i)); }

std::string RoutingText(const HostShape& shape) {
  std::string text = "; generated host\r\nROUTING INSTRUCTIONS\r\n";
  for (int i = 1; i <= shape.echos; ++i) {
    text += "x " + HostEchoId(i) + " y 100/200\r\n";
  }
  text += "END\r\nMESSAGE DISTRIBUTION\r\n";
  for (int i = 1; i <= shape.echos; ++i) text += HostEchoId(i) + " 100/200\r\n";
  return text + "END\r\n";
}

std::string EchoListText(const HostShape& shape) {
  std::string text;
  for (int i = 1; i <= shape.echos; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%-8s %-28s %-17s %-7s\r\n", HostEchoId(i).c_str(),
                  Format("GENERATED ECHO %d", i).c_str(), "A. SYSOP", "1/100");
    text += line;
  }
  return text;
}

std::string GbagLogText(const HostShape& shape) {
  std::string text;
  int next = 1;
  for (int d = 0; d < shape.log_days; ++d) {
    int day = 1 + d % 28;
    std::string date = Format(" 3-%02d", day);
    text += date + " 01:00 UNPACK:\r\n";
    for (int p = 0; p < shape.packets_per_day && shape.echos > 0; ++p) {
      text += date + Format(" 01:%02d ", 1 + p % 58) + PacketName('E', 300 + day, next) + "\r\n";
      next = next % shape.echos + 1;
    }
    text += date + " 02:00 PACK:\r\n";
  }
  return text;
}

TestHost::TestHost() {
  MakeDirs(drive_ / "GT");
  MakeDirs(drive_ / "MAILIN");
}

void TestHost::Write(const HostShape& shape) {
  WriteFile(Gt("ROUTING.BBS"), RoutingText(shape));
  WriteFile(Gt("ECHOLIST.BBS"), EchoListText(shape));
  WriteFile(Gt("GBAG.LOG"), GbagLogText(shape));
  int day = 301 + shape.log_days % 28;
  for (int f = 0; f < shape.mail_files; ++f) {
    int i = shape.echos > 0 ? f % shape.echos + 1 : f + 1;
    WriteFile(Mailin(PacketName('F', day, i)), "");
  }
}

std::map<std::string, std::string> TestHost::Vars() const {
  return {{"GTPATH", "C:\\GT"}, {"ZEP_DRIVE_C", root()}};
}

void TestHost::SetUp(TestEnv& env) const {
  for (const auto& [k, v] : Vars()) env.Set(k, v);
}

std::vector<std::string> TestHost::Leftovers() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(drive_ / "GT", ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(".zep-new-", 0) == 0) names.push_back(name);
  }
  return names;
}

StartedProgram::StartedProgram(const std::string& dir,
                               const std::map<std::string, std::string>& env_vars,
                               const std::string& out_dir, long long file_size_limit,
                               const std::vector<std::string>& args, unsigned alarm_seconds)
    : out_path_(out_dir + "/.zep-test-stdout"), err_path_(out_dir + "/.zep-test-stderr") {
  // Everything the child needs is made before the fork.
  std::vector<std::string> env_strings{"PATH=/usr/bin:/bin"};
  for (const auto& [k, v] : env_vars) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = CommandFor(ZEP_BINARY);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (file_size_limit >= 0) {
      struct rlimit lim;
      lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
    }
    if (alarm_seconds > 0) alarm(alarm_seconds);  // kept across execve
    execve(argv_strings[0].c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

bool StartedProgram::Kill() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = status;
    return false;
  }
  return kill(pid_, SIGKILL) == 0;
}

ProgramResult StartedProgram::Wait() {
  ProgramResult r;
  if (pid_ > 0 && !reaped_) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  r.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  r.out = ReadFile(out_path_);
  r.err = ReadFile(err_path_);
  return r;
}

}  // namespace zep::testing
