// The README's recipe for the host's nightly event, run as it is written
// there (its /srv/bbs in a temporary directory): DOSBox runs the host's
// event from the configuration the README shows, then zep runs, then DOS
// reads the new bulletin. Two nights, so the bulletin DOS reads is each
// night's new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emulator/dosbox.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::CountOf;
using testing::Dosbox;
using testing::FindProgram;
using testing::MakeDirs;
using testing::ReadFile;
using testing::RunBinary;
using testing::TempDir;
using testing::WriteFile;

const std::string kSource = ZEP_SOURCE_DIR;

// The text of the first block of the given kind ("```sh") that follows
// `after` in the README section `section`; "" when there is none.
std::string ReadmeBlock(const std::string& section, const std::string& after,
                        const std::string& fence) {
  const std::string readme = ReadFile(kSource + "/README.md");
  std::size_t at = readme.find("\n## " + section + "\n");
  if (at == std::string::npos) return "";
  std::size_t end = readme.find("\n## ", at + 1);
  at = readme.find(after, at);
  if (at == std::string::npos || at > end) return "";
  at = readme.find("\n" + fence + "\n", at);
  if (at == std::string::npos || at > end) return "";
  at += fence.size() + 2;
  std::size_t close = readme.find("\n```\n", at);
  return close == std::string::npos ? "" : readme.substr(at, close + 1 - at);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Night {
  std::vector<std::string> event;   // the host's event: what the bagger logs
  std::vector<std::string> listed;  // whole lines of the bulletin after it
};

TEST(NightlyRecipe, EventThenZepThenDosReadsTheNewBulletin) {
  if (Dosbox::Program().empty()) GTEST_SKIP() << "DOSBox is not installed (Debian: dosbox)";
  const std::string section = "Running ZEP every night";
  const std::string after = "From the host's own nightly event";
  const std::string script = ReadmeBlock(section, after, "```sh");
  const std::string conf = ReadmeBlock(section, after, "```ini");
  ASSERT_NE(script, "") << "the README has no such recipe";
  ASSERT_NE(conf, "") << "the README shows no DOSBox configuration for it";

  // The README's /srv/bbs, its zep on the PATH, the sysop's home.
  TempDir root;
  const std::string srv = root / "srv/bbs/";
  std::filesystem::create_directories(srv + "c");
  std::filesystem::copy(kSource + "/examples/host", srv + "c",
                        std::filesystem::copy_options::recursive);
  WriteFile(srv + "night.conf", Replaced(conf, "/srv/bbs/", srv));
  MakeDirs(root / "bin");
  if (testing::UnderEmulator()) {
    // The shell starts zep through the target's emulator.
    WriteFile(root / "bin/zep",
              "#!/bin/sh\nexec " + testing::ShellCommandFor(ZEP_BINARY) + " \"$@\"\n");
    ASSERT_EQ(chmod((root / "bin/zep").c_str(), 0755), 0);
  } else {
    ASSERT_EQ(symlink(ZEP_BINARY, (root / "bin/zep").c_str()), 0);
  }
  MakeDirs(root / "home");
  Dosbox dos;
  auto vars = dos.Vars();
  vars["HOME"] = root / "home";
  const std::string run =
      "PATH='" + root / "bin" + "':\"$PATH\"\n" + Replaced(script, "/srv/bbs/", srv);

  const Night nights[] = {
      {{"ECHO  3-07 01:00 UNPACK: C:\\MAILIN\\*.PKT>>GBAG.LOG",
        "ECHO  3-07 01:01 E0307002.A12>>GBAG.LOG", "ECHO  3-07 01:30 PACK: C:\\OUTBOUND>>GBAG.LOG"},
       {" 11 E30/005 OLD COMPUTERS                RET  100/200 E. RETRO          100/203",
        "  8 E30/006 GAMES                        0226 100/200 F. PLAYER         100/204",
        " 11 E40/102 GARDENING                    DOWN 222/333 H. GREEN          222/334",
        "\tOf 10 total echos, 4 echos were NOT received today."}},
      {{"ECHO  3-08 01:00 UNPACK: C:\\MAILIN\\*.PKT>>GBAG.LOG",
        "ECHO  3-08 01:01 E0308002.A12>>GBAG.LOG", "ECHO  3-08 01:30 PACK: C:\\OUTBOUND>>GBAG.LOG"},
       {" 12 E30/005 OLD COMPUTERS                RET  100/200 E. RETRO          100/203",
        "  9 E30/006 GAMES                        REN  100/200 F. PLAYER         100/204",
        " 12 E40/102 GARDENING                    DOWN 222/333 H. GREEN          222/334",
        "\tOf 10 total echos, 8 echos were NOT received today."}},
  };
  int night_no = 0;
  for (const Night& night : nights) {
    SCOPED_TRACE("night " + std::to_string(++night_no));
    // The host's event, called from the configuration's [autoexec].
    std::string event = "@ECHO OFF\r\nCD \\GT\r\n";
    for (const std::string& line : night.event) event += line + "\r\n";
    WriteFile(srv + "c/GT/EVENT.BAT", event);

    // `timeout` ends a DOSBox that waits at its prompt, and the script.
    auto r = RunBinary(FindProgram("timeout"), root.path(), vars,
                       {"-k", "5", "60", FindProgram("sh"), "-c", run});
    // (124: the script had not ended after a minute.)
    ASSERT_EQ(r.status, 0) << run << r.out << r.err;
    const std::string bulletin = ReadFile(srv + "c/GT/ZEP.BBS");
    ASSERT_NE(bulletin, "<missing>") << ReadFile(root / "home/zep.log");

    ASSERT_TRUE(dos.Run(srv + "c", {"TYPE C:\\GT\\ZEP.BBS>D:\\BULLETIN.TXT"})) << dos.console();
    const std::string seen = ReadFile(dos.D("BULLETIN.TXT"));
    EXPECT_EQ(seen, bulletin);
    for (const std::string& line : night.listed) {
      EXPECT_NE(seen.find("\r\n" + line + "\r\n"), std::string::npos)
          << "no DOS line " << line << " in\n"
          << seen;
    }
    EXPECT_EQ(seen.find("E12/002"), std::string::npos) << "received this night\n" << seen;
  }
  // zep's messages went where the recipe sends them, a run a night.
  const std::string log = ReadFile(root / "home/zep.log");
  EXPECT_EQ(CountOf(log, "Zeprolinewatcher - Version 1.10"), 2u) << log;
  EXPECT_NE(log.find("Saving Data to C:\\GT\\ZEP.DAT"), std::string::npos) << log;
}

}  // namespace
}  // namespace zep
