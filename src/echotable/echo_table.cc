#include "echotable/echo_table.h"

#include <cstring>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep {

int EchoTable::InUse() const {
  if (s1 < 0) return 0;
  return s1 > kMaxRecords ? kMaxRecords : s1;
}

void EchoTable::SetStampDate(const char* date) { SetText(EchoData[0].EchoID, date); }
void EchoTable::SetStampTime(const char* time) { SetText(EchoData[0].Source, time); }
void EchoTable::SetStampYear(const char* year) { SetText(EchoData[0].EchoDay, year); }

bool EchoTable::FreshStamp() const { return std::strcmp(StampDate(), "00-00") == 0; }

void EchoTable::NewStamp() {
  Data& stamp = EchoData[0];
  stamp.NoDays = 0;
  SetStampDate("00-00");
  SetStampYear("0000");
  SetText(stamp.EchoName, "0");
  SetStampTime("00:00");
  SetText(stamp.sysop, "0");
  SetText(stamp.NetNode, "0");
  stamp.ConMessDist = 0;
  stamp.ConRec = 0;
  stamp.RecDup = 0;
  stamp.Sponsor = 0;
  stamp.RoutCheck = 0;
}

bool EchoTable::Add(const Data& rec) {
  if (Full()) return false;
  EchoData[s1] = rec;
  ++s1;
  sSort(*this);
  return true;
}

void EchoTable::Drop(int i) {
  SetText(EchoData[i].EchoID, "zzzzzzz");
  sSort(*this);
  --s1;
}

void sSort(EchoTable& table) {
  int offset = table.InUse();
  const int count = offset;
  for (;;) {
    offset /= 2;
    if (offset == 0) return;
    const int Cmprs = count - offset;
    int Swpflg;
    do {
      Swpflg = 1;
      for (int i = 1; i < Cmprs; ++i) {
        Data& lo = table.EchoData[i];
        Data& hi = table.EchoData[i + offset];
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

void bSearch(const EchoTable& table, const char* key, int* avg, int* found) {
  int high = table.InUse() - 1;
  int low = 0;
  *found = 0;
  while (*found != 1 && high >= low) {
    int pos = (high + low) / 2;
    *avg = pos;
    int i = KeyCompare(key, table.EchoData[pos].EchoID);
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
