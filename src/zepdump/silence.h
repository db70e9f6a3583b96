// What zepdump reads out of an echo record's day count and last day: whether
// the echo is silent, and whether its last day is a receipt day or a mark.
#pragma once

#include <cstring>

#include "echotable/echo_record.h"

namespace zep {

// An echo is silent when it has gone at least `days` days (the threshold,
// as /D: gives it to zep) without mail.
inline bool Silent(const Data& d, int days) { return d.NoDays >= days; }

// The mark that the echo's last day holds instead of a receipt day: "RET ",
// "REN ", "DOWN" (from the echo list) or " NA " (this system sponsors it);
// nullptr for a receipt day or "None".
inline const char* DayMark(const Data& d) {
  for (const char* mark : {"RET ", "REN ", "DOWN", " NA "}) {
    if (strncmp(d.EchoDay, mark, sizeof d.EchoDay) == 0) return mark;
  }
  return nullptr;
}

// True when the last day is the day code of a receipt: neither a mark nor
// "None" (never received).
inline bool HasReceiptDay(const Data& d) {
  return DayMark(d) == nullptr && strncmp(d.EchoDay, "None", sizeof d.EchoDay) != 0;
}

}  // namespace zep
