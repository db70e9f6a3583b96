// The packet-name rule on any name: a name of at least 12 characters
// carries the echo ID "E" + characters 10, 11, "/", 5, 6, 7 and the receipt
// day 1 to 4, each ending early at a zero byte; a shorter one carries none.
// The counted and the zero-terminated forms agree.
#include <cstring>
#include <string>

#include "fuzz_host.h"
#include "inputs/packet_name.h"

namespace zep::fuzz {
namespace {

// "E" and the characters of `name` at 10, 11, a "/", 5, 6 and 7, up to the
// first zero byte among them.
std::string Key(const std::string& name) {
  std::string out = "E";
  for (char c : {name[10], name[11], '/', name[5], name[6], name[7]}) {
    if (c == '\0') break;
    out += c;
  }
  return out;
}

// Characters 1 to 4 of `name`, up to the first zero byte.
std::string Day(const std::string& name) { return std::string(name.c_str() + 1, 4).c_str(); }

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zep;
  using namespace zep::fuzz;
  std::string name(reinterpret_cast<const char*>(data), size);
  char key[8] = "garbage";
  char day[5] = "junk";
  bool carries = ReadPacketName(name.c_str(), name.size(), key, day);
  FUZZ_CHECK(carries == (size >= 12));
  FUZZ_CHECK(strnlen(key, sizeof key) < sizeof key && strnlen(day, sizeof day) < sizeof day);
  if (!carries) {
    FUZZ_CHECK(key[0] == '\0' && day[0] == '\0');
  } else {
    FUZZ_CHECK(std::string(key) == Key(name));
    FUZZ_CHECK(std::string(day) == Day(name));
  }
  // The zero-terminated form reads the name up to its first zero byte.
  char key2[8];
  char day2[5];
  std::size_t len = strnlen(name.c_str(), name.size());
  bool carries2 = ReadPacketName(name.c_str(), key2, day2);
  FUZZ_CHECK(carries2 == (len >= 12));
  if (len == name.size()) {
    FUZZ_CHECK(std::strcmp(key, key2) == 0 && std::strcmp(day, day2) == 0);
  }
  return 0;
}
