// The zepdump program: shows or checks ZEP.DAT; it never writes a file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system_env.h"
#include "zepdump/zepdump.h"

namespace {

// The real environment, with a console that says nothing: zepdump states
// every problem itself, as one line on standard error.
class QuietEnv : public zep::SystemEnv {
 public:
  void WriteConsole(std::string_view) override {}
};

bool WriteAll(const std::string& text, std::FILE* stream) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  zep::SetUpProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  QuietEnv env;
  std::string out;
  std::string err;
  int status = zep::RunZepdump(env, args, &out, &err);
  if (!WriteAll(out, stdout)) {
    err += std::string("zepdump: write error: ") + std::strerror(errno) + "\n";
    status = zep::kDumpUnreadable;
  }
  WriteAll(err, stderr);
  return status;
}
