/*
 * Runs the host set-up of zep against a temporary directory that stands for drive C: and compares
 * the file names, day count and console text it leaves. The fixture's state and environment pass
 * through the set-up calls in a fixed order: the host directory first, then the names composed
 * from it and from GT.CNF, then two passes over the command-line words. Most tests are tables
 * whose loops start each row with a new run state, since names and days left from one row would
 * hide a failure in the next. Console text is compared exactly or counted, so the number and order
 * of GT.CNF lookups matter as much as the resulting names.
 */
#include "driver/host_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::CountOf;
using testing::FreshState;
using testing::MakeDirs;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// What one failed lookup prints after its "Reading" line. It begins with its own line break, so a
// lookup without GT.CNF adds two "\r\n" to the console.
constexpr const char* kMissing = "\r\nCannot find file GT.cnf. Writing default ZEP.BBS";

// A host on drive C: (the temporary directory), GTPATH C:\GT, its files in
// a directory named in lower case so that the lookup has to ignore case.
class Host : public ::testing::Test {
 protected:
  Host() : env(dir.path()), rs(FreshState()) {
    MakeDirs(dir / "gt");
    env.Set("ZEP_DRIVE_C", dir.path());
    env.Set("GTPATH", "C:\\GT");
  }

  // The name is lower case on disk while the program asks for C:\GT\GT.CNF, so a case-sensitive
  // lookup would find nothing.
  void Cnf(const std::string& text) { WriteFile(dir / "gt/gt.cnf", text); }
  void Touch(const std::string& name) { WriteFile(dir / ("gt/" + name), "x\r\n"); }

  // Set-up as the run sequence does it: host directory, names, both passes.
  void Setup(std::vector<std::string> words = {}) {
    // The order is needed: the later steps compose their names from the gtpath set here. The first
    // pass runs over all the words before the second begins, which is what makes the result
    // independent of where "/R:" stands. The words are taken by value because the passes get
    // writable pointers into them.
    GetGTpath(*rs, env);
    SetFiles(*rs, env);
    for (auto& w : words) CheckOptions(*rs, env, w.data());
    for (auto& w : words) CheckOptions2(*rs, env, w.data());
  }

  // Declared before env because members are initialised in this order and env is built from
  // dir.path().
  TempDir dir;
  TestEnv env;
  std::unique_ptr<RunState> rs;
};

// The directory comes out ending in one separator, whether or not the value had one, and a path on
// a drive comes out in upper case. A path on no drive keeps its case and ends in "/".
TEST_F(Host, GtpathForms) {
  struct Case {
    const char* value;
    const char* gtpath;
  } cases[] = {
      {"c:\\gt", "C:\\GT\\"},
      {"C:\\GT\\", "C:\\GT\\"},
      {"", "\\"},
      {"/srv/bbs/gt", "/srv/bbs/gt/"},  // on no drive: the Linux directory it reaches
      {"c:\\Gt\\bbs-9z", "C:\\GT\\BBS-9Z\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto state = FreshState();
    env.Set("GTPATH", c.value);
    GetGTpath(*state, env);
    EXPECT_STREQ(state->gtpath, c.gtpath);
  }
  // Unset is not the same as empty: the empty value above still gains its separator and gives "\",
  // while no variable at all gives "".
  auto state = FreshState();
  env.Unset("GTPATH");
  GetGTpath(*state, env);
  EXPECT_STREQ(state->gtpath, "");
}

// The field holds kPathWidth - 1 characters and the terminating null, so its last character is at
// kPathWidth - 2. That one must be the separator, or a file name appended later would run into the
// directory name. Index 3 is the first character after "C:\", index 1 the first after "/"; they
// show that only the drive path is put in upper case.
TEST_F(Host, OverlongGtpathIsCutButStillEndsInABackslash) {
  env.Set("GTPATH", "c:\\" + std::string(5000, 'a'));
  GetGTpath(*rs, env);
  ASSERT_EQ(TextLength(rs->gtpath), kPathWidth - 1);
  EXPECT_EQ(rs->gtpath[kPathWidth - 2], '\\');
  EXPECT_EQ(rs->gtpath[3], 'A');
  // A Linux path on no drive is cut the same way, and ends in "/".
  env.Set("GTPATH", "/" + std::string(5000, 'a'));
  GetGTpath(*rs, env);
  ASSERT_EQ(TextLength(rs->gtpath), kPathWidth - 1);
  EXPECT_EQ(rs->gtpath[kPathWidth - 2], '/');
  EXPECT_EQ(rs->gtpath[1], 'a');
}

// BB= gives the directory of ZEP.BBS and LO= that of ZEPERR.LOG. A missing key and the word "none"
// in any case both fall back to the host directory. An empty value does not: it counts as a
// directory of no characters, so only the separator and the name remain, as in "\ZEP.BBS". "BB=
// C:\X" is such a value, because a value ends at its first white space.
TEST_F(Host, ReportDirectoriesFromGtCnf) {
  const std::string over79(79, 'x');
  struct Case {
    const char* name;
    std::string cnf;  // "" for no GT.CNF at all
    std::string zep;
    std::string err;
  } cases[] = {
      {"no GT.CNF", "", "C:\\GT\\ZEP.BBS", "C:\\GT\\ZEPERR.LOG"},
      {"neither key", "FOO=1\r\nBBS=C:\\X\r\n", "C:\\GT\\ZEP.BBS", "C:\\GT\\ZEPERR.LOG"},
      {"lower case", "bb=c:\\gt\\bull\r\n", "C:\\GT\\BULL\\ZEP.BBS", "C:\\GT\\ZEPERR.LOG"},
      {"closing backslash", "BB=C:\\GT\\BULL\\\r\n", "C:\\GT\\BULL\\ZEP.BBS", "C:\\GT\\ZEPERR.LOG"},
      {"none", "BB=none\r\nLO=NoNe\r\n", "C:\\GT\\ZEP.BBS", "C:\\GT\\ZEPERR.LOG"},
      {"NONE", "BB=NONE\r\n", "C:\\GT\\ZEP.BBS", "C:\\GT\\ZEPERR.LOG"},
      {"blank value", "BB= C:\\X\r\nLO=\r\n", "\\ZEP.BBS", "\\ZEPERR.LOG"},
      {"value ends at white space", "LO=C:\\LOGS\tnightly log\r\n", "C:\\GT\\ZEP.BBS",
       "C:\\LOGS\\ZEPERR.LOG"},
      {"first of two lines", "LO=C:\\ONE\r\nLO=C:\\TWO\r\n", "C:\\GT\\ZEP.BBS",
       "C:\\ONE\\ZEPERR.LOG"},
      {"leading blank", " LO=C:\\ONE\r\n\tBB=C:\\X\r\nLO=C:\\TWO\r\n", "C:\\GT\\ZEP.BBS",
       "C:\\TWO\\ZEPERR.LOG"},
      {"both keys, no line end", "LO=C:\\L\nBB=C:\\B", "C:\\B\\ZEP.BBS", "C:\\L\\ZEPERR.LOG"},
      // The 80th character starts a piece of its own, which counts as a line.
      {"piece of a long line", over79 + "LO=C:\\TAIL\r\n", "C:\\GT\\ZEP.BBS",
       "C:\\TAIL\\ZEPERR.LOG"},
      // A value is cut where its 79-character piece ends: 76 characters.
      {"long value", "BB=" + std::string(90, 'd') + "\r\n", std::string(76, 'D') + "\\ZEP.BBS",
       "C:\\GT\\ZEPERR.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rs = FreshState();
    env.console.clear();
    if (c.cnf.empty()) {
      // The directory serves all the rows, so a GT.CNF written by an earlier one would otherwise
      // still be found.
      std::remove((dir / "gt/gt.cnf").c_str());
    } else {
      Cnf(c.cnf);
    }
    Setup();
    EXPECT_EQ(rs->ZEPfile, c.zep);
    EXPECT_EQ(rs->ZEPErrFile, c.err);
    EXPECT_STREQ(rs->RoutFile, "C:\\GT\\ROUTING.BBS");
    EXPECT_STREQ(rs->RoutInstFile, "C:\\GT\\ROUTING.BBS");
    EXPECT_STREQ(rs->MessDistFile, "C:\\GT\\ROUTING.BBS");
    // BB= and LO= are looked up separately, and each lookup reads the file and announces it again.
    EXPECT_EQ(CountOf(env.console, "\r\nReading C:\\GT\\GT.CNF..."), 2u);
    EXPECT_EQ(CountOf(env.console, kMissing), c.cnf.empty() ? 2u : 0u);
  }
}

TEST_F(Host, MissingGtCnfConsoleInOrder) {
  // "/B:" adds a third lookup, for DD=, to the two of SetFiles. As that finds no directory, the
  // name TODAY.BBS is not used and the report stays ZEP.BBS.
  Setup({"/B:TODAY.BBS"});
  const std::string one = std::string("\r\nReading C:\\GT\\GT.CNF...") + kMissing;
  EXPECT_EQ(env.console, one + one + one);
  EXPECT_STREQ(rs->ZEPfile, "C:\\GT\\ZEP.BBS");
}

TEST_F(Host, UnreadableGtCnfEndsTheLookupLeavingTheValue) {
  MakeDirs(dir / "gt/GT.CNF");  // exists, but cannot be read as a file
  GetGTpath(*rs, env);
  string80 getfile;
  // A value set beforehand shows that a failed read leaves the caller's buffer as it was. SetFiles
  // relies on the same rule further down and ends with its default name.
  SetText(getfile, "C:\\KEPT");
  GetGTcnf(*rs, env, "BB=", getfile);
  EXPECT_STREQ(getfile, "C:\\KEPT");
  EXPECT_NE(env.console.find("\r\nCannot read C:\\GT\\GT.CNF ("), std::string::npos);
  EXPECT_EQ(env.console.find(kMissing), std::string::npos);
  SetFiles(*rs, env);
  EXPECT_STREQ(rs->ZEPfile, "C:\\GT\\ZEP.BBS");
}

// "/R:" names all three routing files, and "/I:" and "/M:" each replace one of them, wherever they
// stand: "/I:INST.BBS" before "/R:ALL.BBS" still leaves INST.BBS. Of two equal options the last
// counts. "/r:" with no name leaves the bare host directory.
TEST_F(Host, OptionsAndTheirOrder) {
  struct Case {
    std::vector<std::string> words;
    const char* rout;
    const char* inst;
    const char* mess;
  } cases[] = {
      {{}, "ROUTING.BBS", "ROUTING.BBS", "ROUTING.BBS"},
      {{"/r:myroute.bbs"}, "MYROUTE.BBS", "MYROUTE.BBS", "MYROUTE.BBS"},
      {{"/I:INST.BBS", "/R:ALL.BBS"}, "ALL.BBS", "INST.BBS", "ALL.BBS"},
      {{"/m:md.bbs", "/R:ALL.BBS", "/i:in.bbs"}, "ALL.BBS", "IN.BBS", "MD.BBS"},
      {{"/R:A.BBS", "/R:B.BBS"}, "B.BBS", "B.BBS", "B.BBS"},
      {{"/I:A.BBS", "/I:B.BBS", "/M:C.BBS"}, "ROUTING.BBS", "B.BBS", "C.BBS"},
      {{"/r:"}, "", "", ""},
      {{"/R:sub\\r.bbs"}, "SUB\\R.BBS", "SUB\\R.BBS", "SUB\\R.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "no words" : c.words[0]);
    rs = FreshState();
    // The count below is for this row alone: two lookups with two line breaks each make 4, so a
    // warning about any of the words would raise it.
    env.console.clear();
    Setup(c.words);
    EXPECT_EQ(rs->RoutFile, std::string("C:\\GT\\") + c.rout);
    EXPECT_EQ(rs->RoutInstFile, std::string("C:\\GT\\") + c.inst);
    EXPECT_EQ(rs->MessDistFile, std::string("C:\\GT\\") + c.mess);
    EXPECT_EQ(rs->Days, 1);
    EXPECT_STREQ(rs->ZEPfile, "C:\\GT\\ZEP.BBS");
    // Only the two GT.CNF lookups speak: no word draws a message.
    EXPECT_EQ(CountOf(env.console, "\r\n"), 4u);
  }
}

// Words that cannot be meant as they stand: each keeps the effect it has
// (none, or the days DaysValue gives) and draws one warning, in the pass
// that takes it: a word that is no option in the first pass, a doubtful
// "/D:" in the second.
TEST_F(Host, WordsThatCannotBeMeantAreNamedInAWarning) {
  // Builds the expected warning. The value picks the ending: 3 gives "it counts as /D:3.", while 0
  // or -1 adds ", so every echo is listed."
  auto days = [](const std::string& word, const std::string& doubt, int value) {
    return "\r\nWARNING! " + word + " " + doubt + "; it counts as /D:" + std::to_string(value) +
           (value < 1 ? ", so every echo is listed." : ".");
  };
  auto none = [](const std::string& word) {
    return "\r\nWARNING! " + word + " is no option of ZEP; it is ignored.";
  };
  // One lookup on a host without GT.CNF. Setup causes two before any word is read, and a "/B:"
  // word one more in the second pass, after the warnings of the first.
  const std::string lookup = std::string("\r\nReading C:\\GT\\GT.CNF...") + kMissing;
  // A word with several doubts draws one warning. Text after the number is named before the size
  // of the number: "/D:0x" is not reported as below 1, nor "/D:99999999999999999999x" as beyond
  // 32767. "/D:-40000" is reported as below 1, though its value is also held at -32768.
  struct Case {
    std::vector<std::string> words;
    std::string said;  // after the two GT.CNF lookups of SetFiles
    int days;
  } cases[] = {
      // "/D:" without a number: 0 days.
      {{"/D:abc"},
       "\r\nWARNING! /D:abc holds no number; it counts as /D:0, so every echo is listed.",
       0},
      {{"/D:"}, days("/D:", "holds no number", 0), 0},
      {{"/d: \t"}, days("/d: \t", "holds no number", 0), 0},
      {{"/D:-"}, days("/D:-", "holds no number", 0), 0},
      {{"/D:--1"}, days("/D:--1", "holds no number", 0), 0},
      // More than a number: the number counts.
      {{"/D:7days"}, "\r\nWARNING! /D:7days holds more than a number; it counts as /D:7.", 7},
      {{"/D:3 4"}, days("/D:3 4", "holds more than a number", 3), 3},
      {{"/D:0x"}, days("/D:0x", "holds more than a number", 0), 0},
      // A number below 1.
      {{"/D:0"}, days("/D:0", "is below 1", 0), 0},
      {{"/D:-1"}, days("/D:-1", "is below 1", -1), -1},
      {{"/D:-0012"}, days("/D:-0012", "is below 1", -12), -12},
      {{"/D:-40000"}, days("/D:-40000", "is below 1", -32768), -32768},
      // Good forms say nothing.
      {{"/D:1"}, "", 1},
      {{"/d:3"}, "", 3},
      {{"/D:+3"}, "", 3},
      {{"/D: \t12"}, "", 12},
      {{"/D:12 "}, "", 12},
      {{"/D:0012"}, "", 12},
      {{"/D:32767"}, "", 32767},
      {{"/D:0032767"}, "", 32767},
      // Beyond what Days holds: 32767.
      {{"/D:32768"}, days("/D:32768", "is beyond 32767", 32767), 32767},
      {{"/D:99999"}, "\r\nWARNING! /D:99999 is beyond 32767; it counts as /D:32767.", 32767},
      {{"/D:40000"}, days("/D:40000", "is beyond 32767", 32767), 32767},
      {{"/D:99999999999999999999x"},
       days("/D:99999999999999999999x", "holds more than a number", 32767),
       32767},
      // Words that are no option.
      {{"-D3"}, "\r\nWARNING! -D3 is no option of ZEP; it is ignored.", 1},
      {{"/X:foo"}, none("/X:foo"), 1},
      {{"/D3"}, none("/D3"), 1},
      {{"D:3"}, none("D:3"), 1},
      {{"/H"}, none("/H"), 1},
      {{"-v"}, none("-v"), 1},
      {{"--HELP"}, none("--HELP"), 1},
      {{"/R", "R:/A", "/I"}, none("/R") + none("R:/A") + none("/I"), 1},
      {{""}, "\r\nWARNING! An empty word is no option of ZEP; it is ignored.", 1},
      // The first pass speaks before the second, each in word order.
      {{"/D:x", "junk", "/D:0", "-d"},
       none("junk") + none("-d") + days("/D:x", "holds no number", 0) +
           days("/D:0", "is below 1", 0),
       0},
      {{"/B:T.BBS", "/D:-2", "x"}, none("x") + lookup + days("/D:-2", "is below 1", -2), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    rs = FreshState();
    env.console.clear();
    Setup(c.words);
    // The whole console is compared, so a good form such as "/D:+3" must add nothing to the two
    // lookups.
    EXPECT_EQ(env.console, lookup + lookup + c.said);
    EXPECT_EQ(rs->Days, c.days);
    EXPECT_STREQ(rs->RoutFile, "C:\\GT\\ROUTING.BBS");
    EXPECT_STREQ(rs->RoutInstFile, "C:\\GT\\ROUTING.BBS");
    EXPECT_STREQ(rs->MessDistFile, "C:\\GT\\ROUTING.BBS");
    EXPECT_STREQ(rs->ZEPfile, "C:\\GT\\ZEP.BBS");
  }
}

// Leading white space and a sign are accepted, and reading stops at the first character that is no
// digit: "/D:+7days" gives 7. Days is 1 without the option, so the 0 for "/D:abc" shows that the
// word still takes effect. Values are held within -32768 to 32767.
TEST_F(Host, DaysOption) {
  struct Case {
    std::vector<std::string> words;
    int days;
  } cases[] = {
      {{"/D:3"}, 3},
      {{"/d:3"}, 3},
      {{"/D:"}, 0},
      {{"/D:abc"}, 0},
      {{"/D:-2"}, -2},
      {{"/D:+7days"}, 7},
      {{"/D: \t12"}, 12},
      {{"/D:--1"}, 0},
      {{"/D:0012"}, 12},
      {{"/D:32767"}, 32767},
      {{"/D:32768"}, 32767},
      {{"/D:99999999999999999999"}, 32767},
      {{"/D:-32768"}, -32768},
      {{"/D:-40000"}, -32768},
      {{"/D:3", "/D:5"}, 5},
      {{"/R:X", "/D:4", "junk"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    rs = FreshState();
    Setup(c.words);
    EXPECT_EQ(rs->Days, c.days);
  }
}

// "/B:" renames the report only together with a directory from DD=; without one, or with "none",
// the name composed from BB= stays whole. An empty DD= is a value and gives "\X.BBS".
TEST_F(Host, ReportNameOption) {
  struct Case {
    std::string cnf;
    std::vector<std::string> words;
    const char* zep;
  } cases[] = {
      {"DD=C:\\GT\\TXT\r\n", {"/B:TODAY.BBS"}, "C:\\GT\\TXT\\TODAY.BBS"},
      {"dd=c:\\gt\\txt\\\r\n", {"/b:today.bbs"}, "C:\\GT\\TXT\\TODAY.BBS"},
      {"BB=C:\\BULL\r\n", {"/B:TODAY.BBS"}, "C:\\BULL\\ZEP.BBS"},
      {"BB=C:\\BULL\r\nDD=none\r\n", {"/B:TODAY.BBS"}, "C:\\BULL\\ZEP.BBS"},
      {"DD=C:\\T\r\n", {"/B:ONE.BBS", "/B:TWO.BBS"}, "C:\\T\\TWO.BBS"},
      {"DD=\r\n", {"/B:X.BBS"}, "\\X.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    rs = FreshState();
    env.console.clear();
    Cnf(c.cnf);
    Setup(c.words);
    EXPECT_STREQ(rs->ZEPfile, c.zep);
    // Every "/B:" repeats the lookup.
    EXPECT_EQ(CountOf(env.console, "\r\nReading C:\\GT\\GT.CNF..."), 2 + c.words.size());
  }
}

TEST_F(Host, InputFileGate) {
  const char* err = "\r\nERROR! %s Not Found! ZEP Terminted.";
  // Puts the path into the message text; the paths used in this test fit the 256 bytes easily.
  auto line = [&](const std::string& path) {
    char buf[256];
    std::snprintf(buf, sizeof buf, err, path.c_str());
    return std::string(buf);
  };
  const std::string rout = line("C:\\GT\\ROUTING.BBS");
  const std::string list = line("C:\\GT\\ECHOLIST.BBS");
  const std::string gbag = line("C:\\GT\\GBAG.LOG");
  // With no options the one missing routing file is reported three times, once "/I:" names a
  // present file only once, and not at all when "/M:" does so too, even though RoutFile itself
  // does not exist.
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> words;
    std::string console;
  } cases[] = {
      {"all missing", {}, {}, rout + rout + rout + list + gbag},
      {"all present", {"ROUTING.BBS", "ECHOLIST.BBS", "GBAG.LOG"}, {}, ""},
      {"/I: /M: without ROUTING.BBS",
       {"INST.BBS", "MESS.BBS", "ECHOLIST.BBS", "GBAG.LOG"},
       {"/I:INST.BBS", "/M:MESS.BBS"},
       ""},
      {"/I: alone without ROUTING.BBS",
       {"INST.BBS", "ECHOLIST.BBS", "GBAG.LOG"},
       {"/I:inst.bbs"},
       rout},
      {"/R: names a missing file",
       {"ROUTING.BBS", "ECHOLIST.BBS", "GBAG.LOG"},
       {"/R:ALL.BBS"},
       line("C:\\GT\\ALL.BBS") + line("C:\\GT\\ALL.BBS") + line("C:\\GT\\ALL.BBS")},
      {"echo list missing", {"routing.bbs", "GBAG.LOG"}, {}, list},
      {"bagger log missing", {"ROUTING.BBS", "EchoList.Bbs"}, {}, gbag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory of its own for each row, so that files of an earlier row cannot satisfy the
    // check.
    TempDir host;
    TestEnv e(host.path());
    e.Set("ZEP_DRIVE_C", host.path());
    e.Set("GTPATH", "C:\\GT");
    for (const auto& f : c.files) WriteFile(host / ("gt/" + f), "");
    MakeDirs(host / "gt");
    auto state = FreshState();
    GetGTpath(*state, e);
    SetFiles(*state, e);
    for (auto w : c.words) CheckOptions(*state, e, w.data());
    for (auto w : c.words) CheckOptions2(*state, e, w.data());
    // Drops the GT.CNF messages of the set-up, leaving only what the check itself prints.
    e.console.clear();
    CheckFileAccess(*state, e);
    EXPECT_EQ(e.console, c.console);
    // A flag, not a count: five messages in the first row still give 1.
    EXPECT_EQ(state->FileChecks, c.console.empty() ? 0 : 1);
  }
}

TEST_F(Host, LongHostDirectoryWorks) {
  // Far beyond 12 characters: every name keeps the whole directory.
  std::string deep = dir / "gt";
  for (int i = 0; i < 6; ++i) deep += "/a-rather-long-directory-name-" + std::to_string(i);
  for (const char* name : {"ROUTING.BBS", "ECHOLIST.BBS", "GBAG.LOG"})
    WriteFile(deep + "/" + name, "");
  WriteFile(deep + "/GT.CNF", "BB=" + std::string("C:\\BULL") + "\r\n");
  // This Linux path lies inside the directory of drive C:, unlike "/srv/bbs/gt" above, so it is
  // turned into a DOS path in upper case.
  env.Set("GTPATH", deep);
  Setup({"/i:routing.bbs"});
  // A Linux path inside the drive's directory: the DOS path it stands for.
  std::string upper = "C:\\GT\\";
  for (int i = 0; i < 6; ++i) upper += "A-RATHER-LONG-DIRECTORY-NAME-" + std::to_string(i) + "\\";
  EXPECT_EQ(rs->gtpath, upper);
  EXPECT_EQ(rs->RoutInstFile, upper + "ROUTING.BBS");
  EXPECT_EQ(rs->ZEPErrFile, upper + "ZEPERR.LOG");
  EXPECT_STREQ(rs->ZEPfile, "C:\\BULL\\ZEP.BBS");
  CheckFileAccess(*rs, env);
  EXPECT_EQ(rs->FileChecks, 0);
  // With one file gone, the message must carry the long path uncut.
  std::remove((deep + "/GBAG.LOG").c_str());
  env.console.clear();
  CheckFileAccess(*rs, env);
  EXPECT_EQ(env.console, "\r\nERROR! " + upper + "GBAG.LOG Not Found! ZEP Terminted.");
}

TEST_F(Host, OverlongOptionValueIsCutAtTheField) {
  std::string word = "/R:" + std::string(kPathWidth + 100, 'r');
  Setup({word});
  // The directory takes 6 characters, so kPathWidth - 7 of the r's remain. The cut falls at the
  // end of the name, and the directory in front stays whole.
  EXPECT_EQ(TextLength(rs->RoutFile), kPathWidth - 1);
  EXPECT_EQ(std::string(rs->RoutFile).substr(0, 7), "C:\\GT\\R");
}

}  // namespace
}  // namespace zep
