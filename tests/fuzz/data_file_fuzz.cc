// The ZEP.DAT load on any bytes. A load takes every whole record (at most
// the 300 of the table) or refuses the file with a reason; it ends every text
// inside its field, sorts the echo records when they are out of order, and
// changes no other byte but RoutCheck; and the table it took saves and loads
// again to the very same records.
#include <cstring>

#include "echotable/data_file.h"
#include "echotable/echo_record.h"
#include "fuzz_host.h"
#include "platform/fixed_text.h"

namespace zep::fuzz {
namespace {

struct Field {
  std::size_t offset, width;
};
constexpr Field kTexts[] = {{2, 8}, {10, 5}, {15, 30}, {45, 8}, {53, 20}, {73, 8}};

// True when the loaded record differs from its file bytes only where the
// load may change it.
bool SameAsFile(const unsigned char* file, const Data& rec, bool echo_record) {
  unsigned char now[kRecordSize];
  EncodeRecord(rec, now);
  for (std::size_t k = 0; k < kRecordSize; ++k) {
    if (now[k] == file[k]) continue;
    bool allowed = echo_record && (k == 89 || k == 90) && now[k] == 0;
    for (const Field& f : kTexts) {
      bool unended = std::memchr(file + f.offset, 0, f.width) == nullptr;
      if (k == f.offset + f.width - 1 && unended && now[k] == 0) allowed = true;
    }
    if (!allowed) return false;
  }
  return true;
}

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zep;
  using namespace zep::fuzz;
  FuzzHost& host = FuzzHost::Get();
  host.Clear();
  testing::WriteFile(host.Gt("ZEP.DAT"), std::string(reinterpret_cast<const char*>(data), size));
  auto env = host.MakeEnv();
  auto rs = testing::FreshState();
  SetText(rs->gtpath, "C:\\GT\\");

  std::uint64_t seen = 0;
  LoadResult result = GetData(rs->table, *env, rs->gtpath, &seen);
  const std::size_t whole = size / kRecordSize;
  switch (result) {
    case LoadResult::kLoaded:
      FUZZ_CHECK(whole >= 1 && whole <= static_cast<std::size_t>(kMaxRecords));
      FUZZ_CHECK(static_cast<std::size_t>(rs->table.s1) == whole);
      break;
    case LoadResult::kNoRecord:
      FUZZ_CHECK(whole == 0 && rs->table.s1 == 0 && seen == size);
      break;
    case LoadResult::kAbsent:
      FUZZ_CHECK(false);  // the file is there
      break;
    case LoadResult::kTooLarge:
      FUZZ_CHECK(whole > static_cast<std::size_t>(kMaxRecords));
      FUZZ_CHECK(env->console.find("more than 300 records") != std::string::npos);
      break;
    case LoadResult::kNotATable:
      FUZZ_CHECK(whole >= 1 && whole <= static_cast<std::size_t>(kMaxRecords) && rs->table.s1 == 0);
      FUZZ_CHECK(data[2] != 0 && (data[2] < '0' || data[2] > '9'));
      FUZZ_CHECK(env->console.find("it is no ZEP table") != std::string::npos);
      break;
    case LoadResult::kUnreadable:
      FUZZ_CHECK(!"an ordinary readable file was refused as unreadable");
  }
  CheckState(*rs);
  if (result != LoadResult::kLoaded) return 0;
  // Record for record as in the file, unless the load had to sort them.
  if (env->console.find("it is sorted") == std::string::npos) {
    for (int i = 0; i < rs->table.s1; ++i) {
      FUZZ_CHECK(SameAsFile(data + i * kRecordSize, rs->table.EchoData[i], i > 0));
    }
  }
  CheckSorted(*rs);

  FUZZ_CHECK(SaveData(rs->table, *env, rs->gtpath, true));
  std::string saved = testing::ReadFile(host.Gt("ZEP.DAT"));
  FUZZ_CHECK(saved.size() == whole * kRecordSize);
  auto again = testing::FreshState();
  SetText(again->gtpath, "C:\\GT\\");
  FUZZ_CHECK(GetData(again->table, *env, again->gtpath) == LoadResult::kLoaded);
  FUZZ_CHECK(again->table.s1 == rs->table.s1);
  FUZZ_CHECK(std::memcmp(again->table.EchoData, rs->table.EchoData, sizeof(Data) * rs->table.s1) ==
             0);
  return 0;
}
