// Setting a host up: zep --check on copies of the sample host (what it says
// of each setup, its status, and that it changes nothing in the host), the
// Linux form of GTPATH, and the line that ends a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace zep {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

// Every path under `root` with its size and modification time, in
// nanoseconds: what a change to the host would show in.
std::map<std::string, std::string> Listing(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string stamp = testing::FileStamp(e.path().string());
    if (!stamp.empty()) files[e.path().string()] = stamp;
  }
  return files;
}

// A copy of the sample host in a temporary directory, drive C:.
struct SampleHost {
  SampleHost() {
    testing::CopyTree(std::string(ZEP_SOURCE_DIR) + "/examples/host", host());
    vars = {{"ZEP_DRIVE_C", host()}, {"GTPATH", "C:\\GT"}};
  }
  std::string host() const { return dir / "host"; }
  ProgramResult Run(const std::vector<std::string>& args) {
    return RunProgram(dir.path(), vars, args);
  }
  // The check's lines after the one with the date, the host's directory
  // written HOST.
  std::string Lines(const ProgramResult& r) const {
    std::string text = r.err;
    const std::string root = host();
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) {
      text.replace(at, root.size(), "HOST");
    }
    return text.substr(text.find('\n') + 1);
  }

  TempDir dir;
  std::map<std::string, std::string> vars;
};

TEST(Check, SampleHostIsSoundAndNothingChanges) {
  SampleHost h;
  // A table in place, so that its stamp and the log's days are compared.
  ASSERT_EQ(h.Run({"/D:3"}).status, 0);
  const auto before = Listing(h.host());
  ProgramResult r = h.Run({"-t", "/D:3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, 13), "ZEP check of ");
  const std::string year = r.err.substr(r.err.find("stamp 03-06 01:00 ") + 18, 4);
  EXPECT_EQ(h.Lines(r),
            "ZEP_DRIVE_C=HOST: ok\n"
            "GTPATH=C:\\GT: the host directory C:\\GT\\ (HOST/GT): ok\n"
            "C:\\GT\\GT.CNF (HOST/GT/GT.CNF): ok\n"
            "Option /D:3: ok\n"
            "C:\\GT\\ZEP.DAT (HOST/GT/ZEP.DAT): ok, 10 echo records, stamp 03-06 01:00 " +
                year +
                "\n"
                "C:\\GT\\ROUTING.BBS (HOST/GT/ROUTING.BBS): ok\n"
                "C:\\GT\\ECHOLIST.BBS (HOST/GT/ECHOLIST.BBS): ok\n"
                "C:\\GT\\GBAG.LOG (HOST/GT/GBAG.LOG): ok, days 02-25 to 03-06, holds the table's "
                "stamp day 03-06\n"
                "C:\\MAILIN (HOST/MAILIN): ok, 3 mail files\n"
                "ZEPERR.LOG would list 7 places where the host's files disagree (to mend in the "
                "host's files, no fault of the setup).\n"
                "C:\\GT\\ZEP.BBS (HOST/GT/ZEP.BBS): ok, can be written\n"
                "C:\\GT\\ZEPERR.LOG (HOST/GT/ZEPERR.LOG): ok, can be written\n"
                "C:\\GT\\ZEP.DAT (HOST/GT/ZEP.DAT): ok, can be written\n"
                "ZEP check done: the setup is sound (status 0).\n");
  EXPECT_EQ(Listing(h.host()), before);
}

// A setup to check: lines that name its fault and the status.
struct Case {
  const char* name;
  std::function<void(SampleHost&)> make;
  std::vector<std::string> said;  // "DIR" the temporary directory
  int status;
};

// Checks each setup: the lines, the status, and nothing changed.
void RunChecks(const std::vector<Case>& cases);

// Each setup fault: lines that name it, the status, and nothing changed.
TEST(Check, SetupFaultsAndTheirStatus) {
  ZEP_POSIX_ONLY("a Linux GTPATH: on Windows every path of the machine is a DOS path");
  const std::vector<Case> cases = {
      {"wrong drive variable",
       [](SampleHost& h) { h.vars["ZEP_DRIVE_C"] = h.dir / "x"; },
       {"ZEP_DRIVE_C=DIR/x: ERROR! no such directory.\n",
        "C:\\GT\\GBAG.LOG (DIR/x/GT/GBAG.LOG): ERROR! not found: a run stops.\n",
        "ZEP check done: a run would stop before writing anything (status 1).\n"},
       1},
      {"Linux GTPATH inside the drive",
       [](SampleHost& h) { h.vars["GTPATH"] = h.host() + "/GT"; },
       {"GTPATH=HOST/GT: the host directory C:\\GT\\ (HOST/GT): ok\n",
        "C:\\GT\\GT.CNF (HOST/GT/GT.CNF): ok\n", "C:\\MAILIN (HOST/MAILIN): ok, 3 mail files\n",
        "ZEP check done: the setup is sound (status 0).\n"},
       0},
      {"Linux GTPATH outside every drive",
       [](SampleHost& h) {
         fs::create_directory(h.dir / "elsewhere");
         h.vars["ZEP_DRIVE_C"] = h.dir / "elsewhere";
         h.vars["GTPATH"] = h.host() + "/GT";
         WriteFile(h.host() + "/GT/GT.CNF", "SY=SAMPLE BBS\r\n");  // no LO=C:\GT
       },
       {"GTPATH=HOST/GT: the host directory HOST/GT/: ok\n", "HOST/GT/GBAG.LOG: ok, days",
        "WARNING! MAILIN is not read: the host directory HOST/GT/ lies in no ZEP_DRIVE_X "
        "directory. Set ZEP_DRIVE_C (or the variable of the host's drive) to the directory of "
        "that drive.\n",
        "ZEP check done: the setup is sound (status 0).\n"},
       0},
      {"missing include",
       [](SampleHost& h) { fs::remove(h.host() + "/GT/MORE.RTE"); },
       {"\nERROR! Include file MORE.RTE not found, nor C:\\GT\\MORE.RTE.\n",
        "ZEP check done: a run would report host file errors (status 3).\n"},
       3},
      {"MAILIN that cannot be read",
       [](SampleHost& h) {
         // A link to itself: no listing, for root too, and no "no such file".
         fs::remove_all(h.host() + "/MAILIN");
         fs::create_symlink("MAILIN", h.host() + "/MAILIN");
       },
       {"C:\\MAILIN (HOST/MAILIN): ERROR! cannot open: Too many levels of symbolic links: the "
        "mail waiting there is not counted.\n",
        "ZEP check done: a run would report host file errors (status 3).\n"},
       3},
      {"output directory that is a file",
       [](SampleHost& h) {
         WriteFile(h.host() + "/GT/GT.CNF", "BB=C:\\BULL\r\n");
         WriteFile(h.host() + "/BULL", "a file");
       },
       {"C:\\BULL\\ZEP.BBS (HOST/BULL/ZEP.BBS): ERROR! cannot be written: its directory is not "
        "a directory.\n",
        "ZEP check done: a run could not write every file (status 2).\n"},
       2},
  };
  RunChecks(cases);
}

// What a run refuses to write or to open stands in the check with the
// run's status: a link at the table, its backup, the receipt calendar or
// the lock stops a run (1), a report name a run may not write is a host
// file error (3).
TEST(Check, WhatARunRefusesStandsWithTheRunsStatus) {
  ZEP_POSIX_ONLY("symbolic links at the names");
  const std::string not_followed = "a symbolic link, which is not followed here";
  auto link = [](const std::string& to, const std::string& at) {
    fs::remove(at);
    fs::create_symlink(to, at);
  };
  std::vector<Case> cases;
  for (const char* name : {"ZEP.DAT", "ZEP.BAK", "ZEP.HIS"}) {
    cases.push_back({name,
                     [=](SampleHost& h) {
                       WriteFile(h.dir / "elsewhere", "a file of root's");
                       link(h.dir / "elsewhere", h.host() + "/GT/" + name);
                     },
                     {"C:\\GT\\ZEP.DAT (HOST/GT/ZEP.DAT): ERROR! Cannot use C:\\GT\\" +
                          std::string(name) + " (" + not_followed + "). ZEP Terminated.\n",
                      "ZEP check done: a run would stop before writing anything (status 1).\n"},
                     1});
  }
  cases[0].said.push_back(
      "C:\\GT\\ZEP.DAT (HOST/GT/ZEP.DAT): ERROR! may not be written: " + not_followed + ".\n");
  cases.push_back({"ZEP.LCK",
                   [=](SampleHost& h) { link("/dev/null", h.host() + "/GT/ZEP.LCK"); },
                   {"C:\\GT\\ZEP.LCK (HOST/GT/ZEP.LCK): ERROR! cannot be locked (" + not_followed +
                        "): a run stops.\n",
                    "ZEP check done: a run would stop before writing anything (status 1).\n"},
                   1});
  cases.push_back({"ZEP.BBS a named pipe",
                   [](SampleHost& h) {
                     fs::remove(h.host() + "/GT/ZEP.BBS");
                     ASSERT_TRUE(testing::MakeFifo(h.host() + "/GT/ZEP.BBS"));
                   },
                   {"C:\\GT\\ZEP.BBS (HOST/GT/ZEP.BBS): ERROR! may not be written: not an ordinary "
                    "file.\n",
                    "C:\\GT\\ZEPERR.LOG (HOST/GT/ZEPERR.LOG): ok, can be written\n",
                    "ZEP check done: a run would report host file errors (status 3).\n"},
                   3});
  cases.push_back(
      {"ZEPERR.LOG a link to nothing",
       [=](SampleHost& h) { link("gone", h.host() + "/GT/ZEPERR.LOG"); },
       {"C:\\GT\\ZEPERR.LOG (HOST/GT/ZEPERR.LOG): ERROR! may not be written: a symbolic "
        "link to nothing; no file is made through a link.\n",
        "ZEP check done: a run would report host file errors (status 3).\n"},
       3});
  if (testing::RunningAsRoot()) {
    // The link of another account, to a file of root's: a root run does not
    // follow it.
    cases.push_back(
        {"ZEP.BBS another user's link",
         [=](SampleHost& h) {
           WriteFile(h.dir / "passwd", "root:x:0:0::/root:/bin/sh\n");
           link(h.dir / "passwd", h.host() + "/GT/ZEP.BBS");
           ASSERT_TRUE(testing::ChangeOwner(h.host() + "/GT/ZEP.BBS", 4242, 4242));
         },
         {"C:\\GT\\ZEP.BBS (HOST/GT/ZEP.BBS): ERROR! may not be written: the symbolic link "
          "HOST/GT/ZEP.BBS belongs to user 4242, neither root nor the owner of what it names.\n",
          "ZEP check done: a run would report host file errors (status 3).\n"},
         3});
  }
  RunChecks(cases);
  // A run on each setup ends with the status the check gave.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleHost h;
    c.make(h);
    EXPECT_EQ(h.Run({}).status, c.status);
  }
}

void RunChecks(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleHost h;
    c.make(h);
    const auto before = Listing(h.dir.path());
    ProgramResult r = h.Run({"--check"});
    std::string lines = h.Lines(r);
    for (std::size_t at; (at = lines.find(h.dir.path())) != std::string::npos;) {
      lines.replace(at, h.dir.path().size(), "DIR");
    }
    EXPECT_EQ(r.status, c.status) << lines;
    for (const std::string& line : c.said)
      EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    EXPECT_EQ(Listing(h.dir.path()), before);
  }
}

// The text of a file with the lines that hold the run's date and time left
// out (two runs need not fall in one minute).
std::string Undated(const std::string& path) {
  std::string text = testing::ReadFile(path), kept;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.find("Date:") == std::string::npos) kept += line;
    at = end;
  }
  return kept;
}

TEST(LinuxGtpath, InsideADriveRunsAsTheDosOne) {
  ZEP_POSIX_ONLY("a Linux GTPATH: on Windows every path of the machine is a DOS path");
  SampleHost dos, linux_form;
  linux_form.vars["GTPATH"] = linux_form.host() + "/gt";  // letter case as a Linux user types it
  ProgramResult a = dos.Run({"/D:3"});
  ProgramResult b = linux_form.Run({"/D:3"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // The same messages: every name in its DOS form, MAILIN read on C:.
  auto messages = [](const ProgramResult& r) { return r.err.substr(r.err.find('\n') + 1); };
  EXPECT_EQ(messages(b), messages(a));
  EXPECT_NE(b.err.find("\nReading directory C:\\MAILIN...\n"), std::string::npos);
  for (const char* file : {"GT/ZEP.BBS", "GT/ZEPERR.LOG"}) {
    EXPECT_EQ(Undated(linux_form.host() + "/" + file), Undated(dos.host() + "/" + file)) << file;
  }
  EXPECT_EQ(testing::ReadFile(linux_form.host() + "/GT/ZEP.DAT"),
            testing::ReadFile(dos.host() + "/GT/ZEP.DAT"));
}

TEST(RunEnd, TheLastLineSaysWhatWasCountedAndWritten) {
  struct Case {
    const char* name;
    std::function<void(SampleHost&)> make;
    int status;
    std::string last;
    std::vector<std::string> words = {};
  };
  const Case cases[] = {
      {"sound", [](SampleHost&) {}, 0,
       "ZEP done: 10 echos, 4 not received for 3 days or more, 7 error lines; ZEP.BBS, "
       "ZEPERR.LOG and ZEP.DAT written.\n"},
      {"a report that cannot be written",
       [](SampleHost& h) {
         // The error report's directory does not exist.
         std::string cnf = testing::ReadFile(h.host() + "/GT/GT.CNF");
         cnf.replace(cnf.find("LO=C:\\GT"), 7, "LO=C:\\NOWHERE");
         testing::WriteFile(h.host() + "/GT/GT.CNF", cnf);
       },
       2,
       "ZEP done: 10 echos, 4 not received for 3 days or more, 7 error lines; ZEP.BBS and "
       "ZEP.DAT written; ZEPERR.LOG NOT written.\n"},
      {"a report whose name is refused",
       [](SampleHost& h) { fs::create_directory(h.host() + "/GT/ZEPERR.LOG"); }, 3,
       "ZEP done: 10 echos, 4 not received for 3 days or more, 7 error lines; ZEP.BBS and "
       "ZEP.DAT written; ZEPERR.LOG NOT written; 1 host file error.\n"},
      {"a report named by its directory alone",
       [](SampleHost&) {},
       3,
       "ZEP done: 10 echos, 4 not received for 3 days or more, 7 error lines; ZEPERR.LOG and "
       "ZEP.DAT written; C:\\GT\\TXT\\ NOT written; 1 host file error, listed in "
       "ZEPERR.LOG.\n",
       {"/B:"}},
      {"a host file error", [](SampleHost& h) { fs::remove(h.host() + "/GT/MORE.RTE"); }, 3,
       "ZEP done: 8 echos, 3 not received for 3 days or more, 10 error lines; ZEP.BBS, "
       "ZEPERR.LOG and ZEP.DAT written; 1 host file error, listed in ZEPERR.LOG.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleHost h;
    c.make(h);
    std::vector<std::string> words = {"/D:3"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    ProgramResult r = h.Run(words);
    EXPECT_EQ(r.status, c.status) << r.err;
    ASSERT_GE(r.err.size(), c.last.size());
    EXPECT_EQ(r.err.substr(r.err.rfind("\nZEP done:") + 1), c.last) << r.err;
  }
}

}  // namespace
}  // namespace zep
