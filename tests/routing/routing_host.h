// A temporary host for the routing tests: drive C: is a temporary directory,
// the host directory is C:\GT\ (gtpath), the run starts in C:\CWD, and the
// routing file is C:\GT\ROUTING.BBS.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep::testing {

struct RoutingHost {
  TempDir dir;
  TestEnv env{dir / "CWD"};
  std::unique_ptr<RunState> rs = FreshState();

  RoutingHost() {
    MakeDirs(dir / "CWD");
    MakeDirs(dir / "GT");
    env.Set("ZEP_DRIVE_C", dir.path());
    SetText(rs->gtpath, "C:\\GT\\");
    SetText(rs->RoutInstFile, "C:\\GT\\ROUTING.BBS");
    SetText(rs->MessDistFile, "C:\\GT\\ROUTING.BBS");
  }

  // Writes a file of the host directory.
  void Host(const std::string& name, const std::string& text) {
    WriteFile(dir / ("GT/" + name), text);
  }
  // Writes a file of the directory the run starts in.
  void Cwd(const std::string& name, const std::string& text) {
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

  // How often `text` stands in the console.
  int Said(const std::string& text) const {
    int n = 0;
    for (auto p = env.console.find(text); p != std::string::npos; p = env.console.find(text, p + 1))
      ++n;
    return n;
  }
};

}  // namespace zep::testing
