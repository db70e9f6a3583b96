#include "support/test_env.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zep::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zep-test-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test may have taken away.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void WriteFile(const std::string& path, const std::string& bytes) {
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TestEnv::TestEnv(std::string start_dir) : start_dir_(std::move(start_dir)) {
  clock.year = 1994;
  clock.month = 3;
  clock.day = 7;
  clock.hour = 9;
  clock.minute = 5;
}

const char* TestEnv::GetEnv(const char* name) {
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : it->second.c_str();
}

namespace {
constexpr const char* kProgramPath = "/usr/bin:/bin";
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

std::vector<std::string> CommandFor(const std::string& binary) {
  std::vector<std::string> command;
  const std::string emulator = ZEP_TEST_EMULATOR;
  const bool machine_program = binary.rfind("/usr/", 0) == 0 || binary.rfind("/bin/", 0) == 0;
  if (!machine_program) {
    std::istringstream words(emulator);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.push_back(binary);
  return command;
}

std::string ShellCommandFor(const std::string& binary) {
  std::string command;
  for (const std::string& word : CommandFor(binary)) {
    if (!command.empty()) command += ' ';
    command += '\'' + word + '\'';
  }
  return command;
}

bool UnderEmulator() { return !std::string_view(ZEP_TEST_EMULATOR).empty(); }

ProgramResult RunProgram(const std::string& dir, const std::map<std::string, std::string>& env_vars,
                         const std::vector<std::string>& args, std::optional<RunAs> as) {
  return RunBinary(ZEP_BINARY, dir, env_vars, args, as);
}

ProgramResult RunBinary(const std::string& binary, const std::string& dir,
                        const std::map<std::string, std::string>& env_vars,
                        const std::vector<std::string>& args, std::optional<RunAs> as) {
  ProgramResult r;
  std::string out_path = dir + "/.zep-test-stdout";
  std::string err_path = dir + "/.zep-test-stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (as && (setgroups(0, nullptr) != 0 || setresgid(as->gid, as->gid, as->gid) != 0 ||
               setresuid(as->uid, as->uid, as->uid) != 0)) {
      _exit(126);
    }
    std::vector<std::string> env_strings;
    env_strings.push_back(std::string("PATH=") + kProgramPath);
    for (const auto& [k, v] : env_vars) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings = CommandFor(binary);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    execve(argv_strings[0].c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace zep::testing
