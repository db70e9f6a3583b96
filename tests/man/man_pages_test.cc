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
        "BB=", "LO=", "DD=", "Echos that have not been received.", "ZEP v1.10 Error Report",
        "EXIT STATUS", "FILES", "30 6 * * *", "ZEP.BAK"}},
      {"zepdump.1",
       {"--csv", "--json", "--by-days", "--check", "--diff", "--html", "--days=n", "--help",
        "--version", "EXIT STATUS", "GTPATH", "ZEP_DRIVE_X", "ZEP.BAK", "CHANGES", "PAGE",
        "--by-source", "BY SOURCE", "LOOKS DOWN"}},
  };
  TempDir dir;
  for (const Page& p : pages) {
    std::string path = std::string(ZEP_SOURCE_DIR) + "/man/" + p.file;
    auto r = RunBinary(man, dir.path(), {{"MANWIDTH", "80"}, {"LC_ALL", "C"}},
                       {"--warnings", "-l", path});
    EXPECT_EQ(r.status, 0) << p.file;
    EXPECT_EQ(r.err, "") << p.file;
    for (const std::string& m : p.mentions) {
      EXPECT_NE(r.out.find(m), std::string::npos) << p.file << " lacks " << m;
    }
    // Every line fits a terminal of 80 columns.
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
      EXPECT_LE(nl - at, 80u) << p.file << ": " << r.out.substr(at, nl - at);
    }
  }
}

}  // namespace
}  // namespace zep
