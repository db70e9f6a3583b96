// What the tests run ZEP with: a real temporary directory, a fixed clock, a
// captured console and environment variables of the test's own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {
// How a test failure shows a record's integer.
inline void PrintTo(const LeInt16& v, std::ostream* os) { *os << static_cast<int>(v); }
}  // namespace zep

namespace zep::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + rel
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Writes `bytes` to `path`, making the directories on the way.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
// Whether anything is at `path` itself (a link not followed, so a dangling
// link is there too).
bool PathExists(const std::string& path);
// Makes `link` a symbolic link to `target`: false where it cannot be made.
bool MakeSymlink(const std::string& target, const std::string& link);
void MakeDirs(const std::string& path);
// Copies the directory `from` and everything in it into `to` (made when
// missing).
void CopyTree(const std::string& from, const std::string& to);

class TestEnv : public Env {
 public:
  // StartDir() is `start_dir`; nothing is set in the environment.
  explicit TestEnv(std::string start_dir);

  void Set(const std::string& name, const std::string& value) { vars_[name] = value; }
  void Unset(const std::string& name) { vars_.erase(name); }

  DateTime clock;       // what Now() returns
  std::string console;  // every console message, as written
  std::string banner;   // what went to standard output
  int clears = 0;
  bool window_open = false;
  // What ConsoleIsTerminal() says: the captured console is a terminal's,
  // unless a test makes it a log file's.
  bool terminal = true;

  const char* GetEnv(const char* name) override;
  DateTime Now() override { return clock; }
  std::string StartDir() override { return start_dir_; }
  void ClearScreen() override { ++clears; }
  void WriteBanner(std::string_view text) override { banner.append(text); }
  void OpenWindow() override { window_open = true; }
  void WriteConsole(std::string_view text) override {
    console.append(text);
    if (on_console) on_console(text);
  }
  // Called with every console message as it is written (on the run's own
  // thread), for a test that acts at a moment of the run.
  std::function<void(std::string_view)> on_console;
  bool ConsoleIsTerminal() override { return terminal; }
  void Flush() override {}

  // Makes `call` on the Linux path `path` (as MapPath gives it) fail with
  // `err`, as a failing disk or a refused permission would, for every run
  // with this Env; 0 takes the fault away.
  void FailFile(const std::string& path, FileCall call, int err) { faults_[{path, call}] = err; }
  int FileFault(const std::string& path, FileCall call) override {
    const auto it = faults_.find({path, call});
    return it == faults_.end() ? 0 : it->second;
  }

 private:
  std::map<std::pair<std::string, FileCall>, int> faults_;
  std::string start_dir_;
  std::map<std::string, std::string> vars_;
};

// What differs between the systems the tests run on; the bodies are in
// posix_process.cc and windows_process.cc.
//
// True on a POSIX system; false on Windows, where the cases that need
// links, modes, FIFOs, a shell or root say they are skipped
// (ZEP_POSIX_ONLY).
bool OnPosix();
// True when the tests run as root (never on Windows).
bool RunningAsRoot();
// The exit status of a program that std::system ran.
int ExitStatusOf(int system_result);
// The size, modification and change times of `path` itself (not followed
// through a link), in the finest steps the system keeps: what a change to
// it would show in. "" when nothing is there.
std::string FileStamp(const std::string& path);
// Sets the modification time of `path` itself (a link not followed) to
// `seconds` ago.
bool SetAge(const std::string& path, int seconds);

// Makes `path` (emptied first) hold `bytes` at `offset`, with a hole of
// nothing before them (a sparse file, where the file system keeps one).
bool WriteAfterHole(const std::string& path, std::uint64_t offset, const std::string& bytes);
// Gives `path` itself (a link not followed) that owner and group.
bool ChangeOwner(const std::string& path, unsigned uid, unsigned gid);
// Makes a FIFO at `path`: false where the system has none.
bool MakeFifo(const std::string& path);

// Skips the rest of a test on Windows, saying why.
#define ZEP_POSIX_ONLY(reason) \
  if (!::zep::testing::OnPosix()) GTEST_SKIP() << "skipped on Windows: " << (reason)

// How often `what` stands in `text`, overlapping ones counted.
std::size_t CountOf(const std::string& text, const std::string& what);

// A fresh run state on the heap (it is too large for a test's stack).
inline std::unique_ptr<RunState> FreshState() { return std::make_unique<RunState>(); }

// Runs the program at `binary` with `args`, in `dir`, with exactly the
// environment `env_vars` (plus PATH); returns the exit status and fills
// stdout/stderr.
struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};
// With `as`, the program runs as that account (no supplementary groups),
// as root alone may ask; a child that cannot drop to it ends with 126.
struct RunAs {
  unsigned uid;  // uid_t
  unsigned gid;  // gid_t
};
ProgramResult RunBinary(const std::string& binary, const std::string& dir,
                        const std::map<std::string, std::string>& env_vars,
                        const std::vector<std::string>& args = {},
                        std::optional<RunAs> as = std::nullopt);

// The command line that starts `binary`, a program of this build: the
// program itself, or in a cross build (ZEP_TEST_EMULATOR, set from CMake's
// emulator) the target's emulator (qemu-user) with the program after it.
// The machine's own programs (under /usr or /bin) are started as they are.
std::vector<std::string> CommandFor(const std::string& binary);

// Whether CommandFor puts an emulator before the programs of this build.
bool UnderEmulator();

// CommandFor(binary) as words for sh -c, each in single quotes.
std::string ShellCommandFor(const std::string& binary);

// RunBinary with the zep program.
ProgramResult RunProgram(const std::string& dir, const std::map<std::string, std::string>& env_vars,
                         const std::vector<std::string>& args = {},
                         std::optional<RunAs> as = std::nullopt);

// The full path of `name` in the PATH that RunBinary gives its programs, or
// "" when it is not there.
std::string FindProgram(const std::string& name);

}  // namespace zep::testing
