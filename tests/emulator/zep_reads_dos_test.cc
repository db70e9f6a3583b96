// zep on Linux reads what DOS, in DOSBox, wrote with its own tools: day
// lines appended to GBAG.LOG with ECHO ... >>, two logs joined with COPY /A,
// mail files renamed, deleted and made in MAILIN.
//
// What DOSBox 0.74 writes: ECHO text>>FILE adds the text and CR LF; its COPY
// copies every byte as it stands, with /A as without it, so a join holds
// each part's Ctrl-Z where the part had one and adds none (MS-DOS's COPY /A
// would end each part at its Ctrl-Z and put one Ctrl-Z at the end); >> adds
// after a Ctrl-Z that ends a file. DOSBox's own tools cannot write a Ctrl-Z,
// so the part that carries one is written here as a DOS editor saves a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/dosbox.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::CountOf;
using testing::Dosbox;
using testing::ProgramResult;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

const std::string kSource = ZEP_SOURCE_DIR;

// One line of `zepdump --csv`, by column name.
using Row = std::map<std::string, std::string>;

std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The night of 3-07 as the bagger logs it, with DOS's line ends.
const std::string kNight307 =
    " 3-07 01:00 UNPACK: C:\\MAILIN\\*.PKT\r\n"
    " 3-07 01:01 E0307002.A12\r\n"
    " 3-07 01:30 PACK: C:\\OUTBOUND\r\n";
const std::string kNight308 =
    " 3-08 01:00 UNPACK: C:\\MAILIN\\*.PKT\r\n"
    " 3-08 01:01 E0308006.A30\r\n"
    " 3-08 01:30 PACK: C:\\OUTBOUND\r\n";

// DOS lines that add the lines of `log` (CR LF lines) to `file`, ECHO and
// >> for each line (>> makes a file that is not there yet).
std::vector<std::string> EchoLines(const std::string& log, const std::string& file) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    line.pop_back();  // the CR
    lines.push_back("ECHO " + line + ">>" + file);
  }
  return lines;
}

class ZepReadsDos : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Dosbox::Program().empty()) GTEST_SKIP() << "DOSBox is not installed (Debian: dosbox)";
    std::filesystem::copy(kSource + "/examples/host", drive.path(),
                          std::filesystem::copy_options::recursive);
    sample_log = ReadFile(drive / "GT/GBAG.LOG");
  }

  ProgramResult Zep() {
    return RunProgram(drive.path(), {{"ZEP_DRIVE_C", drive.path()}, {"GTPATH", "C:\\GT"}});
  }

  // Every echo's record by echo ID (record 0, the stamp, under "stamp").
  std::map<std::string, Row> Table() {
    auto r = RunBinary(ZEPDUMP_BINARY, drive.path(), {}, {"--csv", drive / "GT/ZEP.DAT"});
    std::map<std::string, Row> table;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = CsvFields(line);
    while (std::getline(in, line)) {
      std::vector<std::string> fields = CsvFields(line);
      Row row;
      for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
      table[row["record"] == "0" ? "stamp" : row["echo_id"]] = row;
    }
    return table;
  }

  TempDir drive;
  Dosbox dos;
  std::string sample_log;
};

TEST_F(ZepReadsDos, DayLinesJoinedLogAndMailFilesFromDosTools) {
  ASSERT_EQ(Zep().status, 0);  // the table now stands at 3-06

  std::vector<std::string> night = {"C:", "CD \\GT"};
  for (const std::string& l : EchoLines(kNight307, "GBAG.LOG")) night.push_back(l);
  // The next night's log kept apart, then joined to the log.
  for (const std::string& l : EchoLines(kNight308, "NIGHT.LOG")) night.push_back(l);
  for (const char* l :
       {"COPY /A GBAG.LOG+NIGHT.LOG GBAG.NEW", "DEL GBAG.LOG", "DEL NIGHT.LOG",
        "REN GBAG.NEW GBAG.LOG", "CD \\MAILIN",
        // the garbage F file goes, E12/001's mail of 3-03 is
        // renamed to 3-08, a new one for no echo comes in
        "DEL F0306777.A99", "REN F0303001.A12 F0308001.A12", "ECHO mail>F0308555.A77"}) {
    night.push_back(l);
  }
  ASSERT_TRUE(dos.Run(drive.path(), night)) << dos.console();
  ASSERT_EQ(ReadFile(drive / "GT/GBAG.LOG"), sample_log + kNight307 + kNight308)
      << "DOS wrote other bytes than the CR LF lines";
  EXPECT_EQ(ReadFile(drive / "MAILIN/F0308555.A77"), "mail\r\n");

  ProgramResult run = Zep();
  ASSERT_EQ(run.status, 0) << run.err;
  // Two days closed (3-06 and 3-07); 3-08 is the day in progress.
  EXPECT_EQ(CountOf(run.err, "EchoDayAdd..."), 2u) << run.err;
  EXPECT_NE(run.err.find("EchoDayAdd...01:00 03-06"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("EchoDayAdd...01:00 03-07"), std::string::npos) << run.err;

  auto table = Table();
  EXPECT_EQ(table["stamp"]["echo_id"], "03-08");
  EXPECT_EQ(table["E40/102"]["days"], "12");  // never received: two more days
  EXPECT_EQ(table["E12/002"]["days"], "0");   // received on 3-07 (ECHO >>)
  EXPECT_EQ(table["E12/002"]["last_day"], "0307");
  EXPECT_EQ(table["E30/006"]["last_day"], "0308");  // received on 3-08 (COPY /A)
  EXPECT_EQ(table["E30/006"]["received"], "1");
  EXPECT_EQ(table["E12/001"]["last_day"], "0308");  // the renamed mail file
  EXPECT_EQ(table["E12/001"]["received"], "1");

  const std::string errors = ReadFile(drive / "GT/ZEPERR.LOG");
  EXPECT_NE(errors.find("Garbage F Files in MAILIN Directory\r\n\t\tF0308555.A77\r\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("F0306777.A99"), std::string::npos) << errors;
}

// The night's log as a DOS editor saves it (ending with a Ctrl-Z), joined
// to GBAG.LOG by COPY /A: the joined log ends with that Ctrl-Z.
class ZepReadsDosCtrlZ : public ZepReadsDos {
 protected:
  void JoinNight307() {
    WriteFile(drive / "GT/NIGHT.LOG", kNight307 + "\x1a");
    ASSERT_TRUE(dos.Run(drive.path(), {"C:", "CD \\GT", "COPY /A GBAG.LOG+NIGHT.LOG GBAG.NEW",
                                       "DEL GBAG.LOG", "DEL NIGHT.LOG", "REN GBAG.NEW GBAG.LOG"}))
        << dos.console();
    ASSERT_EQ(ReadFile(drive / "GT/GBAG.LOG"), sample_log + kNight307 + "\x1a");
  }
};

TEST_F(ZepReadsDosCtrlZ, AJoinEndingInCtrlZIsReadToTheEnd) {
  JoinNight307();
  ProgramResult run = Zep();
  ASSERT_EQ(run.status, 0) << run.err;
  auto table = Table();
  EXPECT_EQ(table["stamp"]["echo_id"], "03-07");
  EXPECT_EQ(table["E12/002"]["last_day"], "0307");
  EXPECT_EQ(table["E12/002"]["received"], "1");
}

// The next night ECHO >> adds its lines after that Ctrl-Z, which then
// stands in the middle of the log: the lines after it are the log's too (a
// Ctrl-Z ends the text only where nothing but Ctrl-Z bytes follow it; a
// reader that stopped at the first Ctrl-Z would lose the night for good).
TEST_F(ZepReadsDosCtrlZ, LinesAddedAfterACtrlZAreRead) {
  JoinNight307();
  ASSERT_EQ(Zep().status, 0);
  std::vector<std::string> night = {"C:", "CD \\GT"};
  for (const std::string& l : EchoLines(kNight308, "GBAG.LOG")) night.push_back(l);
  ASSERT_TRUE(dos.Run(drive.path(), night)) << dos.console();
  ASSERT_EQ(ReadFile(drive / "GT/GBAG.LOG"), sample_log + kNight307 + "\x1a" + kNight308);

  ProgramResult run = Zep();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("EchoDayAdd...01:00 03-07"), std::string::npos) << run.err;
  auto table = Table();
  EXPECT_EQ(table["stamp"]["echo_id"], "03-08");
  EXPECT_EQ(table["E12/002"]["days"], "0");
  EXPECT_EQ(table["E30/006"]["last_day"], "0308");
  EXPECT_EQ(table["E30/006"]["received"], "1");
}

}  // namespace
}  // namespace zep
