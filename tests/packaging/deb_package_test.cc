// The Debian package that `make package` builds, built here from this build
// with CPack into a directory of the test's own: what it holds, its control
// fields, what lintian still says of it, and that what it installs runs
// (unpacked with dpkg-deb -x, so that the machine's own packages stay as
// they are).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::FindProgram;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunBinary;
using testing::TempDir;

const std::string kSource = ZEP_SOURCE_DIR;
const char* const kUnits[] = {"zep.service", "zep.timer", "zep@.service", "zep@.timer",
                              "zep-mail@.service"};

// A unit as the package should hold it: the source's, with the path of the
// programs under /usr where the source leaves it open.
std::string PackagedUnit(const std::string& unit) {
  std::string text = ReadFile(kSource + "/contrib/systemd/" + unit);
  if (text == "<missing>") text = ReadFile(kSource + "/contrib/systemd/" + unit + ".in");
  for (std::size_t at; (at = text.find("@ZEP_BINDIR@")) != std::string::npos;) {
    text.replace(at, 12, "/usr/bin");
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of `key=` in a unit's text, or "".
std::string Setting(const std::string& unit, const std::string& key) {
  for (const std::string& line : Lines(unit)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

class DebPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "gzip"}) {
      if (FindProgram(program).empty()) {
        GTEST_SKIP() << program << " is not installed (Debian: cmake, dpkg-dev, gzip)";
      }
    }
    // cpack first makes the build's "preinstall" target (nothing left to do
    // in a build that ctest runs), so two tests must not run it at once in
    // the same build directory.
    const std::string build = ZEP_BUILD_DIR;
    int lock = open((build + "/package-test.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    flock(lock, LOCK_EX);
    ProgramResult r = RunBinary(FindProgram("cpack"), dir.path(), {},
                                {"--config", build + "/CPackConfig.cmake", "-B", dir / "out"});
    close(lock);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
      if (entry.path().extension() == ".deb") deb = entry.path().string();
    }
    ASSERT_NE(deb, "") << r.out;
  }

  ProgramResult DpkgDeb(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.push_back(deb);
    return RunBinary(FindProgram("dpkg-deb"), dir.path(), {}, all);
  }

  std::string Field(const std::string& name) {
    ProgramResult r = DpkgDeb({"-f"});
    for (const std::string& line : Lines(r.out)) {
      if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    }
    return "";
  }

  TempDir dir;
  std::string deb;
};

TEST_F(DebPackage, HoldsTheProgramsTheirPagesTheExamplesAndTheDebianFiles) {
  ProgramResult r = DpkgDeb({"-c"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "-rwxr-xr-x root/root 192608 2026-12-22 09:03 ./usr/bin/zep"
  std::set<std::string> files;
  for (const std::string& line : Lines(r.out)) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    words >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    if (mode[0] == 'd') {
      EXPECT_EQ(mode, "drwxr-xr-x") << line;
      continue;
    }
    EXPECT_EQ(mode, path.find("/bin/") != std::string::npos ? "-rwxr-xr-x" : "-rw-r--r--") << line;
    files.insert(path);
  }
  std::set<std::string> expected = {
      "./usr/bin/zep",
      "./usr/bin/zepdump",
      "./usr/share/man/man1/zep.1.gz",
      "./usr/share/man/man1/zepdump.1.gz",
      "./usr/share/doc/zep/copyright",
      "./usr/share/doc/zep/changelog.Debian.gz",
      "./usr/share/doc/zep/examples/zep.env",
  };
  for (const char* unit : kUnits) {
    expected.insert(std::string("./usr/lib/systemd/system/") + unit);
    expected.insert(std::string("./usr/share/doc/zep/examples/") + unit);
  }
  EXPECT_EQ(files, expected) << r.out;
}

TEST_F(DebPackage, ControlFieldsNameThePackageAndTheVersionOfItsChangelog) {
  EXPECT_EQ(Field("Package"), "zep");
  // The changelog's newest entry: "zep (1.10-1) unstable; urgency=medium".
  const std::string changelog = ReadFile(kSource + "/packaging/changelog");
  const std::string version = changelog.substr(5, changelog.find(')') - 5);
  EXPECT_EQ(changelog.rfind("zep (", 0), 0u) << changelog;
  EXPECT_EQ(Field("Version"), version);
  EXPECT_EQ(version.rfind(std::string("1.10-"), 0), 0u) << "the project's version, then Debian's";
  // The machine's architecture, or a cross build's (cmake/*.cmake).
  std::string arch = ZEP_PACKAGE_ARCH;
  if (arch.empty()) {
    arch = RunBinary(FindProgram("dpkg"), dir.path(), {}, {"--print-architecture"}).out;
    if (!arch.empty() && arch.back() == '\n') arch.pop_back();
  }
  EXPECT_EQ(Field("Architecture"), arch);
  EXPECT_EQ(deb.substr(deb.rfind('/') + 1), "zep_" + version + "_" + arch + ".deb");
  EXPECT_NE(Field("Maintainer"), "");
  EXPECT_EQ(Field("Section"), "comm");
  EXPECT_EQ(Field("Priority"), "optional");
  // dpkg-shlibdeps found the libraries the programs need.
  const std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
  EXPECT_EQ(Field("Description"), "nightly echomail check for a DOS bulletin-board host");
}

TEST_F(DebPackage, WhatItInstallsRuns) {
  ProgramResult x = RunBinary(FindProgram("dpkg-deb"), dir.path(), {}, {"-x", deb, dir / "root"});
  ASSERT_EQ(x.status, 0) << x.err;
  const std::string usr = dir / "root/usr/";

  ProgramResult r = RunBinary(usr + "bin/zepdump", dir.path(), {}, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("zepdump (ZEP) 1.10", 0), 0u) << r.out;
  // zep without GTPATH says so and stops, having written nothing.
  r = RunBinary(usr + "bin/zep", dir.path(), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Zeprolinewatcher - Version 1.10");
  EXPECT_NE(r.err.find("GTPATH not found!"), std::string::npos) << r.err;
  // zep --version names itself, and does nothing else.
  r = RunBinary(usr + "bin/zep", dir.path(), {}, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zep (ZEP) 1.10\n");
  EXPECT_EQ(r.err, "");

  // The compressed pages render as the sources do; the Debian files and the
  // examples are the project's own.
  std::string man = FindProgram("man");
  for (const char* page : {"zep.1", "zepdump.1"}) {
    std::string gz = usr + "share/man/man1/" + page + ".gz";
    ProgramResult text = RunBinary(FindProgram("gzip"), dir.path(), {}, {"-dc", gz});
    EXPECT_EQ(text.out, ReadFile(kSource + "/man/" + page)) << page;
    // gzip -n: no file name and no time stamp in the header.
    std::string head = ReadFile(gz).substr(0, 8);
    EXPECT_EQ(head[3] & 0x08, 0) << page << " carries its name";
    EXPECT_EQ(head.substr(4, 4), std::string(4, '\0')) << page << " carries a time stamp";
    if (man.empty()) continue;
    ProgramResult shown =
        RunBinary(man, dir.path(), {{"MANWIDTH", "80"}, {"LC_ALL", "C"}}, {"--warnings", "-l", gz});
    EXPECT_EQ(shown.status, 0) << page;
    EXPECT_EQ(shown.err, "") << page;
    EXPECT_NE(shown.out.find("EXIT STATUS"), std::string::npos) << page;
  }
  ProgramResult changelog = RunBinary(FindProgram("gzip"), dir.path(), {},
                                      {"-dc", usr + "share/doc/zep/changelog.Debian.gz"});
  EXPECT_EQ(changelog.out, ReadFile(kSource + "/packaging/changelog"));
  EXPECT_EQ(ReadFile(usr + "share/doc/zep/copyright"), ReadFile(kSource + "/packaging/copyright"));
  EXPECT_EQ(ReadFile(usr + "share/doc/zep/examples/zep.env"),
            ReadFile(kSource + "/contrib/systemd/zep.env"));
  for (const char* unit : kUnits) {
    EXPECT_EQ(ReadFile(usr + "lib/systemd/system/" + unit), PackagedUnit(unit)) << unit;
    EXPECT_EQ(ReadFile(usr + "share/doc/zep/examples/" + unit), PackagedUnit(unit)) << unit;
  }
  EXPECT_EQ(Setting(ReadFile(usr + "lib/systemd/system/zep.service"), "ExecStart"),
            "/usr/bin/zep /D:3");
}

// The package's units pass `systemd-analyze verify`, the templates as an
// instance too: copies whose ExecStart names the unpacked zep in place of
// /usr/bin/zep (not installed on this machine), with the unpacked man
// pages.
TEST_F(DebPackage, ItsUnitsPassSystemdAnalyzeVerify) {
  const std::string analyze = FindProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed (Debian: systemd)";
  ProgramResult x = RunBinary(FindProgram("dpkg-deb"), dir.path(), {}, {"-x", deb, dir / "root"});
  ASSERT_EQ(x.status, 0) << x.err;
  std::vector<std::string> args = {"verify"};
  for (const char* unit : kUnits) {
    std::string text = ReadFile(dir / ("root/usr/lib/systemd/system/" + std::string(unit)));
    const std::size_t at = text.find("ExecStart=/usr/bin/zep ");
    if (at != std::string::npos) text.replace(at + 10, 12, dir / "root/usr/bin/zep");
    testing::WriteFile(dir / ("units/" + std::string(unit)), text);
    args.push_back(dir / ("units/" + std::string(unit)));
  }
  for (const char* instance :
       {"zep@node1.service", "zep@node1.timer", "zep-mail@zep.service.service"}) {
    args.push_back(dir / ("units/" + std::string(instance)));
  }
  ProgramResult r = RunBinary(analyze, dir.path(), {{"MANPATH", dir / "root/usr/share/man"}}, args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
}

// The units come disabled: no maintainer script enables or starts one (and
// the package holds no link in a .wants directory, as its list of files
// shows).
TEST_F(DebPackage, EnablesNoUnit) {
  ProgramResult r = DpkgDeb({"-e"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> control;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "DEBIAN")) {
    control.insert(entry.path().filename().string());
  }
  EXPECT_EQ(control, (std::set<std::string>{"control", "md5sums"}));
}

// What lintian still says, each with the reason it stays:
// - initial-upload-closes-no-bugs: the first changelog entry closes no
//   "intent to package" bug; the package is the project's own, not one
//   uploaded to Debian, so there is no such bug to close.
TEST_F(DebPackage, LintianSaysOnlyWhatIsExpected) {
  std::string lintian = FindProgram("lintian");
  if (lintian.empty()) GTEST_SKIP() << "lintian is not installed (Debian: lintian)";
  ProgramResult r = RunBinary(lintian, dir.path(), {{"HOME", dir.path()}}, {deb});
  const std::vector<std::string> expected = {
      "W: zep: initial-upload-closes-no-bugs [usr/share/doc/zep/changelog.Debian.gz:1]",
  };
  EXPECT_EQ(Lines(r.out), expected) << r.out << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
}  // namespace zep
