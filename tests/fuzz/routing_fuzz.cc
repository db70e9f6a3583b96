// The routing file walk with both section readers, then the echo table
// update, on a routing file from the input. The input is cut at lines "##"
// into ROUTING.BBS, MORE.RTE (in the host directory) and CUR.RTE (in the
// directory the run starts in), so that include lines find files of the
// fuzzer's own host. The table begins with three echos.
//
// Checked: everything stays in its bounds; the table is sorted and holds
// each echo once; every routed echo has a record while the table has room;
// a record survives exactly when a routing line names it, or when the
// routing instructions could not be read whole or were not there at all
// (then every record stays);
// RoutDat holds every pair of entries for one echo, up to its capacity.
#include <cstring>

#include "echotable/echo_table.h"
#include "fuzz_host.h"
#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "routing/mess_dist.h"
#include "routing/rout_inst.h"
#include "routing/rout_update.h"
#include "support/echo_tables.h"

namespace zep::fuzz {
namespace {

void Echo(RunState& rs, const char* id, const char* source) {
  testing::AppendEcho(rs.table, {.id = id,
                                 .no_days = 3,
                                 .day = "1130",
                                 .name = "AN ECHO",
                                 .source = source,
                                 .sysop = "SYSOP",
                                 .net_node = "1/100"});
}

void Table(RunState& rs) {
  SetText(rs.gtpath, "C:\\GT\\");
  SetText(rs.RoutInstFile, "C:\\GT\\ROUTING.BBS");
  SetText(rs.MessDistFile, "C:\\GT\\ROUTING.BBS");
  rs.table.SetStampDate("11-30");
  rs.table.s1 = 1;
  Echo(rs, "E07/002", "SPONSOR");
  Echo(rs, "E12/345", "123/456");
  Echo(rs, "E40/101", "222/333");
}

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zep;
  using namespace zep::fuzz;
  FuzzHost& host = FuzzHost::Get();
  host.Clear();
  std::vector<std::string> parts = SplitParts(data, size, 3);
  testing::WriteFile(host.Gt("ROUTING.BBS"), Confine(parts[0]));
  testing::WriteFile(host.Gt("MORE.RTE"), parts[1]);
  testing::WriteFile(host.Root("CUR.RTE"), parts[2]);
  auto env = host.MakeEnv();

  // The routing list as the reader sees it.
  auto probe = testing::FreshState();
  Table(*probe);
  auto list = std::make_unique<RoutList>();
  WalkResult walk = RoutInstRead(*probe, *env, *list);
  FUZZ_CHECK(list->count >= 0 && list->count <= kRoutListSize);
  for (int i = 0; i < list->count; ++i) {
    FUZZ_CHECK(strnlen(list->RoutInst[i], 8) < 8 && strnlen(list->Source[i], 8) < 8);
    FUZZ_CHECK(list->RoutInst[i][0] == 'E' && list->RoutInst[i][3] == '/');
    FUZZ_CHECK(list->Sponsor[i] == 0 || list->Sponsor[i] == 1);
    FUZZ_CHECK((list->Sponsor[i] == 1) == (std::strcmp(list->Source[i], "SPONSOR") == 0));
  }
  long pairs = 0;
  for (int i = 0; i < list->count; ++i) {
    for (int j = i + 1; j < list->count; ++j) {
      pairs += KeyCompare(list->RoutInst[i], list->RoutInst[j]) == 0;
    }
  }

  // The phases, in the order of a run.
  auto rs = testing::FreshState();
  Table(*rs);
  RoutInstCheck(*rs, *env);
  SetFalse(*rs, *env);
  DeleteOldEchos(*rs, *env);
  sSort(rs->table);
  MessDistCheck(*rs, *env);
  CheckState(*rs);
  CheckSorted(*rs);
  for (int i = 1; i + 1 < rs->table.s1; ++i) {
    FUZZ_CHECK(KeyCompare(rs->table.EchoData[i].EchoID, rs->table.EchoData[i + 1].EchoID) != 0);
  }

  const bool whole = walk == WalkResult::kWhole && list->LeftOut.count == 0 && list->SectionSeen;
  FUZZ_CHECK(rs->KeepEchos == (whole ? 0 : 1));
  if (walk != WalkResult::kUnopened) {
    FUZZ_CHECK(rs->e1 == (pairs < kRoutDatSize ? pairs : kRoutDatSize));
    // Every routed echo has a record, unless the table was full when it came:
    // then it waits (said on the console) while the stale records are dropped
    // to make room for the next run.
    const bool table_was_full = env->console.find("The echo table is full") != std::string::npos;
    if (!table_was_full) {
      for (int i = 0; i < list->count; ++i) FUZZ_CHECK(InTable(*rs, list->RoutInst[i]));
    }
  }
  for (const char* id : {"E07/002", "E12/345", "E40/101"}) {
    bool routed = false;
    for (int i = 0; i < list->count; ++i) routed = routed || KeyCompare(list->RoutInst[i], id) == 0;
    FUZZ_CHECK(InTable(*rs, id) == (routed || !whole));
  }
  for (int i = 1; i < rs->table.s1; ++i) FUZZ_CHECK(rs->table.EchoData[i].RoutCheck == 1 || !whole);
  return 0;
}
