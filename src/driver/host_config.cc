#include "driver/host_config.h"

#include <cstring>

#include "platform/fixed_text.h"

namespace zep {

void GetGTpath(RunState&, Env&) {}
void SetFiles(RunState&, Env&) {}
void CheckOptions(RunState&, Env&, char*) {}
void CheckOptions2(RunState&, Env&, char*) {}
void CheckFileAccess(RunState&, Env&) {}

void Strip(int Num, char* option) {
  std::size_t len = std::strlen(option);
  std::size_t n = Num < 0 ? 0 : static_cast<std::size_t>(Num);
  if (n >= len) {
    option[0] = '\0';
  } else {
    std::memmove(option, option + n, len - n + 1);
  }
  UpperAscii(option);
}

}  // namespace zep
