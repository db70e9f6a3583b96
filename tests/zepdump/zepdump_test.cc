/*
 * Checks zepdump's table display, its --check report, its file lookup and its command line. Most
 * tests save a small table under a temporary directory that stands for drive C:, call RunZepdump
 * in-process through the fixture's Run, and compare the status and both streams. One test instead
 * runs zep itself on a copy of the example host and holds the CSV against the records still in
 * memory. The last starts the real binary, to see the streams kept apart and the directory left
 * unchanged. GTPATH is not set by the fixture, so a test that names no FILE has to set it first.
 */
#include "zepdump/zepdump.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/zep.h"
#include "echotable/data_file.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::FreshState;
using testing::MakeDirs;
using testing::ReadFile;
using testing::RunBinary;
using testing::TempDir;
using testing::TestEnv;
using testing::WriteFile;

struct Result {
  int status;
  std::string out, err;
};

// Every file under `root` with its bytes, to show that nothing was written.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keyed by path, because directory iteration has no fixed order; two snapshots are equal when
  // the same regular files hold the same bytes.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
  }
  return files;
}

struct ZepdumpTest : ::testing::Test {
  TempDir dir;
  // Must stay below dir, whose path it is built from.
  TestEnv env{dir.path()};

  ZepdumpTest() {
    env.Set("ZEP_DRIVE_C", dir / "c");
    MakeDirs(dir / "c/gt");
  }

  Result Run(std::vector<std::string> args) {
    Result r;
    r.status = RunZepdump(env, args, &r.out, &r.err);
    return r;
  }

  // A sound table of two echos in C:\GT, saved by SaveData; `second_id`
  // names the second echo (the same as the first makes a fault).
  void SaveTable(const char* second_id = "E12/002") {
    auto table = testing::NewTable();
    testing::SetStamp(*table, "12-20", "01:00", "1994");
    const char* ids[] = {"E12/001", second_id};
    // The day count follows the record number: the first echo has 1 day, the second 2.
    for (int i = 1; i <= 2; ++i) {
      testing::AppendEcho(*table, {.id = ids[i - 1],
                                   .no_days = i,
                                   .day = "1219",
                                   .name = "AN ECHO",
                                   .source = "100/200",
                                   .sysop = "A. SYSOP",
                                   .net_node = "1/100"});
    }
    // The directory is given with its closing slash. A second call in the same test replaces the
    // earlier ZEP.DAT. ASSERT_TRUE is allowed here because the function returns void.
    ASSERT_TRUE(SaveData(*table, env, (dir.path() + "/c/gt/").c_str(), false));
  }
};

TEST_F(ZepdumpTest, ReadsZepDatOfTheHostDirectoryThroughTheDrive) {
  SaveTable();
  env.Set("GTPATH", "c:\\gt");
  Result r = Run({});
  EXPECT_EQ(r.status, kDumpOk);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "File:   " + dir.path() + "/c/gt/ZEP.DAT");
  EXPECT_NE(r.out.find("Stamp:  date 12-20  time 01:00  year 1994\nEchos:  2\n"),
            std::string::npos);
  // Record 2, 2 days without mail, then the ID, the last day and the name.
  EXPECT_NE(r.out.find("  2    2 E12/002 1219 AN ECHO"), std::string::npos);

  // GTPATH may be a Linux path too.
  env.Set("GTPATH", dir / "c/gt");
  EXPECT_EQ(Run({"--check"}).out, dir / "c/gt/ZEP.DAT: sound: the stamp and 2 echos\n");

  // A FILE word wins over GTPATH, as a DOS or a Linux path.
  std::filesystem::rename(dir / "c/gt/ZEP.DAT", dir / "c/gt/old.dat");
  // ZEP.DAT no longer exists under GTPATH after the rename, so success shows that the operand was
  // used. OLD.DAT also matches old.dat on disk.
  EXPECT_EQ(Run({"C:\\GT\\OLD.DAT", "--json"}).status, kDumpOk);
  Result linux_path = Run({"--csv", dir / "c/gt/old.dat"});
  EXPECT_EQ(linux_path.status, kDumpOk);
  EXPECT_EQ(linux_path.out.substr(0, 7), "record,");
}

TEST_F(ZepdumpTest, ShowsTheTableThatAZepRunSaved) {
  // The run saves its table in the host directory, so it works on a copy and leaves the example in
  // the source tree alone.
  testing::CopyTree(ZEP_SOURCE_DIR "/examples/host", dir / "host");
  env.Set("ZEP_DRIVE_C", dir / "host");
  env.Set("GTPATH", "C:\\GT");
  auto rs = FreshState();
  ASSERT_EQ(RunZep(*rs, env, 0, nullptr), kExitOk);
  // s1 counts the records including the stamp at index 0. At least one is needed, as EchoData[0]
  // is read below.
  ASSERT_GE(rs->table.s1, 1);
  const std::string saved = std::string(rs->gtpath) + "ZEP.DAT";  // where the run saved its table

  // One CSV row per record the run saved, in table order, the stamp first.
  Result csv = Run({"--csv", saved});
  ASSERT_EQ(csv.status, kDumpOk);
  std::vector<std::string> rows;
  // Splits at each newline; text after the last one would not become a row.
  for (std::size_t at = 0, nl; (nl = csv.out.find('\n', at)) != std::string::npos; at = nl + 1) {
    rows.push_back(csv.out.substr(at, nl - at));
  }
  // One row more than there are records, for the CSV header.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(rs->table.s1) + 1);
  for (int i = 0; i < rs->table.s1; ++i) {
    const Data& d = rs->table.EchoData[i];
    // Builds the first four cells only: record, days, quoted ID and quoted day. An echo at index 2
    // with 2 days would start 2,2,"E12/002","1219", and so on. The lengths are passed explicitly,
    // so the copies do not look for a closing NUL.
    std::string start = std::to_string(i) + "," + std::to_string(d.NoDays) + ",\"" +
                        std::string(d.EchoID, TextLength(d.EchoID)) + "\",\"" +
                        std::string(d.EchoDay, TextLength(d.EchoDay)) + "\",";
    // Row 0 is the header, so record i stands in row i + 1.
    EXPECT_EQ(rows[static_cast<std::size_t>(i) + 1].substr(0, start.size()), start);
  }
  // A table as zep leaves it passes the check once the run has set a stamp.
  if (rs->table.EchoData[0].EchoID[0] != '\0') {
    EXPECT_EQ(Run({"--check", saved}).status, kDumpOk);
  }
}

TEST_F(ZepdumpTest, CheckSaysSoundOrListsEveryFault) {
  SaveTable();
  std::string name = dir / "c/gt/ZEP.DAT";
  Result sound = Run({"--check", "C:\\GT\\ZEP.DAT"});
  EXPECT_EQ(sound.status, kDumpOk);
  EXPECT_EQ(sound.out, name + ": sound: the stamp and 2 echos\n");

  // Two faults are planted: both echos get the same ID, and two bytes are added at the end. The
  // stamp and two echos take 3 * 91 = 273 bytes, which makes the file 275.
  SaveTable("E12/001");
  WriteFile(name, ReadFile(name) + "xy");
  Result faulty = Run({"--check", "C:\\GT\\ZEP.DAT"});
  EXPECT_EQ(faulty.status, kDumpFaults);
  // The order is part of the check: the file size first, then the repeated ID, then the total.
  // Records 1 and 2 are the echos, as the stamp is record 0.
  EXPECT_EQ(faulty.out,
            name +
                ": the file is 275 bytes, not a multiple of 91: 2 bytes after the last whole "
                "record\n" +
                name + ": records 1 and 2: echo ID \"E12/001\" occurs 2 times\n" + name +
                ": 2 faults\n");
  // Under --check the faults are the answer itself, so they go to standard output and standard
  // error stays empty.
  EXPECT_EQ(faulty.err, "");

  // Without --check the table is still shown, with a word on the faults.
  Result shown = Run({"C:\\GT\\ZEP.DAT"});
  EXPECT_EQ(shown.status, kDumpOk);
  EXPECT_NE(shown.out.find("Echos:  2"), std::string::npos);
  EXPECT_EQ(shown.err, "zepdump: " + name + ": 2 faults; zepdump --check lists them\n");
}

TEST_F(ZepdumpTest, AFileThatCannotBeReadIsStatusTwo) {
  // A directory with a table-like name, for the case that exists but is not an ordinary file.
  MakeDirs(dir / "c/gt/ZEP.DAT.D");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--check", "C:\\GT\\NONE.DAT"}, "zepdump: " + dir / "c/gt/NONE.DAT" + ": cannot open: "},
      {{"C:\\GT\\ZEP.DAT.D"}, "zepdump: " + dir / "c/gt/ZEP.DAT.D" + ": not an ordinary file"},
      {{"--check", "D:\\ZEP.DAT"},
       "zepdump: D:\\ZEP.DAT: drive D: is not mapped: set ZEP_DRIVE_D to the directory that "
       "stands for D:\n"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, kDumpUnreadable) << c.args.back();
    EXPECT_EQ(r.out, "");
    // Compares only the start, since the first two cases leave the end of the message open, such
    // as the system's reason after "cannot open: ".
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
}

TEST_F(ZepdumpTest, CommandLineAsGnuToolsHaveIt) {
  SaveTable();
  // Lets the good command lines that name no FILE find the saved table.
  env.Set("GTPATH", "C:\\GT");
  const std::string kTry = "Try 'zepdump --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // "" for a good command line
  } cases[] = {
      {{"--by-d", "--js"}, ""},  // a start that fits one option only
      {{"--", "C:\\GT\\ZEP.DAT"}, ""},
      {{"--bogus"}, "zepdump: unrecognized option '--bogus'\n" + kTry},
      {{"--c"}, "zepdump: option '--c' is ambiguous; possibilities: '--csv' '--check'\n" + kTry},
      {{"--by"},
       "zepdump: option '--by' is ambiguous; possibilities: '--by-days' '--by-source'\n" + kTry},
      {{"--csv=yes"}, "zepdump: option '--csv' doesn't allow an argument\n" + kTry},
      {{"-x"}, "zepdump: invalid option -- 'x'\n" + kTry},
      {{"A", "B"}, "zepdump: extra operand 'B'\n" + kTry},
      {{"--csv", "--json"}, "zepdump: --csv and --json cannot be used together\n" + kTry},
      {{"--check", "--by-days"},
       "zepdump: --check shows no table: it cannot be used with --csv, --json or --by-days\n" +
           kTry},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    // An empty err marks a command line that must be accepted, and so picks the expected status as
    // well.
    EXPECT_EQ(r.status, c.err.empty() ? kDumpOk : kDumpUnreadable) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    // Accepted command lines print the table, so only refused ones must leave standard output
    // empty.
    if (!c.err.empty()) {
      EXPECT_EQ(r.out, "");
    }
  }
  // Drive C: is still mapped, but with neither FILE nor GTPATH there is no directory to look in.
  env.Unset("GTPATH");
  EXPECT_EQ(Run({}).err, "zepdump: no FILE given, and GTPATH is not set\n" + kTry);

  // --help and --version answer on standard output, whatever else is given.
  Result help = Run({"--help", "--bogus"});
  // The unknown --bogus after --help is not complained of.
  EXPECT_EQ(help.status, kDumpOk);
  EXPECT_EQ(help.out.substr(0, 34), "Usage: zepdump [OPTION]... [FILE]\n");
  for (const char* option : {"--csv", "--json", "--by-days", "--check", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  Result version = Run({"--version"});
  EXPECT_EQ(version.status, kDumpOk);
  EXPECT_EQ(version.out, "zepdump (ZEP) 1.10\n");
}

TEST_F(ZepdumpTest, TheProgramWritesNoFileAndKeepsItsStreamsApart) {
  SaveTable("E12/001");
  // Taken after the table is saved, so that any later difference comes from the program runs.
  auto before = Snapshot(dir.path());
  // The child process is given its variables through this map, not through the fixture's env.
  std::map<std::string, std::string> vars = {{"ZEP_DRIVE_C", dir / "c"}, {"GTPATH", "C:\\GT"}};
  auto check = RunBinary(ZEPDUMP_BINARY, dir.path(), vars, {"--check"});
  EXPECT_EQ(check.status, kDumpFaults);
  EXPECT_NE(check.out.find(": 1 fault\n"), std::string::npos);
  EXPECT_EQ(check.err, "");
  // The table is shown despite the repeated ID, and the word on the fault goes to standard error,
  // so CSV or JSON on standard output stays unmixed.
  for (const char* form : {"--csv", "--json", "--by-days"}) {
    auto shown = RunBinary(ZEPDUMP_BINARY, dir.path(), vars, {form});
    EXPECT_EQ(shown.status, kDumpOk) << form;
    EXPECT_NE(shown.out.find("E12/001"), std::string::npos) << form;
    EXPECT_NE(shown.err.find("zepdump --check lists them\n"), std::string::npos) << form;
  }
  // A drive that Windows has not either.
  auto unmapped = RunBinary(ZEPDUMP_BINARY, dir.path(), {{"GTPATH", "Q:\\GT"}}, {});
  EXPECT_EQ(unmapped.status, kDumpUnreadable);
  EXPECT_EQ(unmapped.out, "");
  // The message names the full DOS path, with ZEP.DAT joined to GTPATH, since an unmapped drive
  // has no Linux path to show.
  EXPECT_EQ(unmapped.err,
            "zepdump: Q:\\GT\\ZEP.DAT: drive Q: is not mapped: set ZEP_DRIVE_Q to the directory "
            "that stands for Q:\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace zep
