// The systemd examples of contrib/systemd: the service and the timer pass
// `systemd-analyze verify`, and the environment file, read the way systemd
// reads it, gives zep a host it runs on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::FindProgram;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

const std::string kUnits = std::string(ZEP_SOURCE_DIR) + "/contrib/systemd/";
const std::string kInstalledZep = "/usr/bin/zep";

// The value of `key=` in a unit's text, or "".
std::string Setting(const std::string& unit, const std::string& key) {
  std::istringstream in(unit);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

TEST(SystemdUnits, PassSystemdAnalyzeVerify) {
  std::string analyze = FindProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed (Debian: systemd)";
  // verify wants the programs and man pages that the units name: the copy
  // verified starts the zep of this build in place of the installed one,
  // and finds the man page through MANPATH.
  TempDir dir;
  std::string service = ReadFile(kUnits + "zep.service");
  ASSERT_EQ(Setting(service, "ExecStart").rfind(kInstalledZep + " ", 0), 0u) << service;
  service.replace(service.find("ExecStart=" + kInstalledZep), 10 + kInstalledZep.size(),
                  std::string("ExecStart=") + ZEP_BINARY);
  WriteFile(dir / "units/zep.service", service);
  WriteFile(dir / "units/zep.timer", ReadFile(kUnits + "zep.timer"));
  WriteFile(dir / "man/man1/zep.1", ReadFile(std::string(ZEP_SOURCE_DIR) + "/man/zep.1"));
  auto r = RunBinary(analyze, dir.path(), {{"MANPATH", dir / "man"}},
                     {"verify", dir / "units/zep.service", dir / "units/zep.timer"});
  EXPECT_EQ(r.status, 0);
  // It names every unknown key or bad value it passes over, and exits 0.
  EXPECT_EQ(r.out + r.err, "");
}

// systemd's parser of environment files (the one EnvironmentFile= uses; the
// user environment generator reads environment.d files with it and prints
// what it read, quoting values as the shell would).
const char kEnvironmentGenerator[] =
    "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";

std::map<std::string, std::string> ReadLikeSystemd(const std::string& env_file) {
  TempDir dir;
  WriteFile(dir / "config/environment.d/50-zep.conf", ReadFile(env_file));
  auto r = RunBinary(kEnvironmentGenerator, dir.path(), {{"XDG_CONFIG_HOME", dir / "config"}});
  std::map<std::string, std::string> vars;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string plain;
      for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        plain += value[i];
      }
      value = plain;
    }
    vars[line.substr(0, eq)] = value;
  }
  return vars;
}

TEST(SystemdUnits, TheServiceRunsZepOnTheHostOfItsEnvironmentFile) {
  if (access(kEnvironmentGenerator, X_OK) != 0) {
    GTEST_SKIP() << "systemd's environment generator is not installed (Debian: systemd)";
  }
  const std::string service = ReadFile(kUnits + "zep.service");
  EXPECT_EQ(Setting(service, "EnvironmentFile"), "/etc/default/zep");
  auto vars = ReadLikeSystemd(kUnits + "zep.env");
  EXPECT_EQ(vars["GTPATH"], "C:\\GT");
  EXPECT_EQ(vars["ZEP_DRIVE_C"], "/srv/bbs/c");

  // The service's command line with that GTPATH, on a copy of the sample
  // host in place of /srv/bbs/c.
  TempDir drive;
  std::filesystem::copy(std::string(ZEP_SOURCE_DIR) + "/examples/host", drive.path(),
                        std::filesystem::copy_options::recursive);
  std::istringstream words(Setting(service, "ExecStart").substr(kInstalledZep.size()));
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  auto r =
      RunProgram(drive.path(), {{"GTPATH", vars["GTPATH"]}, {"ZEP_DRIVE_C", drive.path()}}, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(drive / "GT/ZEP.BBS"), "<missing>") << r.err;
}

}  // namespace
}  // namespace zep
