// DOS, in DOSBox, reads what zep wrote on Linux: after a run on a copy of
// the sample host, DOS types both reports into files and lists the host
// directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "emulator/dosbox.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::DirListing;
using testing::Dosbox;
using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;

const std::string kSource = ZEP_SOURCE_DIR;

// A report with its date and time (the clock of the run) put aside.
std::string WithoutClock(const std::string& report) {
  static const std::regex clock("Date: [0-9]+-[0-9]+-[0-9]+ +Time: [0-9]+:[0-9]+");
  return std::regex_replace(report, clock, "Date: <date> Time: <time>");
}

// The places of the LF bytes that no CR stands before.
std::string BareLineFeeds(const std::string& text) {
  std::string places;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) places += " " + std::to_string(i);
  }
  return places;
}

TEST(DosReadsZep, BothReportsByteForByteAndEveryFileUnderItsDosName) {
  if (Dosbox::Program().empty()) GTEST_SKIP() << "DOSBox is not installed (Debian: dosbox)";
  TempDir drive;
  std::filesystem::copy(kSource + "/examples/host", drive.path(),
                        std::filesystem::copy_options::recursive);
  auto run = RunProgram(drive.path(), {{"ZEP_DRIVE_C", drive.path()}, {"GTPATH", "C:\\GT"}});
  ASSERT_EQ(run.status, 0) << run.err;

  Dosbox dos;
  ASSERT_TRUE(
      dos.Run(drive.path(), {"TYPE C:\\GT\\ZEP.BBS>D:\\ZEP.BBS",
                             "TYPE C:\\GT\\ZEPERR.LOG>D:\\ZEPERR.LOG", "DIR C:\\GT>D:\\GT.DIR"}))
      << dos.console();

  // TYPE shows a text up to its end or its first Ctrl-Z: DOS sees each
  // report whole, as DOS text (CR LF), and as the sample host's reports.
  for (const std::string name : {"ZEP.BBS", "ZEPERR.LOG"}) {
    const std::string written = ReadFile(drive / ("GT/" + name));
    const std::string seen = ReadFile(dos.D(name));
    EXPECT_EQ(seen, written) << name << ": DOS's TYPE does not show the bytes zep wrote";
    EXPECT_EQ(BareLineFeeds(seen), "") << name << ": line ends without CR at these bytes";
    EXPECT_EQ(WithoutClock(seen),
              WithoutClock(ReadFile(kSource + "/tests/reports/expected/" + name)))
        << name;
  }

  // DIR lists every file of the host directory, each under the name it has
  // on Linux (an 8.3 name in capitals: DOS shows any other name changed)
  // and with all its bytes.
  std::map<std::string, long long> on_linux;
  for (const auto& entry : std::filesystem::directory_iterator(drive / "GT")) {
    if (entry.is_regular_file()) {
      on_linux[entry.path().filename().string()] = static_cast<long long>(entry.file_size());
    }
  }
  int count = 0;
  std::string dir_text = ReadFile(dos.D("GT.DIR"));
  EXPECT_EQ(DirListing(dir_text, &count), on_linux) << dir_text;
  EXPECT_EQ(count, static_cast<int>(on_linux.size())) << dir_text;
  for (const char* written : {"ZEP.DAT", "ZEP.BBS", "ZEPERR.LOG"}) {
    EXPECT_EQ(on_linux.count(written), 1u) << written;
  }
}

}  // namespace
}  // namespace zep
