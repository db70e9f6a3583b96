// The echo list reader on any ECHOLIST.BBS against a small table. It only
// fills fields: no record comes or goes or changes its echo ID, every text
// stays in its field, EchoDay is the old day or a status mark, and the error
// lists hold only echos of the table, never more than they can.
#include <cstring>
#include <string>
#include <vector>

#include "echotable/echo_table.h"
#include "fuzz_host.h"
#include "inputs/echo_list.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"

namespace zep::fuzz {
namespace {

void Echo(RunState& rs, const char* id, int16_t sponsor) {
  testing::AppendEcho(rs.table, {.id = id,
                                 .day = "1130",
                                 .name = "NONE",
                                 .source = sponsor ? "SPONSOR" : "123/456",
                                 .sysop = "SYSOP",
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
  testing::WriteFile(host.Gt("ECHOLIST.BBS"),
                     std::string(reinterpret_cast<const char*>(data), size));
  auto env = host.MakeEnv();
  auto rs = testing::FreshState();
  SetText(rs->gtpath, "C:\\GT\\");
  rs->table.SetStampDate("11-30");
  rs->table.s1 = 1;
  for (const char* id : {"E07/002", "E12/345", "E12/346", "E40/099", "E40/101"}) {
    Echo(*rs, id, id[2] == '7');
  }
  std::vector<std::string> ids;
  for (int i = 0; i < rs->table.s1; ++i) ids.emplace_back(rs->table.EchoData[i].EchoID);

  EchoListCheck(*rs, *env);
  CheckState(*rs);
  FUZZ_CHECK(rs->table.s1 == static_cast<int16_t>(ids.size()));
  for (int i = 0; i < rs->table.s1; ++i) {
    const Data& d = rs->table.EchoData[i];
    FUZZ_CHECK(ids[static_cast<std::size_t>(i)] == d.EchoID);
    if (i == 0) continue;
    std::string day = d.EchoDay;
    FUZZ_CHECK(day == "1130" || day == "RET " || day == "REN " || day == "DOWN");
  }
  for (int i = 0; i < rs->e5; ++i) FUZZ_CHECK(InTable(*rs, rs->RetEchoErrs[i]));
  for (int i = 0; i < rs->e6; ++i) {
    FUZZ_CHECK(InTable(*rs, rs->ChgEchoErrs1[i]));
    FUZZ_CHECK(rs->ChgEchoErrs2[i][0] == 'E');
  }
  return 0;
}
