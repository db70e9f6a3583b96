/*
 * Drives the echo list reader with small lists written to a test directory and checks what it
 * leaves in the table, the two error lists and the console. A test first puts echos in the table,
 * then composes fixed-column lines and runs the check over them, since a line changes only an echo
 * the table already holds. Retired echos are counted in e5 and renumbered ones in e6, and both
 * counts start again at zero with each check. The last test calls the step that marks blanks
 * within fields on its own, without a file or table.
 */
#include "inputs/echo_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "echotable/echo_table.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/phase_host.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// A line of the echo list with its fields in their columns.
std::string Line(const std::string& id, const std::string& desc, const std::string& sponsor,
                 const std::string& netnode, const std::string& status) {
  // Resizing cuts as well as pads, so a longer value cannot push later fields out of place. The id
  // takes columns 0 to 7, the description 9 to 36, the sponsor 38 to 54, the net/node 56 to 62 and
  // the status starts at 64; columns 8, 37, 55 and 63 are separators.
  auto pad = [](std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
  };
  return pad(id, 8) + " " + pad(desc, 28) + " " + pad(sponsor, 17) + " " + pad(netnode, 7) + " " +
         status;
}

class EchoList : public ::testing::Test, protected testing::PhaseHost {
 protected:
  // The placeholder name lets a test tell an untouched record ("NONE") from one the list has
  // filled in.
  Data& Add(const char* id) {
    return testing::AddEcho(rs->table, {.id = id, .name = "NONE", .sysop = "SYSOP"});
  }

  Data& Of(const char* id) { return testing::EchoOf(rs->table, id); }

  void Read(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    Host("ECHOLIST.BBS", text);
    EchoListCheck(*rs, env);
  }
};

TEST_F(EchoList, WorkedExample) {
  Add("E12/345");
  Add("E01/001");
  Read({Line("E12/345", "PROGRAMMING IN GENERAL", "A. SPONSOR", "1/100", "->E12/346")});
  const Data& e = Of("E12/345");
  EXPECT_STREQ(e.EchoName, "PROGRAMMING IN GENERAL      ");
  EXPECT_STREQ(e.sysop, "A. SPONSOR       ");
  // Blanks inside a field are turned to underscores before the fields are split. The name and
  // sponsor get their spaces back, but the address keeps the two that pad "1/100" to 7 characters.
  EXPECT_STREQ(e.NetNode, "1/100__");
  EXPECT_STREQ(e.EchoDay, "REN ");
  EXPECT_EQ(rs->e6, 1);
  EXPECT_STREQ(rs->ChgEchoErrs1[0], "E12/345");
  EXPECT_STREQ(rs->ChgEchoErrs2[0], "E12/346");
  EXPECT_EQ(rs->e5, 0);
  EXPECT_TRUE(Said("\r\nReading C:\\GT\\ECHOLIST.BBS for Echo Information..."));
  EXPECT_TRUE(Said("\r\nERROR! E12/345 listed as a RENUMBERED Echo, to E12/346."));
  EXPECT_STREQ(Of("E01/001").EchoName, "NONE");  // not listed: unchanged
}

TEST_F(EchoList, TakenLinesAndTheRebuiltEchoId) {
  Add("E12/345");
  // The first three ids are malformed: a leading blank, a dash for the slash, a wrong first
  // letter. E99/999 is well formed but not in the table.
  Read({Line(" E12/345", "A", "B", "1/1", "RET"), Line("E12-345", "A", "B", "1/1", "RET"),
        Line("X12/345", "A", "B", "1/1", "RET"), Line("E99/999", "A", "B", "1/1", "RET")});
  EXPECT_EQ(rs->e5, 0);
  EXPECT_STREQ(Of("E12/345").EchoName, "NONE");
  Read({Line("e12/345", "LOWER CASE", "B", "1/1", "ret")});
  EXPECT_EQ(rs->e5, 1);
  EXPECT_STREQ(rs->RetEchoErrs[0], "E12/345");
  EXPECT_TRUE(Said("\r\nERROR! E12/345 listed as a RETIRED Echo."));
  EXPECT_STREQ(Of("E12/345").EchoName, "LOWER CASE                  ");
}

TEST_F(EchoList, StatusTable) {
  struct Case {
    const char* status;
    const char* echo_day;
    int e5;
    // RET matches on the first three characters in either case, so "Retired" counts. "DOWN" does
    // not match DWN, and a leading blank spoils a match.
    int e6;
  } cases[] = {
      {"RET", "RET ", 1, 0},       {"ret", "RET ", 1, 0},  {"Retired", "RET ", 1, 0},
      {"->E12/346", "REN ", 0, 1}, {"DWN", "DOWN", 0, 0},  {"dwn", "DOWN", 0, 0},
      {"DOWN", "None", 0, 0},      {" RET", "None", 0, 0}, {"", "None", 0, 0},
      {"ACTIVE", "None", 0, 0},
  };
  for (const Case& c : cases) {
    // Without this, a DOWN message from an earlier case would still be found.
    env.console.clear();
    Data& e = Add("E12/345");
    Read({Line("E12/345", "A", "B", "1/1", c.status)});
    EXPECT_STREQ(e.EchoDay, c.echo_day) << c.status;
    EXPECT_EQ(rs->e5, c.e5) << c.status;
    EXPECT_EQ(rs->e6, c.e6) << c.status;
    EXPECT_EQ(Said("DOWN Echo"), std::string(c.echo_day) == "DOWN" ? 1 : 0) << c.status;
    // Records start at index 1, so this empties the table and the next case adds E12/345 into the
    // same slot instead of a second one.
    rs->table.s1 = 1;
  }
  Data& e = Add("E12/345");
  Read({Line("E12/345", "A", "B", "1/1", "DWN")});
  EXPECT_TRUE(Said("\r\nE12/345 listed as a DOWN Echo."));
  EXPECT_STREQ(e.EchoDay, "DOWN");
}

TEST_F(EchoList, ShortRenumberingGivesAShortNewId) {
  Add("E12/345");
  // The slash is put in after the first three characters even when the status ends there, so
  // "->E12" gives "E12/".
  Read({Line("E12/345", "A", "B", "1/1", "->E12")});
  EXPECT_STREQ(rs->ChgEchoErrs2[0], "E12/");
  Read({Line("E12/345", "A", "B", "1/1", "->e34/5")});
  EXPECT_STREQ(rs->ChgEchoErrs2[0], "E34/5");
}

TEST_F(EchoList, TwoLinesForOneEchoOverwriteAndCountTwice) {
  Add("E12/345");
  Read({Line("E12/345", "FIRST", "S1", "1/1", "RET"),
        Line("E12/345", "SECOND", "S2", "2/2", "RET")});
  // The count is of list lines, not of distinct echos.
  EXPECT_EQ(rs->e5, 2);
  EXPECT_STREQ(rs->RetEchoErrs[1], "E12/345");
  EXPECT_STREQ(Of("E12/345").EchoName, "SECOND                      ");
  EXPECT_STREQ(Of("E12/345").NetNode, "2/2____");
}

TEST_F(EchoList, UnderscoresAndSeparators) {
  Add("E12/345");
  // An underscore of the list becomes a space in the description and the
  // sponsor, and stays in the net/node address.
  Read({Line("E12/345", "C_LANGUAGE", "J_DOE", "1/1_0", "")});
  EXPECT_STREQ(Of("E12/345").EchoName, "C LANGUAGE                  ");
  EXPECT_STREQ(Of("E12/345").sysop, "J DOE            ");
  EXPECT_STREQ(Of("E12/345").NetNode, "1/1_0__");
  // A character in a separator column is lost, and the fields split there.
  std::string line = Line("E12/345", "DESC", "SPONSOR", "1/1", "RET");
  // Column 37 is the separator after the description: 8 for the id, 1 blank, 28 for the
  // description.
  line[37] = 'X';
  Read({line});
  EXPECT_STREQ(Of("E12/345").EchoName, "DESC                        ");
  EXPECT_EQ(rs->e5, 1);
}

TEST_F(EchoList, ShortLineEmptiesTheFieldsItLacks) {
  Add("E12/345");
  // The two blanks are the id's padding column 7 and separator column 8. The description stays
  // unpadded because the line ends with it.
  Read({"E12/345  ONLY A DESCRIPTION"});
  EXPECT_STREQ(Of("E12/345").EchoName, "ONLY A DESCRIPTION");
  EXPECT_STREQ(Of("E12/345").sysop, "");
  EXPECT_STREQ(Of("E12/345").NetNode, "");
  EXPECT_STREQ(Of("E12/345").EchoDay, "None");
}

// A tab splits a field and shifts the later ones; a field made longer than
// its buffer is cut at the buffer's width.
TEST_F(EchoList, TabShiftedFieldsAreCutAtTheirWidth) {
  Add("E12/345");
  std::string line = Line("E12/345", "DESC\tRIPTION", "SPONSOR", "1/1", "RET");
  Read({line});
  const Data& e = Of("E12/345");
  EXPECT_STREQ(e.EchoName, "DESC");
  // The rest of the description (with the sponsor's separator gone to a
  // space) is the sponsor now, cut at 17 characters.
  EXPECT_STREQ(e.sysop, "RIPTION          ");
  EXPECT_STREQ(e.NetNode, "SPONSOR");  // cut at 7 characters
  EXPECT_EQ(rs->e5, 0);                // "1/1____" is the status now
}

TEST_F(EchoList, LastLineWithoutLineEndIsHandledOnce) {
  Add("E12/345");
  // Written directly because Read ends each line with CR LF.
  WriteFile(dir / "GT/ECHOLIST.BBS", Line("E12/345", "A", "B", "1/1", "RET"));
  EchoListCheck(*rs, env);
  EXPECT_EQ(rs->e5, 1);
}

TEST_F(EchoList, MissingFileChangesNothingButTheCounters) {
  Add("E12/345");
  rs->e5 = 4;
  rs->e6 = 2;
  EchoListCheck(*rs, env);
  EXPECT_TRUE(Said("\r\nERROR! Cannot find Echolist.bbs"));
  EXPECT_EQ(rs->e5, 0);
  EXPECT_EQ(rs->e6, 0);
  EXPECT_STREQ(Of("E12/345").EchoName, "NONE");
}

TEST_F(EchoList, ListsBeyondTheirCapacityAreCutAndSaidOnce) {
  std::vector<std::string> lines;
  // Three echos more than the lists hold, E12/000 to E12/102, each listed once as retired and then
  // as renumbered. Both lists overflow by three, and the later line decides the mark.
  for (int i = 0; i < kEchoErrSize + 3; ++i) {
    char id[8];
    FormatText(id, "E12/%03d", i);
    Add(id);
    lines.push_back(Line(id, "A", "B", "1/1", "RET"));
    lines.push_back(Line(id, "A", "B", "1/1", "->E99/999"));
  }
  Read(lines);
  EXPECT_EQ(rs->e5, kEchoErrSize);
  EXPECT_EQ(rs->e6, kEchoErrSize);
  EXPECT_STREQ(rs->RetEchoErrs[kEchoErrSize - 1], "E12/099");
  EXPECT_STREQ(Of("E12/102").EchoDay, "REN ");  // still marked
  EXPECT_TRUE(Said("\r\nERROR! E12/102 listed as a RETIRED Echo."));
  EXPECT_TRUE(Said("\r\nERROR! More than 100 RETIRED Echos: 3 left out of the error report."));
  EXPECT_TRUE(Said("\r\nERROR! More than 100 RENUMBERED Echos: 3 left out of the error report."));
}

TEST(EchoListBreakdown, SpacesAndSeparators) {
  char g[100];
  SetText(g, "E12/345  A B");
  EchoListBreakdown(g);
  // Column 7 and the blank between A and B are inside fields and become underscores, while column
  // 8 is a separator and stays a space.
  EXPECT_STREQ(g, "E12/345_ A_B");
  SetText(g, " E1");
  EchoListBreakdown(g);
  EXPECT_STREQ(g, " E1");  // column 0 is left alone
}

}  // namespace
}  // namespace zep
