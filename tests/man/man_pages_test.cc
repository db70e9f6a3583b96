// The man pages render without a warning and tell what a sysop looks for.
#include <gtest/gtest.h>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::FindProgram;
using testing::RunBinary;
using testing::TempDir;

struct Page {
  const char* file;
  std::vector<std::string> mentions;
};

TEST(ManPages, RenderWithoutWarningsAndCoverTheirSubjects) {
  std::string man = FindProgram("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  const Page pages[] = {
      {"zep.1",
       {"GTPATH", "ZEP_DRIVE_X", "/R:name", "/I:name", "/M:name", "/D:days", "/B:name",
        "--help, -h, /?", "--version", "BB=", "LO=", "DD=", "Echos that have not been received.",
        "ZEP v1.10 Error Report", "EXIT STATUS", "FILES", "30 6 * * *", "ZEP.BAK",
        // How days are counted, the columns, the lock and what status 2 leaves.
        "HOW DAYS ARE COUNTED", "when the log shows a later date",
        "The newest day in the log is not counted yet", "still shows the days it had before",
        "Last Day", "the mark takes the place of the day", "Sponsor, Net/Node",
        "ZEP run of 12-22-2026 08:00", "ZEP.LCK", "deleting it between runs is harmless",
        "ZEP.DAT is saved unless it was the one that failed"}},
      {"zepdump.1",
       {"--csv",
        "--json",
        "--by-days",
        "--check",
        "--diff",
        "--html",
        "--days=n",
        "--help",
        "--version",
        "EXIT STATUS",
        "GTPATH",
        "ZEP_DRIVE_X",
        "ZEP.BAK",
        "CHANGES",
        "PAGE",
        "--by-source",
        "BY SOURCE",
        "LOOKS DOWN",
        "the newest day in the log is counted at the next run",
        "HOW DAYS ARE COUNTED in zep(1)"}},
  };
  TempDir dir;
  for (const Page& p : pages) {
    std::string path = std::string(ZEP_SOURCE_DIR) + "/man/" + p.file;
    auto r = RunBinary(man, dir.path(), {{"MANWIDTH", "80"}, {"LC_ALL", "C"}},
                       {"--warnings", "-l", path});
    EXPECT_EQ(r.status, 0) << p.file;
    EXPECT_EQ(r.err, "") << p.file;
    // The text with every run of white space as one blank, so that a
    // mention may be filled across lines.
    std::string text;
    for (char c : r.out) {
      const bool white = c == ' ' || c == '\n';
      if (!white || (!text.empty() && text.back() != ' ')) text += white ? ' ' : c;
    }
    for (const std::string& m : p.mentions) {
      EXPECT_NE(text.find(m), std::string::npos) << p.file << " lacks " << m;
    }
    // Every line fits a terminal of 80 columns.
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
      EXPECT_LE(nl - at, 80u) << p.file << ": " << r.out.substr(at, nl - at);
    }
  }
}

}  // namespace
}  // namespace zep
