// The systemd units of contrib/systemd as `cmake --install` puts them in
// place: every unit, and the templates as an instance, passes
// `systemd-analyze verify`; they start the installed zep, as the account
// the README names; an instance reads the environment file of its own
// node; and the environment file, read the way systemd reads it, gives zep
// a host it runs on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::FindProgram;
using testing::ReadFile;
using testing::RunBinary;
using testing::TempDir;
using testing::WriteFile;

const std::string kSource = ZEP_SOURCE_DIR;

// The value of `key=` in a unit's text, or "".
std::string Setting(const std::string& unit, const std::string& key) {
  std::istringstream in(unit);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// This build installed under a prefix of the test's own, as `make install
// PREFIX=` installs it.
struct InstalledUnits : ::testing::Test {
  void SetUp() override {
    const std::string cmake = FindProgram("cmake");
    ASSERT_NE(cmake, "");
    auto r = RunBinary(cmake, dir.path(), {}, {"--install", ZEP_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string Unit(const std::string& name) { return ReadFile(units + name); }

  TempDir dir;
  const std::string prefix = dir / "prefix";
  const std::string units = prefix + "/lib/systemd/system/";
  const std::vector<std::string> kUnits = {"zep.service", "zep.timer", "zep@.service", "zep@.timer",
                                           "zep-mail@.service"};
};

TEST_F(InstalledUnits, AreInSystemdsUnitDirectoryAndAmongTheExamples) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(units)) {
    found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, std::set<std::string>(kUnits.begin(), kUnits.end()));
  for (const std::string& unit : kUnits) {
    EXPECT_EQ(ReadFile(prefix + "/share/doc/zep/examples/" + unit), Unit(unit)) << unit;
  }
  EXPECT_EQ(ReadFile(prefix + "/share/doc/zep/examples/zep.env"),
            ReadFile(kSource + "/contrib/systemd/zep.env"));
}

TEST_F(InstalledUnits, StartTheInstalledZepAfterTheClockIsSet) {
  for (const char* service : {"zep.service", "zep@.service"}) {
    const std::string unit = Unit(service);
    EXPECT_EQ(Setting(unit, "ExecStart"), prefix + "/bin/zep /D:3") << service;
    EXPECT_EQ(Setting(unit, "After"), "time-sync.target") << service;
    EXPECT_EQ(Setting(unit, "Wants"), "time-sync.target") << service;
  }
  EXPECT_EQ(Setting(Unit("zep.service"), "EnvironmentFile"), "/etc/default/zep");
  EXPECT_EQ(Setting(Unit("zep@.service"), "EnvironmentFile"), "/etc/default/zep-%i");
}

TEST_F(InstalledUnits, PassSystemdAnalyzeVerifyAsUnitsAndAsInstances) {
  const std::string analyze = FindProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed (Debian: systemd)";
  // verify wants the programs and man pages that the units name: the
  // installed ones, the pages found through MANPATH.
  std::vector<std::string> args = {"verify"};
  for (const std::string& unit : kUnits) args.push_back(units + unit);
  for (const char* instance :
       {"zep@node1.service", "zep@node1.timer", "zep-mail@zep@node1.service.service"}) {
    args.push_back(units + instance);
  }
  auto r = RunBinary(analyze, dir.path(), {{"MANPATH", prefix + "/share/man"}}, args);
  EXPECT_EQ(r.status, 0);
  // It names every unknown key or bad value it passes over, and exits 0.
  EXPECT_EQ(r.out + r.err, "");
}

// systemd-analyze verify passes a unit whose User= names no account, so the
// account is checked against the one the README documents.
TEST_F(InstalledUnits, RunAsTheAccountTheReadmeNames) {
  std::string readme = ReadFile(kSource + "/README.md");
  std::replace(readme.begin(), readme.end(), '\n', ' ');
  const std::string sentence =
      "`User=` in the service names the account that owns the host's "
      "files (`";
  const std::size_t at = readme.find(sentence);
  ASSERT_NE(at, std::string::npos) << "the README no longer names the account";
  const std::size_t from = at + sentence.size();
  const std::string account = readme.substr(from, readme.find('`', from) - from);
  EXPECT_EQ(account, "bbs");
  for (const char* service : {"zep.service", "zep@.service"}) {
    EXPECT_EQ(Setting(Unit(service), "User"), account) << service;
  }
}

// systemd itself expands the instance's environment file: the copy checked
// starts, before zep, the program at that very path under the test's
// directory, which verify finds only where %i became the instance's name.
TEST_F(InstalledUnits, AnInstanceReadsTheEnvironmentFileOfItsNode) {
  const std::string analyze = FindProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed (Debian: systemd)";
  std::string unit = Unit("zep@.service");
  const std::string env_file = Setting(unit, "EnvironmentFile");
  ASSERT_EQ(env_file, "/etc/default/zep-%i");
  unit.replace(unit.find("ExecStart="), 0, "ExecStartPre=" + dir.path() + env_file + "\n");
  WriteFile(dir / "units/zep@.service", unit);
  auto verify = [&](const std::string& node) {
    const std::string program = dir / ("etc/default/zep-" + node);
    WriteFile(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    auto r =
        RunBinary(analyze, dir.path(), {}, {"verify", "--man=no", dir / "units/zep@node1.service"});
    std::filesystem::remove(program);
    return r;
  };
  auto r = verify("node1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  r = verify("node2");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(dir / "etc/default/zep-node1 is not executable"), std::string::npos)
      << r.err;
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

TEST_F(InstalledUnits, TheServiceRunsZepOnTheHostOfItsEnvironmentFile) {
  if (access(kEnvironmentGenerator, X_OK) != 0) {
    GTEST_SKIP() << "systemd's environment generator is not installed (Debian: systemd)";
  }
  auto vars = ReadLikeSystemd(prefix + "/share/doc/zep/examples/zep.env");
  EXPECT_EQ(vars["GTPATH"], "C:\\GT");
  EXPECT_EQ(vars["ZEP_DRIVE_C"], "/srv/bbs/c");

  // The service's command line with that GTPATH, on a copy of the sample
  // host in place of /srv/bbs/c.
  TempDir drive;
  std::filesystem::copy(kSource + "/examples/host", drive.path(),
                        std::filesystem::copy_options::recursive);
  std::istringstream words(Setting(Unit("zep.service"), "ExecStart"));
  std::vector<std::string> command;
  for (std::string w; words >> w;) command.push_back(w);
  ASSERT_FALSE(command.empty());
  const std::string program = command.front();
  command.erase(command.begin());
  auto r = RunBinary(program, drive.path(),
                     {{"GTPATH", vars["GTPATH"]}, {"ZEP_DRIVE_C", drive.path()}}, command);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(drive / "GT/ZEP.BBS"), "<missing>") << r.err;
}

}  // namespace
}  // namespace zep
