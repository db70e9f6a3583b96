#include "echotable/echo_record.h"

#include <cstring>

namespace zep {

Data DecodeRecord(const unsigned char (&bytes)[kRecordSize]) {
  Data d;
  std::memcpy(static_cast<void*>(&d), bytes, kRecordSize);
  return d;
}

void EncodeRecord(const Data& rec, unsigned char (&bytes)[kRecordSize]) {
  std::memcpy(bytes, static_cast<const void*>(&rec), kRecordSize);
}

}  // namespace zep
