// The bagger log reader on any GBAG.LOG against a small table (a fresh
// stamp or one from an earlier run, by the input's length). Checked: no
// record comes, goes or moves; the stamp keeps a date that is empty or
// begins with a digit, so the next run still takes the table; every day
// counter is its old value plus the days closed, or at most the days closed
// (a receipt cleared it on the way); a received echo has counted 0 days;
// after a day close a sponsored echo has counted 0 days too.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_host.h"
#include "inputs/gbag_log.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"

namespace zep::fuzz {
namespace {

void Echo(RunState& rs, const char* id, int16_t days, int16_t sponsor) {
  testing::AppendEcho(rs.table, {.id = id,
                                 .no_days = days,
                                 .day = sponsor ? " NA " : "1127",
                                 .name = "AN ECHO",
                                 .source = sponsor ? "SPONSOR" : "123/456",
                                 .sysop = "SYSOP",
                                 .net_node = "1/100",
                                 .sponsor = sponsor,
                                 .rout_check = 1});
}

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zep;
  using namespace zep::fuzz;
  FuzzHost& host = FuzzHost::Get();
  host.Clear();
  testing::WriteFile(host.Gt("GBAG.LOG"), std::string(reinterpret_cast<const char*>(data), size));
  auto env = host.MakeEnv();
  auto rs = testing::FreshState();
  SetText(rs->gtpath, "C:\\GT\\");
  SetText(rs->year, "1994");
  const bool fresh = size % 2 == 0;
  rs->table.NewStamp();
  if (!fresh) testing::SetStamp(rs->table, "11-30", "01:10", "1994");
  rs->table.s1 = 1;
  Echo(*rs, "E07/002", 0, 1);
  Echo(*rs, "E12/345", 0, 0);
  Echo(*rs, "E40/101", 3, 0);
  Echo(*rs, "E99/999", 32000, 0);
  std::vector<std::string> ids;
  std::vector<int> before;
  for (int i = 0; i < rs->table.s1; ++i) {
    ids.emplace_back(rs->table.EchoData[i].EchoID);
    before.push_back(rs->table.EchoData[i].NoDays);
  }

  GetGbaginfo(*rs, *env);
  CheckState(*rs);
  FUZZ_CHECK(rs->table.s1 == static_cast<int16_t>(ids.size()));
  const char first = rs->table.StampDate()[0];
  FUZZ_CHECK(first == '\0' || (first >= '0' && first <= '9'));
  const int closed = static_cast<int>(testing::CountOf(env->console, "\r\nEchoDayAdd..."));
  for (int i = 1; i < rs->table.s1; ++i) {
    const Data& d = rs->table.EchoData[i];
    const int was = before[static_cast<std::size_t>(i)];
    FUZZ_CHECK(ids[static_cast<std::size_t>(i)] == d.EchoID);
    FUZZ_CHECK(d.ConRec == 0 || d.ConRec == 1);
    FUZZ_CHECK(d.RecDup == 0 || d.RecDup == 1);
    FUZZ_CHECK(d.NoDays >= 0);
    const int expect = was + closed > 32767 ? 32767 : was + closed;
    FUZZ_CHECK(d.NoDays == expect || d.NoDays <= closed);
    if (d.ConRec == 1) FUZZ_CHECK(d.NoDays == 0);
    if (d.Sponsor == 1 && closed > 0) FUZZ_CHECK(d.NoDays == 0);
  }
  return 0;
}
