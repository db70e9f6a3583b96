#include "inputs/packet_name.h"

#include <cstring>

#include "platform/fixed_text.h"

namespace zep {

void FormEchoID(char (&id)[8], char c1, char c2, char c3, char c4, char c5) {
  const char chars[7] = {'E', c1, c2, '/', c3, c4, c5};
  SetTextN(id, chars, sizeof chars);  // ends at the first zero byte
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

void ReadReceiptDay(const char* name, char (&day)[5]) { SetTextN(day, name + 1, 4); }

bool ReadPacketName(const char* name, char (&key)[8], char (&day)[5]) {
  return ReadPacketName(name, std::strlen(name), key, day);
}

}  // namespace zep
