// The words that ask zep about itself: the usage and the version, answered
// alone, whatever else the command line holds.
#include "driver/usage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::TestHost;

// The words are taken by value because data() must give writable char pointers, which stay valid
// until the call returns. The list holds neither a program name nor a closing null, so AboutText
// sees just the words after the name. Its result is used after the words are gone.
const char* About(std::vector<std::string> words) {
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  return AboutText(static_cast<int>(args.size()), args.data());
}

// Compared whole, newline included, both with what AboutText returns and with the program's
// standard output.
const std::string kVersion = "zep (ZEP) 1.10\n";

TEST(AboutText, TheFirstExactWordDecides) {
  const std::string usage = About({"--help"});
  ASSERT_EQ(usage.rfind("Usage: zep ", 0), 0u) << usage;
  struct Case {
    std::vector<std::string> words;
    const char* text;  // "usage", "version" or "" for none
  } cases[] = {
      {{"--help"}, "usage"},
      {{"-h"}, "usage"},
      {{"/?"}, "usage"},
      {{"--version"}, "version"},
      {{"/D:3", "--help"}, "usage"},
      {{"/R:X.BBS", "junk", "-h", "/B:Y"}, "usage"},
      {{"--version", "--help"}, "version"},
      {{"/?", "--version"}, "usage"},
      {{}, ""},
      {{"/D:3"}, ""},
      // No other word asks: these go to the option passes.
      {{"--HELP"}, ""},
      {{"-H"}, ""},
      {{"/H"}, ""},
      {{"-v"}, ""},
      {{"-help"}, ""},
      {{"--help=x"}, ""},
      {{"--vers"}, ""},
      {{"/?x"}, ""},
      {{"?"}, ""},
      {{""}, ""},
  };
  for (const Case& c : cases) {
    // words[0] does not exist in the case without words, so that case gets a label of its own.
    SCOPED_TRACE(c.words.empty() ? "no words" : c.words[0]);
    const char* text = About(c.words);
    const std::string want = c.text;
    // An empty want stands for a null pointer, not for an empty text: null is how AboutText says
    // that no word asked.
    if (want.empty()) {
      EXPECT_EQ(text, nullptr);
    } else {
      // This must be an ASSERT, since the comparison below reads text as a C string and cannot
      // take null.
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text, want == "usage" ? usage : kVersion);
    }
  }
}

TEST(AboutText, UsageTellsWhatASysopNeedsInEightyColumns) {
  const std::string usage = About({"/?"});
  // The exit status rows are sought with their leading newline, so that a digit elsewhere in the
  // text cannot pass for one.
  for (const char* m : {"/R:NAME", "/I:NAME", "/M:NAME", "/D:DAYS", "/B:NAME", "--help, -h, /?",
                        "--version", "GTPATH", "ZEP_DRIVE_X", "BB=DIR", "LO=DIR", "DD=DIR",
                        "Exit status:", "\n 0  ", "\n 1  ", "\n 2  ", "See zep(1)"}) {
    EXPECT_NE(usage.find(m), std::string::npos) << "the usage lacks " << m;
  }
  // The loop below measures up to each newline, so a last line without one would go unmeasured.
  ASSERT_EQ(usage.back(), '\n');
  // nl - at is the line's length without its newline: for "abc\n" at 0, nl is 3, the length is 3
  // and the next line starts at 4.
  for (std::size_t at = 0, nl; (nl = usage.find('\n', at)) != std::string::npos; at = nl + 1) {
    EXPECT_LE(nl - at, 79u) << usage.substr(at, nl - at);
  }
}

// Every file under `root` with its bytes and its modification time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    // Directories get an entry too, holding just their stamp, so one that is added or removed also
    // changes the map.
    std::string& entry = files[e.path().string()];
    entry = testing::FileStamp(e.path().string()) + " ";
    if (e.is_regular_file()) entry += ReadFile(e.path().string());
  }
  return files;
}

TEST(Program, HelpAndVersionAnswerAloneAndTouchNoFile) {
  TestHost host;
  host.Write({});
  testing::TempDir start;  // where the program starts, apart from the host
  const std::string usage = About({"--help"});
  // Taken once the host is written; one snapshot serves all cases, because no case may change
  // anything.
  const auto before = Snapshot(host.root());
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"/?"}, usage},
      {{"--version"}, kVersion},
      {{"/D:3", "--help"}, usage},
      {{"/b:today.bbs", "--version", "-h"}, kVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    auto r = RunProgram(start.path(), host.Vars(), c.words);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Snapshot(host.root()), before);
  }
  // The usage as a sysop sees it.
  EXPECT_NE(usage.find("Usage: zep [/R:NAME] [/I:NAME] [/M:NAME] [/D:DAYS] [/B:NAME]\n"),
            std::string::npos);
  // Any other word is no question: the run goes on, and says so.
  auto r = RunProgram(start.path(), host.Vars(), {"--HELP"});
  // The counterpart to the cases above: on the same host an ordinary run does write ZEP.DAT, so
  // the unchanged snapshots are not owed to a host where nothing could be written.
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "Zeprolinewatcher - Version 1.10");
  EXPECT_NE(r.err.find("\nWARNING! --HELP is no option of ZEP; it is ignored.\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(testing::PathExists(host.Gt("ZEP.DAT")));
}

TEST(Program, HelpThatCannotBeWrittenIsAFault) {
  ZEP_POSIX_ONLY("a shell and /dev/full");
  if (!testing::PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  testing::TempDir dir;
  // The cd makes the relative err.txt land in the temporary directory, while every write to
  // /dev/full fails as on a full disk.
  const std::string cmd = "cd '" + dir.path() + "' && " + testing::ShellCommandFor(ZEP_BINARY) +
                          " --help >/dev/full 2>err.txt";
  EXPECT_EQ(testing::ExitStatusOf(std::system(cmd.c_str())), kExitWriteFault);
  EXPECT_EQ(ReadFile(dir / "err.txt"), "zep: write error: No space left on device\n");
}

}  // namespace
}  // namespace zep
