#include "echotable/echo_record.h"

#include <cstring>

namespace zep {

namespace {

int16_t Swap(int16_t v) {
  if constexpr (std::endian::native == std::endian::little) return v;
  auto u = static_cast<uint16_t>(v);
  return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

void SwapAll(Data& d) {
  d.NoDays = Swap(d.NoDays);
  d.ConMessDist = Swap(d.ConMessDist);
  d.ConRec = Swap(d.ConRec);
  d.RecDup = Swap(d.RecDup);
  d.Sponsor = Swap(d.Sponsor);
  d.RoutCheck = Swap(d.RoutCheck);
}

}  // namespace

Data DecodeRecord(const unsigned char (&bytes)[kRecordSize]) {
  Data d;
  std::memcpy(&d, bytes, kRecordSize);
  SwapAll(d);
  return d;
}

void EncodeRecord(const Data& rec, unsigned char (&bytes)[kRecordSize]) {
  Data d = rec;
  SwapAll(d);
  std::memcpy(bytes, &d, kRecordSize);
}

}  // namespace zep
