// zepdump's command line for --diff, --days and --html: the files it finds,
// its exit statuses and what it refuses.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_env.h"
#include "zepdump/tables.h"
#include "zepdump/zepdump.h"

namespace zep {
namespace {

using testing::MakeDirs;
using testing::MakeTable;
using testing::TableBytes;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

// What one run gave: its exit status and its two streams, kept apart. status has no initializer,
// so Run fills it in before handing the struct back.
struct Result {
  int status;
  std::string out, err;
};

// Maps drive C: into a temporary directory and points GTPATH at C:\GT there. Two one-echo tables
// stand ready in memory; each test writes to disk only those it needs, so a missing ZEP.BAK is one
// that was not written.
struct ZepdumpDiffTest : ::testing::Test {
  TempDir dir;
  // Must stay below dir: members are built in declaration order, and this initializer reads
  // dir.path().
  TestEnv env{dir.path()};
  TableImage night1 = MakeTable("12-19", {{"E12/001", 0, "1219", "100/200"}});
  // The same echo a day later without mail: its day count goes from 0 to 1 while its last day
  // stays 1219, which --diff reports as gone quiet.
  TableImage night2 = MakeTable("12-20", {{"E12/001", 1, "1219", "100/200"}});

  ZepdumpDiffTest() {
    env.Set("ZEP_DRIVE_C", dir / "c");
    env.Set("GTPATH", "c:\\gt");
    MakeDirs(dir / "c/gt");
  }

  // Calls RunZepdump directly with the fixture's environment and collects output and messages in
  // strings, so no child process is started.
  Result Run(std::vector<std::string> args) {
    Result r;
    r.status = RunZepdump(env, args, &r.out, &r.err);
    return r;
  }
};

TEST_F(ZepdumpDiffTest, ComparesZepBakWithZepDatOfTheHostDirectory) {
  WriteFile(dir / "c/gt/zep.bak", TableBytes(night1));  // found whatever its letter case
  WriteFile(dir / "c/gt/ZEP.DAT", TableBytes(night2));
  Result changed = Run({"--diff"});
  EXPECT_EQ(changed.status, kDumpChanges);
  EXPECT_EQ(changed.err, "");
  // The name is shown as it stands on disk, in small letters. In the expected text / binds tighter
  // than +, so the path is joined before the label goes in front.
  EXPECT_EQ(changed.out.substr(0, changed.out.find('\n')), "Before: " + dir / "c/gt/zep.bak");
  EXPECT_NE(changed.out.find("Gone quiet: 1\n"), std::string::npos) << changed.out;

  // A threshold of 2 days: nothing went quiet.
  for (auto days : {std::vector<std::string>{"--days", "2"}, {"--days=2"}, {"--da=2"}}) {
    // days is a copy, so --diff can be appended, while days[0] stays the spelling under test and
    // labels a failure. The echo stands at 1 day, short of 2, so the status reports no changes.
    days.push_back("--diff");
    Result r = Run(days);
    EXPECT_EQ(r.status, kDumpOk) << days[0];
    EXPECT_NE(r.out.find("Quiet:  at least 2 days without mail\n"), std::string::npos);
  }

  // Two files named, in the forms of the table.
  Result same = Run({"--diff", "--json", "C:\\GT\\ZEP.DAT", dir / "c/gt/ZEP.DAT"});
  // One file, named by its DOS path and by its Linux path: compared with itself it holds no
  // change.
  EXPECT_EQ(same.status, kDumpOk);
  EXPECT_EQ(same.out.substr(0, 14), "{\n  \"before\": ");
  // As an operand, too, ZEP.BAK in capitals finds zep.bak on disk.
  EXPECT_EQ(Run({"--diff", "--csv", "C:\\GT\\ZEP.BAK", "C:\\GT\\ZEP.DAT"}).out.substr(0, 7),
            "change,");
}

TEST_F(ZepdumpDiffTest, AMissingOrFaultyTable) {
  WriteFile(dir / "c/gt/ZEP.DAT", TableBytes(night2));
  Result missing = Run({"--diff"});
  EXPECT_EQ(missing.status, kDumpUnreadable);
  EXPECT_EQ(missing.out, "");
  // With no file on disk to take the spelling from, the message shows ZEP.BAK in capitals.
  EXPECT_EQ(missing.err,
            "zepdump: " + dir / "c/gt/ZEP.BAK" + ": cannot open: No such file or directory\n");

  // Faults are told, and the tables still compared.
  WriteFile(dir / "c/gt/ZEP.BAK", TableBytes(night1) + "xy");
  Result faulty = Run({"--diff"});
  // The two stray bytes make one fault, which only adds a message: the status still tells of the
  // change from 0 to 1 day.
  EXPECT_EQ(faulty.status, kDumpChanges);
  EXPECT_EQ(faulty.err,
            "zepdump: " + dir / "c/gt/ZEP.BAK" + ": 1 fault; zepdump --check lists them\n");
}

TEST_F(ZepdumpDiffTest, CommandLinesItRefuses) {
  // The accepted command lines at the end of this test need a table to read. ZEP.BAK is not
  // written, so the good --diff there names ZEP.DAT twice.
  WriteFile(dir / "c/gt/ZEP.DAT", TableBytes(night2));
  // Begins with a newline because the messages in the cases leave theirs out.
  const std::string kTry = "\nTry 'zepdump --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--diff", "A"}, "--diff takes two files, OLD and NEW, or none"},
      {{"--diff", "A", "B", "C"}, "extra operand 'C'"},
      {{"--html", "A", "B"}, "extra operand 'B'"},
      {{"--diff", "--by-days"},
       "--by-days orders a table: it cannot be used with --diff or --by-source"},
      {{"--diff", "--check"}, "--check, --diff, --by-source and --html cannot be used together"},
      {{"--diff", "--html"}, "--check, --diff, --by-source and --html cannot be used together"},
      {{"--by-source", "--check"},
       "--check, --diff, --by-source and --html cannot be used together"},
      {{"--by-source", "--by-days"},
       "--by-days orders a table: it cannot be used with --diff or --by-source"},
      {{"--by-source", "A", "B"}, "extra operand 'B'"},
      {{"--html", "--csv"},
       "--html makes a page: it cannot be used with --csv, --json or --by-days"},
      {{"--days=3"}, "--days goes with --diff, --by-source, --html or --rhythm"},
      {{"--check", "--days=3"}, "--days goes with --diff, --by-source, --html or --rhythm"},
      {{"--diff", "--days"}, "option '--days' requires an argument"},
      {{"--diff", "--days=-1"}, "invalid number of days: '-1' (from 0 to 32767)"},
      {{"--diff", "--days", "x"}, "invalid number of days: 'x' (from 0 to 32767)"},
      {{"--diff", "--days=32768"}, "invalid number of days: '32768' (from 0 to 32767)"},
      {{"--d"}, "option '--d' is ambiguous; possibilities: '--diff' '--days'"},
      {{"--diff=x"}, "option '--diff' doesn't allow an argument"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    // A refused command line shares its status with an unreadable table and prints nothing on
    // standard output.
    EXPECT_EQ(r.status, kDumpUnreadable) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, "zepdump: " + c.err + kTry) << c.args[0];
  }
  // The longest threshold there is, and the page with one.
  EXPECT_EQ(Run({"--html", "--days", "32767"}).status, kDumpOk);
  // 0, as zep's /D:0 takes it: every echo counts, with each form that takes
  // a threshold.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--diff", "--days=0", dir / "c/gt/ZEP.DAT", dir / "c/gt/ZEP.DAT"},
           {"--html", "--days", "0"},
           {"--by-source", "--days=0"}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, kDumpOk) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  Result every = Run({"--by-source", "--days", "0"});
  EXPECT_NE(every.out.find("Quiet:  at least 0 days without mail"), std::string::npos);
  std::istringstream rows(every.out.substr(every.out.find("Source  Echos Silent")));
  std::string row;
  // Drops the header; the rows then run up to the first empty line.
  std::getline(rows, row);
  int sources = 0;
  while (std::getline(rows, row) && !row.empty()) {
    std::istringstream cells(row);
    std::string source, echos, silent;
    // Reading cell by cell makes the column widths irrelevant. The single echo of night2 gives
    // source 100/200 with 1 echo and 1 silent; at threshold 0 the two counts must agree in each
    // row.
    cells >> source >> echos >> silent;
    EXPECT_EQ(silent, echos) << row;
    ++sources;
  }
  // Without this, a listing with no rows would pass, since the loop would have compared nothing.
  EXPECT_GT(sources, 0);
  Result help = Run({"--help"});
  for (const char* option : {"--diff", "--by-source", "--html", "--days=N"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace zep
