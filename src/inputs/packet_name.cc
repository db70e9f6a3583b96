#include "inputs/packet_name.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep {

void FormEchoID(char (&id)[8], char c1, char c2, char c3, char c4, char c5) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto at = [](char c, int byte) {
      return std::uint64_t{static_cast<unsigned char>(c)} << (8 * byte);
    };
    std::uint64_t w =
        at('E', 0) | at(c1, 1) | at(c2, 2) | at('/', 3) | at(c3, 4) | at(c4, 5) | at(c5, 6);
    // The text ends at the first zero byte (byte 7 at the latest): the
    // bytes after it become zero too.
    w = CutAtZeroByte(w);
    std::memcpy(id, &w, sizeof id);  // written whole at once: a search reads it so
  } else {
    char chars[8] = {'E', c1, c2, '/', c3, c4, c5, '\0'};
    bool ended = false;
    for (char& c : chars) {
      ended = ended || c == '\0';
      if (ended) c = '\0';
    }
    std::memcpy(id, chars, sizeof id);
  }
}

bool ReadPacketName(const char* name, std::size_t len, char (&key)[8], char (&day)[5]) {
  if (len < 12) {
    key[0] = '\0';
    day[0] = '\0';
    return false;
  }
  FormEchoID(key, name[10], name[11], name[5], name[6], name[7]);
  ReadReceiptDay(name, day);
  return true;
}

void ReadReceiptDay(const char* name, char (&day)[5]) {
  std::memcpy(day, name + 1, 4);  // a name of 12 characters or more
  day[4] = '\0';
}

bool ReadPacketName(const char* name, char (&key)[8], char (&day)[5]) {
  return ReadPacketName(name, strnlen(name, 12), key, day);  // only 12 or more counts
}

}  // namespace zep
