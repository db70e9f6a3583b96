// A temporary host for the routing tests: the phase host with the run
// started in C:\CWD and the routing file C:\GT\ROUTING.BBS.
#pragma once

#include <string>
#include <vector>

#include "platform/fixed_text.h"
#include "state/run_state.h"
#include "support/echo_tables.h"
#include "support/phase_host.h"
#include "support/test_env.h"

namespace zep::testing {

struct RoutingHost : PhaseHost {
  RoutingHost() : PhaseHost("CWD") {
    SetText(rs->RoutInstFile, "C:\\GT\\ROUTING.BBS");
    SetText(rs->MessDistFile, "C:\\GT\\ROUTING.BBS");
  }

  // Writes a file of the directory the run starts in.
  void Cwd(const std::string& name, const std::string& text) const {
    WriteFile(dir / ("CWD/" + name), text);
  }

  // An echo table of the stamp record and the echos `ids` in this order,
  // as a load leaves it (RoutCheck 0); each echo's NoDays is its index.
  void Table(const std::vector<std::string>& ids) {
    rs->table.NewStamp();
    rs->table.SetStampDate("01-02");
    rs->table.s1 = 1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      AppendEcho(rs->table, {.id = ids[i].c_str(),
                             .no_days = static_cast<int>(i + 1),
                             .day = "A1B2",
                             .name = "SOME ECHO",
                             .source = "001/001",
                             .sysop = "",
                             .net_node = ""});
    }
  }

  // The echo IDs of records 1 to s1 - 1.
  std::vector<std::string> Ids() const { return EchoIds(rs->table); }
};

}  // namespace zep::testing
