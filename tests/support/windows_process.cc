// The Windows half of the tests' support: temporary directories, and the
// programs started with CreateProcess, their standard output and error
// going to files. (posix_process.cc is the other; CMake builds the
// system's own.)
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "support/test_host.h"

namespace zep::testing {

namespace {

// One argument as the C library of the started program splits its command
// line back into arguments.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

HANDLE OpenForChild(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts `binary` in `dir` with exactly `env_vars` (and what Windows itself
// needs to start a program), standard output and error to the files given.
HANDLE Start(const std::string& binary, const std::string& dir,
             const std::map<std::string, std::string>& env_vars,
             const std::vector<std::string>& args, const std::string& out_path,
             const std::string& err_path) {
  std::string block;
  std::map<std::string, std::string> vars = env_vars;
  for (const char* kept : {"SystemRoot", "WINDIR", "TEMP", "TMP"}) {
    if (const char* v = std::getenv(kept); v != nullptr && vars.count(kept) == 0) vars[kept] = v;
  }
  for (const auto& [k, v] : vars) block += k + "=" + v + '\0';
  block += '\0';
  std::string command = Quoted(NativePath(binary));
  for (const std::string& a : args) command += " " + Quoted(a);
  HANDLE in = OpenForChild("NUL", false);
  HANDLE out = OpenForChild(out_path, true);
  HANDLE err = OpenForChild(err_path, true);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, block.data(),
                                 dir.c_str(), &si, &pi);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

int WaitFor(HANDLE process) {
  if (process == nullptr) return 127;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 127;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

}  // namespace

bool OnPosix() { return false; }

bool RunningAsRoot() { return false; }

int ExitStatusOf(int system_result) { return system_result; }

std::string FileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0) return "";
  auto ticks = [](const FILETIME& t) {
    return std::to_string((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                          t.dwLowDateTime);
  };
  return std::to_string((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                        data.nFileSizeLow) +
         " " + ticks(data.ftLastWriteTime) + " " + ticks(data.ftCreationTime);
}

bool SetAge(const std::string& path, int seconds) {
  HANDLE h = CreateFileA(
      path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= static_cast<unsigned long long>(seconds) * 10000000ull;
  FILETIME then{t.LowPart, t.HighPart};
  const bool ok = SetFileTime(h, nullptr, &then, &then) != 0;
  CloseHandle(h);
  return ok;
}

bool WriteAfterHole(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, &at) != 0 &&
                  wrote == bytes.size();
  return CloseHandle(h) != 0 && ok;
}

bool ChangeOwner(const std::string& path, unsigned uid, unsigned gid) {
  (void)path;
  (void)uid;
  (void)gid;
  return false;
}

bool MakeFifo(const std::string& path) {
  (void)path;
  return false;
}

// On Windows a path of the machine names a drive as a DOS path does, so the
// temporary directories must lie on a drive that no test maps (the tests
// map C: and the like): ZEP_TEST_TEMP names it (make test-win64 gives
// wine's Z:, the root of the machine).
TempDir::TempDir() {
  std::random_device random;
  const char* chosen = std::getenv("ZEP_TEST_TEMP");
  const std::filesystem::path base = chosen != nullptr && chosen[0] != '\0'
                                         ? std::filesystem::path(chosen)
                                         : std::filesystem::temp_directory_path();
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path dir = base / ("zep-test-" + std::to_string(random()));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) {
      path_ = dir.generic_string();
      return;
    }
  }
  std::abort();
}

std::string FindProgram(const std::string& name) {
  (void)name;
  return "";  // the programs of the POSIX tests have no Windows PATH here
}

ProgramResult RunBinary(const std::string& binary, const std::string& dir,
                        const std::map<std::string, std::string>& env_vars,
                        const std::vector<std::string>& args, std::optional<RunAs> as) {
  ProgramResult r;
  if (as) {
    r.status = 126;  // no account to drop to here
    return r;
  }
  const std::string out_path = dir + "/.zep-test-stdout";
  const std::string err_path = dir + "/.zep-test-stderr";
  HANDLE process = Start(binary, dir, env_vars, args, out_path, err_path);
  r.status = WaitFor(process);
  if (process != nullptr) CloseHandle(process);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  DeleteFileA(out_path.c_str());
  DeleteFileA(err_path.c_str());
  return r;
}

StartedProgram::StartedProgram(const std::string& dir,
                               const std::map<std::string, std::string>& env_vars,
                               const std::string& out_dir, long long file_size_limit,
                               const std::vector<std::string>& args, unsigned alarm_seconds)
    : out_path_(out_dir + "/.zep-test-stdout"), err_path_(out_dir + "/.zep-test-stderr") {
  // Windows has no limit on the size of a file a process writes, and no
  // alarm: the tests that need them are not built here.
  (void)file_size_limit;
  (void)alarm_seconds;
  process_ = Start(ZEP_BINARY, dir, env_vars, args, out_path_, err_path_);
}

StartedProgram::~StartedProgram() {
  if (process_ != nullptr && !reaped_) {
    TerminateProcess(static_cast<HANDLE>(process_), 128 + 9);
    Wait();
  }
  if (process_ != nullptr) CloseHandle(static_cast<HANDLE>(process_));
}

bool StartedProgram::Kill() {
  if (process_ == nullptr || reaped_) return false;
  if (WaitForSingleObject(static_cast<HANDLE>(process_), 0) == WAIT_OBJECT_0) {
    status_ = WaitFor(static_cast<HANDLE>(process_));
    reaped_ = true;
    return false;
  }
  // The status a killed program has elsewhere: 128 + SIGKILL.
  return TerminateProcess(static_cast<HANDLE>(process_), 128 + 9) != 0;
}

ProgramResult StartedProgram::Wait() {
  ProgramResult r;
  if (process_ != nullptr && !reaped_) {
    status_ = WaitFor(static_cast<HANDLE>(process_));
    reaped_ = true;
  }
  r.status = process_ == nullptr ? 127 : status_;
  r.out = ReadFile(out_path_);
  r.err = ReadFile(err_path_);
  return r;
}

}  // namespace zep::testing
