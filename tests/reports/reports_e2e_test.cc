// Whole runs of ZEP over the sample host of examples/host, compared byte for
// byte with the reports kept in tests/reports/expected.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::PathExists;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

const std::string kSource = ZEP_SOURCE_DIR;

// The sample host copied into `dir`, which stands for drive C:.
void CopySampleHost(const TempDir& dir) {
  testing::CopyTree(kSource + "/examples/host", dir.path());
}

struct SampleHost {
  TempDir dir;
  TestEnv env{dir.path()};
  std::unique_ptr<RunState> rs = FreshState();

  SampleHost() {
    CopySampleHost(dir);
    env.Set("ZEP_DRIVE_C", dir.path());
    env.Set("GTPATH", "C:\\GT");
  }

  // One run without options; the exit status.
  int Run() { return RunZep(*rs, env, 0, nullptr); }
};

TEST(SampleHostRun, BothReportsAsExpected) {
  SampleHost host;
  EXPECT_EQ(host.Run(), kExitOk) << host.env.console;
  EXPECT_EQ(ReadFile(host.dir / "GT/ZEP.BBS"),
            ReadFile(kSource + "/tests/reports/expected/ZEP.BBS"));
  EXPECT_EQ(ReadFile(host.dir / "GT/ZEPERR.LOG"),
            ReadFile(kSource + "/tests/reports/expected/ZEPERR.LOG"));
  EXPECT_EQ(ReadFile(host.dir / "GT/ZEP.DAT").size(), 11u * 91u);
}

// Two runs over the host, the second from the first's table: each run's
// console, then every file of the drive the runs wrote (by name), but for
// `inputs`.
std::vector<std::string> TwoRuns(SampleHost& host, const std::vector<std::string>& inputs) {
  std::vector<std::string> out;
  for (int run = 0; run < 2; ++run) {
    host.env.console.clear();
    EXPECT_EQ(host.Run(), kExitOk) << host.env.console;
    out.push_back(host.env.console);
  }
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(host.dir.path())) {
    const std::string name = std::filesystem::relative(e.path(), host.dir.path()).generic_string();
    if (!e.is_regular_file() || name.starts_with("MAILIN")) continue;
    if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
    files[name] = ReadFile(e.path().string());
  }
  for (const auto& [name, bytes] : files) out.push_back(name + ": " + bytes);
  return out;
}

TEST(SampleHostRun, ACtrlZIsReadAsIfAbsentInEveryTextFile) {
  // In GT.CNF, the routing file and its include file, the echo list and
  // the bagger log alike: at the end (the mark DOS programs write), at the
  // end with more after it, in the middle with lines after it, at the start
  // of a line, inside a line. The runs go as over the files without it.
  const std::vector<std::string> inputs = {"GT/GT.CNF", "GT/ROUTING.BBS", "GT/MORE.RTE",
                                           "GT/ECHOLIST.BBS", "GT/GBAG.LOG"};
  SampleHost plain;
  const std::vector<std::string> want = TwoRuns(plain, inputs);
  // The middle line of a text: where it starts and where its line end is.
  const auto middle = [](const std::string& text) {
    const std::size_t start = text.find('\n', text.size() / 2) + 1;
    return std::pair{start, text.find('\r', start)};
  };
  const struct {
    const char* name;
    std::function<std::string(std::string)> put;
  } places[] = {
      {"at the end", [](std::string t) { return t + "\x1a"; }},
      {"at the end with more", [](std::string t) { return t + "\x1a\x1a\x1a"; }},
      {"in the middle, lines after it",
       [&](std::string t) { return t.insert(middle(t).second, "\x1a"); }},
      {"at the start of a line", [&](std::string t) { return t.insert(middle(t).first, "\x1a"); }},
      {"inside a line", [&](std::string t) { return t.insert(middle(t).first + 2, "\x1a\x1a"); }},
  };
  for (const auto& place : places) {
    SampleHost host;
    for (const std::string& name : inputs) {
      const std::string text = ReadFile(host.dir / name);
      ASSERT_NE(text.find("\r\n", text.size() / 2), std::string::npos) << name;
      WriteFile(host.dir / name, place.put(text));
    }
    EXPECT_EQ(TwoRuns(host, inputs), want) << place.name;
  }
}

TEST(SampleHostRun, ReportInAMissingDirectoryLeavesTheRestWritten) {
  SampleHost host;
  WriteFile(host.dir / "GT/GT.CNF", "BB=C:\\GT\\NOWHERE\r\nLO=C:\\GT\r\n");
  EXPECT_EQ(host.Run(), kExitWriteFault);
  EXPECT_NE(
      host.env.console.find("\r\nERROR! Cannot write C:\\GT\\NOWHERE\\ZEP.BBS (cannot create: "
                            "No such file or directory)."),
      std::string::npos)
      << host.env.console;
  EXPECT_FALSE(PathExists(host.dir / "GT/NOWHERE"));
  EXPECT_EQ(ReadFile(host.dir / "GT/ZEPERR.LOG"),
            ReadFile(kSource + "/tests/reports/expected/ZEPERR.LOG"));
  EXPECT_EQ(ReadFile(host.dir / "GT/ZEP.DAT").size(), 11u * 91u);
}

// The README's example of /B: on the sample host, as the program runs it.
TEST(SampleHostRun, TheReadmesReportNameExampleWritesWhereItSays) {
  const std::string readme = ReadFile(kSource + "/README.md");
  ASSERT_NE(readme.find("ZEP_DRIVE_C=$PWD GTPATH='C:\\GT' zep /B:TODAY.BBS"), std::string::npos);
  ASSERT_NE(readme.find("`GT/TXT/TODAY.BBS`"), std::string::npos);
  TempDir dir;
  CopySampleHost(dir);
  auto r = testing::RunProgram(dir.path(), {{"ZEP_DRIVE_C", dir.path()}, {"GTPATH", "C:\\GT"}},
                               {"/B:TODAY.BBS"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(ReadFile(dir / "GT/TXT/TODAY.BBS").rfind("   Zeprolinewatcher v1.10 ", 0), 0u);
  EXPECT_FALSE(PathExists(dir / "GT/ZEP.BBS"));
}

TEST(SampleHostFiles, HaveDosLineEnds) {
  int text_files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(kSource + "/examples/host")) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadFile(entry.path().string());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << entry.path() << " byte " << i;
      }
    }
    ++text_files;
  }
  EXPECT_GE(text_files, 5);
}

}  // namespace
}  // namespace zep
