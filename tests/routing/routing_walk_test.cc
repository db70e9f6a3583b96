/*
 * Checks how a routing file is read line by line, with its include files, and how tokens and IDs
 * are cut out of a line. The walk tests write files on a temporary host, let Walk collect what
 * RoutingFileWalk hands on, and compare the lines, the WalkResult and the console. The result
 * separates a file read whole, one read with something missing (kPartial), and a main file that
 * could not be opened (kUnopened). LineToken and TokenPick are tested on plain strings, without a
 * host.
 */
#include "routing/routing_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routing/routing_host.h"

namespace zep {
namespace {

using testing::RoutingHost;

// Every line that the walk hands on, and what it returned.
struct Walked {
  WalkResult result;
  std::vector<std::string> lines;
};

// Each line is copied into a std::string inside the callback, so the collected lines do not depend
// on the walk's buffer after the call.
Walked Walk(RoutingHost& h, const char* path = "C:\\GT\\ROUTING.BBS") {
  Walked w;
  w.result =
      RoutingFileWalk(*h.rs, h.env, path, [&](const char* line) { w.lines.push_back(line); });
  return w;
}

using Lines = std::vector<std::string>;

TEST(RoutingFileWalk, CommentsSkippedEveryOtherLineHandedOnOnce) {
  RoutingHost h;
  // Only a ";" in the first column makes a comment. An empty line is still handed on, as a bare
  // line end; \r\n arrives as \n, and a last line without a line end arrives without one.
  h.Host("ROUTING.BBS", "; comment\r\n\r\nROUTING INSTRUCTIONS\r\n  ; not a comment\r\nlast");
  Walked w = Walk(h);
  EXPECT_EQ(w.result, WalkResult::kWhole);
  EXPECT_EQ(w.lines, (Lines{"\n", "ROUTING INSTRUCTIONS\n", "  ; not a comment\n", "last"}));
  EXPECT_EQ(h.env.console, "");
}

TEST(RoutingFileWalk, LongLineComesInPiecesOf179) {
  RoutingHost h;
  std::string longline(179, 'a');
  // The second line fills a piece exactly, so its line end comes alone as "\n". The third has 201
  // characters before its line end: ";" and 178 y are dropped as a comment, and the other 22 y
  // come through as a line.
  h.Host("ROUTING.BBS",
         longline + "bcd\r\n" + std::string(179, 'x') + "\n;" + std::string(200, 'y') + "\n");
  Walked w = Walk(h);
  // The rest of a long line is a line of its own, its first character
  // included: a piece that begins with ";" is a comment.
  EXPECT_EQ(w.lines,
            (Lines{longline, "bcd\n", std::string(179, 'x'), "\n", std::string(22, 'y') + "\n"}));
}

TEST(RoutingFileWalk, IncludeLines) {
  struct Case {
    const char* line;
    Lines want;
    WalkResult result = WalkResult::kWhole;
    const char* said = "";
  };
  const Case cases[] = {
      {"$ more.rte\n", {"from more\n"}},
      {"$more.rte\n", {"from more\n"}},
      {"$   MoRe.RtE   trailing words\n", {"from more\n"}},
      {"$\tmore.rte\n", {"from more\n"}},         // a tab is white space before the name
      {"  $more.rte\n", {"  $more.rte\n"}},       // not an include line: goes to the reader
      {"$\n", {}},                                // no name: skipped
      {"$ C:\\GT\\MORE.RTE\n", {"from more\n"}},  // a full path stands for itself
      // Found nowhere (a typo): named, and the walk is not whole.
      {"$ missing.rte\n",
       {},
       WalkResult::kPartial,
       "\r\nERROR! Include file MISSING.RTE not found, nor C:\\GT\\MISSING.RTE."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new host for each case, so that the console and the error count start empty.
    RoutingHost h;
    h.Host("MORE.RTE", ";comment\nfrom more\n");
    h.Host("ROUTING.BBS", c.line);
    Walked w = Walk(h);
    EXPECT_EQ(w.result, c.result);
    EXPECT_EQ(w.lines, c.want);
    EXPECT_EQ(h.env.console, c.said);
    // A problem said is a problem recorded for the error report.
    ASSERT_EQ(h.rs->HostFileErrCount, c.said[0] == '\0' ? 0 : 1);
    if (h.rs->HostFileErrCount == 1) {
      // The recorded text is the console text without its leading \r\n, hence the 2 characters
      // skipped.
      EXPECT_STREQ(h.rs->HostFileErrs[0], c.said + 2);
    }
  }
}

TEST(RoutingFileWalk, IncludeLookupCurrentDirectoryFirstThenHost) {
  RoutingHost h;
  h.Host("BOTH.RTE", "host both\n");
  h.Cwd("BOTH.RTE", "cwd both\n");
  h.Host("HOST.RTE", "host only\n");
  h.Cwd("CWD.RTE", "cwd only");  // last line without a line end
  // BOTH.RTE is in both directories and the one of the current directory wins. "cwd only" has no
  // line end, yet it must not run together with "after", the next line of the routing file.
  h.Host("ROUTING.BBS", "$both.rte\n$ host.rte\n$ cwd.rte\nafter");
  Walked w = Walk(h);
  EXPECT_EQ(w.lines, (Lines{"cwd both\n", "host only\n", "cwd only", "after"}));
}

TEST(RoutingFileWalk, IncludeFilesDoNotNest) {
  RoutingHost h;
  // Inside an include file a "$" line is handed on as an ordinary line instead of being opened,
  // while comments are still skipped.
  h.Host("MORE.RTE", "first\n$other.rte\n;skipped\nlast");
  h.Host("OTHER.RTE", "never read\n");
  h.Host("ROUTING.BBS", "before\n$more.rte\nafter\n");
  Walked w = Walk(h);
  EXPECT_EQ(w.lines, (Lines{"before\n", "first\n", "$other.rte\n", "last", "after\n"}));
}

TEST(RoutingFileWalk, UnopenableFilesAreNamedOnTheConsole) {
  RoutingHost h;
  testing::MakeDirs(h.dir / "GT/ROUTING.BBS");  // exists, but is no file
  Walked w = Walk(h);
  EXPECT_EQ(w.result, WalkResult::kUnopened);
  EXPECT_TRUE(w.lines.empty());
  EXPECT_EQ(h.Said("\r\nERROR! Cannot read C:\\GT\\ROUTING.BBS ("), 1) << h.env.console;

  // An include file that cannot be opened costs only its own lines: the walk names it, goes on
  // with "two" and reports kPartial, where the main file above gave kUnopened.
  RoutingHost h2;
  testing::MakeDirs(h2.dir / "GT/DIR.RTE");
  h2.Host("ROUTING.BBS", "one\n$ dir.rte\ntwo\n");
  Walked w2 = Walk(h2);
  EXPECT_EQ(w2.result, WalkResult::kPartial);
  EXPECT_EQ(w2.lines, (Lines{"one\n", "two\n"}));
  EXPECT_EQ(h2.Said("\r\nERROR! Cannot read C:\\GT\\DIR.RTE ("), 1) << h2.env.console;
}

TEST(RoutingFileWalk, ReadErrorEndsTheWalkOfThatFile) {
  // Reading /proc/self/mem from its start fails with an I/O error.
  RoutingHost h;
  Walked w = Walk(h, "/proc/self/mem");
  // Where the file cannot be opened there is no read error to provoke, so the test is skipped
  // instead of failing.
  if (w.result == WalkResult::kUnopened) GTEST_SKIP() << "no /proc/self/mem here";
  EXPECT_EQ(w.result, WalkResult::kPartial);
  EXPECT_TRUE(w.lines.empty());
  EXPECT_EQ(h.Said("\r\nERROR! Read error in /proc/self/mem ("), 1) << h.env.console;

  RoutingHost h2;
  h2.Host("ROUTING.BBS", "one\n$/proc/self/mem\ntwo\n");
  Walked w2 = Walk(h2);
  EXPECT_EQ(w2.result, WalkResult::kPartial);
  EXPECT_EQ(w2.lines, (Lines{"one\n", "two\n"}));
  // The name is shown in capitals as for other include files, but a read error, and not "not
  // found", shows that the lower-case path was reached.
  EXPECT_EQ(h2.Said("\r\nERROR! Read error in /PROC/SELF/MEM ("), 1) << h2.env.console;
}

TEST(RoutingFileWalk, LinesWithZeroBytesAreNamedAndMakeTheWalkPartial) {
  RoutingHost h;
  // The lengths are given because a std::string made from the bare literal would stop at the first
  // zero byte: 9 bytes here, and 11 + 10 + 5 = 26 in the routing file.
  h.Host("MORE.RTE", std::string("in\0clude\n", 9));
  h.Host("ROUTING.BBS", std::string("x\0 E12/001\n$more.rte\nlast\n", 26));
  Walked w = Walk(h);
  EXPECT_EQ(w.result, WalkResult::kPartial);
  // What follows the zero byte is lost together with the line end, so "x" and "in" have no "\n".
  EXPECT_EQ(w.lines, (Lines{"x", "in", "last\n"}));
  EXPECT_EQ(h.Said("\r\nERROR! 1 lines of C:\\GT\\ROUTING.BBS hold zero bytes; each was read only "
                   "up to its first zero byte."),
            1)
      << h.env.console;
  EXPECT_EQ(h.Said("\r\nERROR! 1 lines of C:\\GT\\MORE.RTE hold zero bytes"), 1) << h.env.console;
}

TEST(LineToken, WhiteSpaceSeparatesAndMissingTokensAreEmpty) {
  const char* line = "  x\tE12/001  $ 123/456\r\n";
  const char* want[] = {"x", "E12/001", "$", "123/456", "", ""};
  // Tokens are counted from 1. The line has four, so 5 and 6 ask past its end and must give empty
  // text.
  for (int n = 1; n <= 6; ++n) {
    char token[kRoutingLineSize];
    LineToken(line, n, token);
    EXPECT_STREQ(token, want[n - 1]) << n;
  }
}

TEST(TokenPick, PositionsAtOrPastTheEndEndTheText) {
  struct Case {
    const char* token;
    const char* pattern;
    const char* want;
  };
  // A digit in the pattern is a position in the token, counted from 1; other characters are copied
  // as they stand. So 123/567 on "123456" gives 123, "/", then 5 and 6, and ends at the missing
  // position 7. On "123" the "/" is still written before position 5 is found missing, but "12"
  // ends at position 3, before the "/".
  const Case cases[] = {
      {"e12/045", "E23/567", "E12/045"},
      {"E12/0451-9", "E23/567", "E12/045"},
      {"E12/04", "E23/567", "E12/04"},
      {"E12/", "E23/567", "E12/"},
      {"123-456", "123/567", "123/456"},
      {"1234567890", "123/567", "123/567"},
      {"123456", "123/567", "123/56"},
      {"1234", "123/567", "123/"},
      {"123", "123/567", "123/"},
      {"12", "123/567", "12"},
      {"", "123/567", ""},
  };
  for (const Case& c : cases) {
    string8 out;
    TokenPick(c.token, c.pattern, out);
    EXPECT_STREQ(out, c.want) << c.token;
  }
  string8 id;
  // The E comes out as a capital whatever the token has, and the text ends where the third
  // character is missing.
  TokenEchoID("e1", id);
  EXPECT_STREQ(id, "E1");
}

}  // namespace
}  // namespace zep
