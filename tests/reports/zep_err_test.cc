/*
 * Fills the error lists of a run state, runs ReportZepErr and compares ZEPERR.LOG byte for byte.
 * The counters e1 to e3 and e5 to e7 each give both the length of a list and its next free slot,
 * and a heading appears only when its counter is above zero. e4 is a bare count, whose ids the
 * report takes from the echo table by their cleared ConMessDist. Host file errors come in through
 * SayHostFileError and SayHostZeroLines, which write to the console and record the text for the
 * report.
 */
#include "reports/zep_err.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reports/report_fixture.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::AddEcho;
using testing::PathExists;
using testing::ReadFile;
using testing::ReportHost;
using testing::TestEnv;

// Not shared with the ZEP.BBS heading: here four blanks, not three, stand between date and time,
// and the comparison is exact.
const char kHeading[] =
    "******************************************************************************\r\n"
    "ZEP v1.10 Error Report                        Date: 3-7-1994    Time: 09:05\r\n"
    "******************************************************************************\r\n";

struct Report : ReportHost {
  std::string Run() {
    // The report takes the counters as it finds them, so a test must set them, e4 included, before
    // Run().
    ReportZepErr(*rs, env);
    return ReadFile(dir / "ZEPERR.LOG");
  }
};

void AddRoutDup(RunState& rs, const char* id, const char* source1, const char* source2) {
  // e1 is used as the index and then raised, so a new entry lands behind the last one; the caller
  // must stay within the capacity of RoutDat.
  Data2& d = rs.RoutDat[rs.e1++];
  SetText(d.EchoID, id);
  SetText(d.Source1, source1);
  SetText(d.Source2, source2);
}

TEST(ReportZepErr, OneErrorInEveryGroup) {
  Report r;
  AddEcho(*r.rs, "E12/345");
  AddEcho(*r.rs, "E12/346").ConMessDist = 0;
  AddEcho(*r.rs, "E12/349");
  // Set by hand to match the single echo with ConMessDist 0. In a run ReportZepbbs makes this
  // count, so it has to come before this report.
  r.rs->e4 = 1;
  AddRoutDup(*r.rs, "E12/345", "123/456", "123/457");
  SetText(r.rs->MessDup[r.rs->e2++], "E12/347");
  SetText(r.rs->MessProb[r.rs->e3++], "E12/348");
  SetText(r.rs->RetEchoErrs[r.rs->e5++], "E12/349");
  // The index is raised only with the second text, so both ids of the pair share one slot.
  SetText(r.rs->ChgEchoErrs1[r.rs->e6], "E12/350");
  SetText(r.rs->ChgEchoErrs2[r.rs->e6++], "E12/351");
  SetText(r.rs->Ffileprob[r.rs->e7++], "FQ7ZZ.TMP");
  EXPECT_EQ(r.Run(), std::string(kHeading) +
                         "Routing Instruction Errors:\r\n"
                         "\tDuplications\r\n"
                         "\t\tEcho    Source 1  Source 2\r\n"
                         "\t\tE12/345 123/456   123/457\r\n"
                         "\tEchos in Routing Instructions not in Message Distribution\r\n"
                         "\t\tE12/346\r\n"
                         "Message Distribution Errors:\r\n"
                         "\tDuplications:\r\n"
                         "\t\tE12/347\r\n"
                         "\tEchos in Message Distribution not in Routing Instructions\r\n"
                         "\t\tE12/348\r\n"
                         "Echo Listing Errors:\r\n"
                         "\tEchos Listed as RETIRED still listed in Routing:\r\n"
                         "\t\tE12/349\r\n"
                         "\tEchos Listed as RENUMBERED still listed in Routing:\r\n"
                         "\t\tE12/350 RENUMBERED to E12/351\r\n"
                         "F File Errors:\r\n"
                         "\tGarbage F Files in MAILIN Directory\r\n"
                         "\t\tFQ7ZZ.TMP\r\n"
                         "\r\n\r\n");
  EXPECT_EQ(r.env.console, "\r\nWriting " + r.dir.path() + "/ZEPERR.LOG...");
  EXPECT_EQ(r.rs->WriteFault, 0);
}

TEST(ReportZepErr, NoErrorsEndsWithTheWordsAlone) {
  Report r;
  // An echo that was not received is no error: ConRec 0 and 3 days leave the log without a
  // section.
  AddEcho(*r.rs, "E12/001", 3).ConRec = 0;
  // The CR CR LF is part of the expected bytes, and this form has no closing blank lines, unlike a
  // log with sections.
  EXPECT_EQ(r.Run(), std::string(kHeading) + "\r\r\nNo Errors Found.");
  EXPECT_EQ(r.env.console, "\r\nNo Errors Found. Writing " + r.dir.path() + "/ZEPERR.LOG.");
}

// Two host file errors, recorded as a phase records them.
void TwoHostFileErrors(RunState& rs) {
  // A throwaway environment takes the console text; only what is recorded in rs matters to the
  // caller.
  TestEnv env("/");
  SayHostFileError(rs, env, "\r\nERROR! Include file %s not found, nor %s.", "MORE.RTX",
                   "C:\\GT\\MORE.RTX");
  SayHostZeroLines(rs, env, 2, "C:\\GT\\ECHOLIST.BBS", "WARNING");
}

// Each recorded text loses its leading CR LF and gains a tab. SayHostZeroLines supplies the
// wording about zero bytes from the count 2 and the path.
const char kHostFileErrors[] =
    "Host File Errors:\r\n"
    "\tERROR! Include file MORE.RTX not found, nor C:\\GT\\MORE.RTX.\r\n"
    "\tWARNING! 2 lines of C:\\GT\\ECHOLIST.BBS hold zero bytes; each was read only up to its "
    "first zero byte.\r\n";

TEST(ReportZepErr, SectionsStandOnlyForTheirGroups) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing and must work through the
    // run state they are given.
    void (*fill)(RunState&);
    std::string body;
  };
  const Case cases[] = {
      // The host file errors alone: no "No Errors Found." although no other
      // error; with other sections, the first.
      {"only host file errors", TwoHostFileErrors, kHostFileErrors},
      {"host file errors and e4",
       [](RunState& rs) {
         TwoHostFileErrors(rs);
         AddEcho(rs, "E12/001").ConMessDist = 0;
         rs.e4 = 1;
       },
       std::string(kHostFileErrors) +
           "Routing Instruction Errors:\r\n"
           "\tEchos in Routing Instructions not in Message Distribution\r\n\t\tE12/001\r\n"},
      {"host file errors and e7",
       [](RunState& rs) {
         TwoHostFileErrors(rs);
         SetText(rs.Ffileprob[rs.e7++], "FQ7ZZ.TMP");
       },
       std::string(kHostFileErrors) +
           "F File Errors:\r\n\tGarbage F Files in MAILIN Directory\r\n\t\tFQ7ZZ.TMP\r\n"},
      {"only e7",
       [](RunState& rs) {
         SetText(rs.Ffileprob[rs.e7++], "F1202777.A99");
         SetText(rs.Ffileprob[rs.e7++], "FQ7ZZ.TMP");
       },
       "F File Errors:\r\n\tGarbage F Files in MAILIN Directory\r\n"
       "\t\tF1202777.A99\r\n\t\tFQ7ZZ.TMP\r\n"},
      {"only e4",
       [](RunState& rs) {
         AddEcho(rs, "E12/001").ConMessDist = 0;
         // E12/002 keeps its mark and must be passed over: e4 opens the section, but the lines
         // come from walking the table.
         AddEcho(rs, "E12/002");
         AddEcho(rs, "E12/003").ConMessDist = 0;
         rs.e4 = 2;
       },
       "Routing Instruction Errors:\r\n"
       "\tEchos in Routing Instructions not in Message Distribution\r\n"
       "\t\tE12/001\r\n\t\tE12/003\r\n"},
      {"a single routing duplicate",
       [](RunState& rs) { AddRoutDup(rs, "E12/345", "SPONSOR", "123/456"); },
       "Routing Instruction Errors:\r\n\tDuplications\r\n"
       "\t\tEcho    Source 1  Source 2\r\n\t\tE12/345 SPONSOR   123/456\r\n"},
      {"only e2",
       [](RunState& rs) {
         // The same id twice gives two lines, as the report prints the list as it stands and does
         // not merge repeats.
         SetText(rs.MessDup[rs.e2++], "E12/347");
         SetText(rs.MessDup[rs.e2++], "E12/347");
       },
       "Message Distribution Errors:\r\n\tDuplications:\r\n\t\tE12/347\r\n\t\tE12/347\r\n"},
      {"only e3", [](RunState& rs) { SetText(rs.MessProb[rs.e3++], "E12/348"); },
       "Message Distribution Errors:\r\n"
       "\tEchos in Message Distribution not in Routing Instructions\r\n\t\tE12/348\r\n"},
      {"only e5",
       [](RunState& rs) {
         SetText(rs.RetEchoErrs[rs.e5++], "E12/349");
         SetText(rs.RetEchoErrs[rs.e5++], "E40/101");
       },
       "Echo Listing Errors:\r\n\tEchos Listed as RETIRED still listed in Routing:\r\n"
       "\t\tE12/349\r\n\t\tE40/101\r\n"},
      {"renumbered pairs by position",
       [](RunState& rs) {
         // E12/350 is the old id of the first pair and the new id of the last, so a report that
         // matched ids instead of positions would mix them up.
         const char* pairs[][2] = {
             {"E12/350", "E12/351"}, {"E30/001", "E31/001"}, {"E40/009", "E12/350"}};
         for (auto& p : pairs) {
           SetText(rs.ChgEchoErrs1[rs.e6], p[0]);
           SetText(rs.ChgEchoErrs2[rs.e6++], p[1]);
         }
       },
       "Echo Listing Errors:\r\n\tEchos Listed as RENUMBERED still listed in Routing:\r\n"
       "\t\tE12/350 RENUMBERED to E12/351\r\n\t\tE30/001 RENUMBERED to E31/001\r\n"
       "\t\tE40/009 RENUMBERED to E12/350\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh run state for each case keeps one case's counters from opening a section in the
    // next.
    Report r;
    c.fill(*r.rs);
    EXPECT_EQ(r.Run(), std::string(kHeading) + c.body + "\r\n\r\n");
  }
}

TEST(ReportZepErr, HostFileErrorEntries) {
  struct Case {
    const char* name;
    std::vector<std::string> said;  // console texts, in order
    std::string section;            // the lines after "Host File Errors:"
  };
  // One less than the entry's width, as the last place holds the terminating zero; "cut" is then
  // what falls off. The leading CR LF is gone before the width is applied, or two more characters
  // would be lost.
  const std::string width(kHostFileErrWidth - 1, 'w');
  // Each CR or LF inside a text becomes one blank, so the CR LF after A leaves two blanks and the
  // lone CR and LF one each. This keeps an entry on a single line of the log.
  const Case cases[] = {
      {"the leading CR LF goes, no other",
       {"\r\nCannot read C:\\GT\\GT.CNF (read error: Input/output error): the default is kept"},
       "\tCannot read C:\\GT\\GT.CNF (read error: Input/output error): the default is kept\r\n"},
      {"a text said twice stands once",
       {"\r\nERROR! Cannot read A (x).", "\r\nERROR! Cannot read B (x).",
        "\r\nERROR! Cannot read A (x)."},
       "\tERROR! Cannot read A (x).\r\n\tERROR! Cannot read B (x).\r\n"},
      {"line ends inside a text are blanks",
       {"\r\nERROR! Cannot read C:\\A\r\nB\rC\nD (x)."},
       "\tERROR! Cannot read C:\\A  B C D (x).\r\n"},
      {"a long text is cut at the entry's width", {"\r\n" + width + "cut"}, "\t" + width + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report r;
    // Passed through "%s" so that a percent sign in a text would not be read as a format.
    for (const std::string& text : c.said) SayHostFileError(*r.rs, r.env, "%s", text.c_str());
    std::string console;
    for (const std::string& text : c.said) console += text;
    // The console gets each text unchanged, repeats and line ends included; trimming, merging and
    // cutting apply to the recorded entry alone.
    EXPECT_EQ(r.env.console, console);  // said as given
    EXPECT_EQ(r.Run(), std::string(kHeading) + "Host File Errors:\r\n" + c.section + "\r\n\r\n");
  }
}

TEST(ReportZepErr, AFullListOfHostFileErrorsSaysSoOnce) {
  Report r;
  std::string lines;
  // 55 texts go in, F0 to F54. F0 to F49 fill the 50 entries, F50 brings the notice into one extra
  // slot, and F51 to F54 must add nothing more, so the count stops at 51.
  for (int i = 0; i < kHostFileErrSize + 5; ++i) {
    SayHostFileError(*r.rs, r.env, "\r\nERROR! Cannot read F%d (x).", i);
    if (i < kHostFileErrSize) lines += "\tERROR! Cannot read F" + std::to_string(i) + " (x).\r\n";
  }
  const std::string full =
      "ERROR! More than 50 host file errors: the later ones are only on the console.";
  EXPECT_EQ(r.rs->HostFileErrCount, kHostFileErrSize + 1);
  EXPECT_EQ(r.Said(full), 1);
  // Texts past the limit still reach the console, which is what the notice promises.
  EXPECT_NE(r.env.console.find("\r\nERROR! Cannot read F54 (x)."), std::string::npos);
  EXPECT_EQ(r.Run(),
            std::string(kHeading) + "Host File Errors:\r\n" + lines + "\t" + full + "\r\n\r\n\r\n");
}

TEST(ReportZepErr, ChangesNothingInTheRunState) {
  Report r;
  AddEcho(*r.rs, "E12/001", 2).ConMessDist = 0;
  r.rs->e4 = 1;
  AddRoutDup(*r.rs, "E12/001", "123/456", "123/457");
  // The run state is compared as raw bytes, so a change in any field shows, even one that no test
  // names.
  std::vector<char> before(sizeof(RunState));
  std::memcpy(before.data(), r.rs.get(), sizeof(RunState));
  r.Run();
  EXPECT_EQ(std::memcmp(before.data(), r.rs.get(), sizeof(RunState)), 0);
}

TEST(ReportZepErr, MissingDirectorySaysSoAndTheRunGoesOn) {
  Report r;
  std::string path = r.dir / "NOWHERE/ZEPERR.LOG";
  SetText(r.rs->ZEPErrFile, path.c_str());
  // With no errors recorded the announcement is the form ending in a period. It is printed before
  // the write is tried, so the failure message follows it.
  ReportZepErr(*r.rs, r.env);
  EXPECT_EQ(r.env.console, "\r\nNo Errors Found. Writing " + path + ".\r\nERROR! Cannot write " +
                               path + " (cannot create: No such file or directory).");
  EXPECT_EQ(r.rs->WriteFault, 1);
  EXPECT_FALSE(PathExists(r.dir / "NOWHERE"));
}

}  // namespace
}  // namespace zep
