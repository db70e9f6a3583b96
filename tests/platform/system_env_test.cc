#include "platform/system_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep {
namespace {

// Everything zep writes to a terminal of `rows` rows, run without GTPATH (it
// ends at the gate after its messages) and with the words `args`.
std::string RunOnTerminal(int rows, std::vector<std::string> args = {}) {
  testing::TempDir dir;
  struct winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = 80;
  std::vector<std::string> command = testing::CommandFor(ZEP_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    char term[] = "TERM=xterm";
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {term, path, nullptr};
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has gone
    out.append(buf, static_cast<std::size_t>(n));
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return out;
}

TEST(Terminal, ClearsOpensTheWindowAndRestoresTheTerminal) {
  std::string out = RunOnTerminal(25);
  std::size_t clear = out.find("\x1b[2J\x1b[H");
  std::size_t banner = out.find("Zeprolinewatcher - Version 1.10");
  std::size_t window = out.find("\x1b[10;24r\x1b[10;1H");
  std::size_t message = out.find("GTPATH not found!  Terminating ZEP!.");
  std::size_t restore = out.find("\x1b[r\x1b[24;1H");
  ASSERT_NE(clear, std::string::npos) << out;
  ASSERT_NE(window, std::string::npos) << out;
  ASSERT_NE(restore, std::string::npos) << out;
  EXPECT_LT(clear, banner);
  EXPECT_LT(banner, window);
  EXPECT_LT(window, message);
  EXPECT_LT(message, restore);
  // The window needs no date line: that is for logs.
  EXPECT_EQ(out.find("ZEP run of"), std::string::npos) << out;
}

TEST(Terminal, HelpLeavesTheScreenAlone) {
  for (const char* word : {"--help", "--version"}) {
    SCOPED_TRACE(word);
    std::string out = RunOnTerminal(25, {"/D:3", word});
    EXPECT_NE(out.find(word[2] == 'h' ? "Usage: zep " : "zep (ZEP) 1.10"), std::string::npos)
        << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;  // no clearing, no window
    EXPECT_EQ(out.find("Zeprolinewatcher"), std::string::npos) << out;
  }
}

TEST(Terminal, WindowIsClampedToASmallTerminal) {
  std::string out = RunOnTerminal(20);
  EXPECT_NE(out.find("\x1b[10;20r"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[r\x1b[20;1H"), std::string::npos) << out;
}

// Standard error sent to a file while the test body runs; what reached the
// file is read back at any moment.
class StderrToFile {
 public:
  StderrToFile() : path_(dir_ / "stderr") {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrToFile() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  std::string Written() const { return testing::ReadFile(path_); }

 private:
  testing::TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

TEST(PlainConsole, ManyLinesArriveWholeInOrderAndUnlessFlushedAtTheEnd) {
  // Without TERM the console is plain even if standard error were a terminal.
  std::string written_before_flush, written_after_flush, written_at_finish;
  std::string expected;
  {
    StderrToFile capture;
    const char* term = std::getenv("TERM");
    std::string saved_term = term != nullptr ? term : "";
    unsetenv("TERM");
    SystemEnv env;
    if (term != nullptr) setenv("TERM", saved_term.c_str(), 1);
    for (int day = 0; day < 20000; ++day) {
      env.Say("\r\nEchoDayAdd...01:%02d %05d", day % 60, day);
      expected += "\nEchoDayAdd...01:" + std::to_string(100 + day % 60).substr(1) + " " +
                  std::to_string(100000 + day).substr(1);
    }
    written_before_flush = capture.Written();
    env.Flush();
    written_after_flush = capture.Written();
    env.Say("\r\nlast");
    env.Finish();
    written_at_finish = capture.Written();
  }
  // Lines go out in whole blocks while they come; never a CR.
  EXPECT_EQ(written_before_flush, expected.substr(0, written_before_flush.size()));
  EXPECT_EQ(written_after_flush, expected);
  EXPECT_EQ(written_at_finish, expected + "\nlast\n");
}

}  // namespace
}  // namespace zep
