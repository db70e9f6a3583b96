// The host a phase test runs on: drive C: is a temporary directory, the
// host directory is C:\GT\ (gtpath), and the run state holds a table with a
// fresh stamp and no echo (s1 1). The run starts in the drive's root, or in
// the directory of it that the test names.
#pragma once

#include <memory>
#include <string>

#include "platform/fixed_text.h"
#include "state/run_state.h"
#include "support/test_env.h"

namespace zep::testing {

struct PhaseHost {
  explicit PhaseHost(const std::string& start = "")
      : env(start.empty() ? dir.path() : dir / start) {
    if (!start.empty()) MakeDirs(dir / start);
    MakeDirs(dir / "GT");
    env.Set("ZEP_DRIVE_C", dir.path());
    SetText(rs->gtpath, "C:\\GT\\");
    rs->table.NewStamp();
    rs->table.s1 = 1;
  }

  // Writes a file of the host directory.
  void Host(const std::string& name, const std::string& text) const {
    WriteFile(dir / ("GT/" + name), text);
  }

  // How often `text` stands in the console.
  int Said(const std::string& text) const { return static_cast<int>(CountOf(env.console, text)); }

  TempDir dir;
  TestEnv env;
  std::unique_ptr<RunState> rs = FreshState();
};

}  // namespace zep::testing
