// The zep program: one run over the host that GTPATH names.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/usage.h"
#include "driver/zep.h"
#include "platform/system_env.h"
#include "state/run_state.h"

namespace {
zep::RunState g_state;  // static lifetime, zero at the start
}

int main(int argc, char** argv) {
  zep::SetUpProcess();
  std::vector<std::string> words(argv + 1, argv + argc);
  std::vector<char*> args;
  args.reserve(words.size());
  for (std::string& w : words) args.push_back(w.data());
  // --help or --version is answered on standard output and nothing else
  // happens: no screen, no message, no file.
  if (const char* about = zep::AboutText(static_cast<int>(args.size()), args.data())) {
    if (std::fputs(about, stdout) < 0 || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zep: write error: %s\n", std::strerror(errno));
      return zep::kExitWriteFault;
    }
    return zep::kExitOk;
  }
  zep::SystemEnv env;
  // --check (or -t) reads what a run reads and says what it found, instead
  // of a run; the other words are the options it checks.
  std::vector<char*> options;
  for (char* word : args) {
    if (!zep::IsCheckWord(word)) options.push_back(word);
  }
  int status = options.size() < args.size()
                   ? zep::RunCheck(g_state, env, static_cast<int>(options.size()), options.data())
                   : zep::RunZep(g_state, env, static_cast<int>(args.size()), args.data());
  env.Finish();
  return status;
}
