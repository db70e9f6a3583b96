// The POSIX half of the tests' support: temporary directories, and the
// programs started with fork and execve. (windows_process.cc is the other;
// CMake builds the system's own.)
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "support/test_host.h"

namespace zep::testing {

bool OnPosix() { return true; }

bool RunningAsRoot() { return geteuid() == 0; }

int ExitStatusOf(int system_result) { return WEXITSTATUS(system_result); }

std::string FileStamp(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

bool SetAge(const std::string& path, int seconds) {
  struct timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  return lutimes(path.c_str(), times) == 0;
}

bool WriteAfterHole(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool wrote = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                     static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && wrote;
}

bool ChangeOwner(const std::string& path, unsigned uid, unsigned gid) {
  return lchown(path.c_str(), uid, gid) == 0;
}

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zep-test-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  path_ = tmpl;
}

namespace {
constexpr const char* kProgramPath = "/usr/bin:/bin";

// A started program's environment: the programs' path and the variables given.
std::vector<std::string> ProgramEnvironment(const std::map<std::string, std::string>& env_vars) {
  std::vector<std::string> env_strings{std::string("PATH=") + kProgramPath};
  for (const auto& [k, v] : env_vars) env_strings.push_back(k + "=" + v);
  return env_strings;
}

// Words as execve takes them: pointers into `words`, ended by a null.
std::vector<char*> ExecList(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (auto& s : words) list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

// Starts `binary` with `args` in `dir`, with exactly the environment
// `env_vars` (plus PATH), standard input from /dev/null and standard output
// and error to the files given. `in_child` runs in the child just before
// execve: 0 goes on, any other value is the status the child ends with.
// Everything the child needs is made before the fork.
pid_t Start(const std::string& binary, const std::string& dir,
            const std::map<std::string, std::string>& env_vars,
            const std::vector<std::string>& args, const std::string& out_path,
            const std::string& err_path, const std::function<int()>& in_child) {
  std::vector<std::string> env_strings = ProgramEnvironment(env_vars);
  std::vector<char*> envp = ExecList(env_strings);
  std::vector<std::string> argv_strings = CommandFor(binary);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = ExecList(argv_strings);

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (const int status = in_child(); status != 0) _exit(status);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// A wait status as the tests see it: the exit status, or 128 + the signal
// that ended the program.
int StatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}
}  // namespace

std::string FindProgram(const std::string& name) {
  std::string path = kProgramPath;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = path.find(':', start);
    std::string candidate = path.substr(start, colon - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

ProgramResult RunBinary(const std::string& binary, const std::string& dir,
                        const std::map<std::string, std::string>& env_vars,
                        const std::vector<std::string>& args, std::optional<RunAs> as) {
  ProgramResult r;
  std::string out_path = dir + "/.zep-test-stdout";
  std::string err_path = dir + "/.zep-test-stderr";
  const pid_t pid = Start(binary, dir, env_vars, args, out_path, err_path, [&as] {
    if (as && (setgroups(0, nullptr) != 0 || setresgid(as->gid, as->gid, as->gid) != 0 ||
               setresuid(as->uid, as->uid, as->uid) != 0)) {
      return 126;
    }
    return 0;
  });
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = StatusOf(status);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

StartedProgram::StartedProgram(const std::string& dir,
                               const std::map<std::string, std::string>& env_vars,
                               const std::string& out_dir, long long file_size_limit,
                               const std::vector<std::string>& args, unsigned alarm_seconds)
    : out_path_(out_dir + "/.zep-test-stdout"), err_path_(out_dir + "/.zep-test-stderr") {
  pid_ = Start(ZEP_BINARY, dir, env_vars, args, out_path_, err_path_,
               [file_size_limit, alarm_seconds] {
                 if (file_size_limit >= 0) {
                   struct rlimit lim;
                   lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(file_size_limit);
                   if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 127;
                 }
                 if (alarm_seconds > 0) alarm(alarm_seconds);  // kept across execve
                 return 0;
               });
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0 && !reaped_) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    Wait();
  }
}

bool StartedProgram::Kill() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  if (waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = status;
    return false;
  }
  return kill(static_cast<pid_t>(pid_), SIGKILL) == 0;
}

ProgramResult StartedProgram::Wait() {
  ProgramResult r;
  if (pid_ > 0 && !reaped_) {
    while (waitpid(static_cast<pid_t>(pid_), &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
  r.status = StatusOf(status_);
  r.out = ReadFile(out_path_);
  r.err = ReadFile(err_path_);
  return r;
}

}  // namespace zep::testing
