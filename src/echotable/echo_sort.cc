#include "echotable/echo_sort.h"

namespace zep {

int KeyCompare(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    unsigned c = *x, d = *y;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (d >= 'a' && d <= 'z') d -= 'a' - 'A';
    if (c != d) return static_cast<int>(c) - static_cast<int>(d);
    if (c == 0) return 0;
  }
}

void sSort(RunState& rs) {
  int offset = rs.s1;
  if (offset > kMaxRecords) offset = kMaxRecords;
  const int count = offset;
  for (;;) {
    offset /= 2;
    if (offset == 0) return;
    const int Cmprs = count - offset;
    int Swpflg;
    do {
      Swpflg = 1;
      for (int i = 1; i < Cmprs; ++i) {
        Data& lo = rs.EchoData[i];
        Data& hi = rs.EchoData[i + offset];
        if (KeyCompare(lo.EchoID, hi.EchoID) > 0) {
          Data temp = lo;
          lo = hi;
          hi = temp;
          Swpflg = 0;
        }
      }
    } while (Swpflg == 0);
  }
}

void bSearch(const RunState& rs, const char* key, int* avg, int* found) {
  int high = rs.s1 - 1;
  if (high > kMaxRecords - 1) high = kMaxRecords - 1;
  int low = 0;
  *found = 0;
  while (*found != 1 && high >= low) {
    int pos = (high + low) / 2;
    *avg = pos;
    int i = KeyCompare(key, rs.EchoData[pos].EchoID);
    if (i == 0) {
      *found = 1;
    } else if (i < 0) {
      high = pos - 1;
    } else {
      low = pos + 1;
    }
  }
}

}  // namespace zep
