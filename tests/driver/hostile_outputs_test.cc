// The zep program, run as root, on a host whose account plants links,
// devices, pipes and directories where the program writes: nothing outside
// the host's own files changes, and what may not be written is said.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/zep.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::HostShape;
using testing::MakeDirs;
using testing::PathExists;
using testing::ProgramResult;
using testing::ReadFile;
using testing::StartedProgram;
using testing::TempDir;
using testing::TestHost;
using testing::WriteFile;

constexpr unsigned kTimeLimit = 60;  // seconds; a run here takes milliseconds
constexpr uid_t kOtherUser = 4242;   // the host's account, who plants the links
constexpr gid_t kOtherGroup = 4243;

// What a file system tree holds, name by name: the kind, the bytes of each
// file, owner, mode and modification time. Two equal ones: nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> seen;
  std::error_code ec;
  auto note = [&](const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                       std::to_string(st.st_gid) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_rdev);
    if (S_ISREG(st.st_mode)) what += " " + ReadFile(path);
    if (S_ISLNK(st.st_mode)) what += " -> " + std::filesystem::read_symlink(path, ec).string();
    seen[path] = what;
  };
  note(root);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    note(it->path().string());
  }
  return seen;
}

// A place outside the host: an /etc of its own, whose files root owns.
struct Decoy {
  TempDir dir;
  std::string passwd = dir / "etc/passwd";
  std::string keys = dir / "root/.ssh/authorized_keys";  // does not exist
  Decoy() {
    WriteFile(passwd, "root:x:0:0:root:/root:/bin/bash\n");
    MakeDirs(dir / "root/.ssh");
    MakeDirs(dir / "pub");
  }
};

void Link(const std::string& to, const std::string& at, uid_t owner = 0) {
  std::error_code ec;
  std::filesystem::remove_all(at, ec);
  ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
  ASSERT_EQ(lchown(at.c_str(), owner, owner == 0 ? 0 : kOtherGroup), 0) << at;
}

std::string Console(const ProgramResult& r) { return r.err; }

struct Hostile {
  const char* name;
  // Plants the trap in the host and the decoy.
  std::function<void(TestHost&, Decoy&)> plant;
  std::vector<std::string> args;
  int status;
  // The console line said (without its CR LF); "" for none.
  std::string said;
  // Whether the entry stands in ZEPERR.LOG's Host File Errors: section.
  bool in_report;
  // What the run writes in the host: ZEP.BBS, ZEPERR.LOG, ZEP.DAT.
  bool bbs, err_log, table;
};

class HostileOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root: the links of another user are made with lchown, and the "
                      "rule for links holds for a root run";
    }
  }
};

TEST_F(HostileOutputs, NothingOutsideTheHostChangesAndEachRefusalIsSaid) {
  const std::string gt = "C:\\GT\\";
  const std::vector<Hostile> cases = {
      {"ZEP.BBS: another user's link to /etc/passwd",
       [](TestHost& h, Decoy& d) { Link(d.passwd, h.Gt("ZEP.BBS"), kOtherUser); },
       {},
       kExitHostFileFault,
       "ERROR! C:\\GT\\ZEP.BBS is not written (the symbolic link @GT/ZEP.BBS belongs to user "
       "4242, neither root nor the owner of what it names).",
       true,
       false,
       true,
       true},
      {"ZEP.BBS: root's link to /dev/null",
       [](TestHost& h, Decoy&) { Link("/dev/null", h.Gt("ZEP.BBS")); },
       {},
       kExitHostFileFault,
       "ERROR! C:\\GT\\ZEP.BBS is not written (not an ordinary file).",
       true,
       false,
       true,
       true},
      {"ZEP.BBS: a named pipe",
       [](TestHost& h, Decoy&) {
         std::filesystem::remove(h.Gt("ZEP.BBS"));
         ASSERT_EQ(mkfifo(h.Gt("ZEP.BBS").c_str(), 0666), 0);
       },
       {},
       kExitHostFileFault,
       "ERROR! C:\\GT\\ZEP.BBS is not written (not an ordinary file).",
       true,
       false,
       true,
       true},
      {"ZEP.BBS: a directory",
       [](TestHost& h, Decoy&) {
         std::filesystem::remove(h.Gt("ZEP.BBS"));
         MakeDirs(h.Gt("ZEP.BBS"));
       },
       {},
       kExitHostFileFault,
       "ERROR! C:\\GT\\ZEP.BBS is not written (not an ordinary file).",
       true,
       false,
       true,
       true},
      {"ZEP.BBS: root's link to nothing",
       [](TestHost& h, Decoy& d) { Link(d.keys, h.Gt("ZEP.BBS")); },
       {},
       kExitHostFileFault,
       "ERROR! C:\\GT\\ZEP.BBS is not written (a symbolic link to nothing; no file is made "
       "through a link).",
       true,
       false,
       true,
       true},
      {"ZEPERR.LOG: another user's link to /etc/passwd",
       [](TestHost& h, Decoy& d) { Link(d.passwd, h.Gt("ZEPERR.LOG"), kOtherUser); },
       {},
       kExitHostFileFault,
       "ERROR! C:\\GT\\ZEPERR.LOG is not written (the symbolic link @GT/ZEPERR.LOG belongs to "
       "user 4242, neither root nor the owner of what it names).",
       false,
       true,
       false,
       true},
      {"the bulletin: a directory on the way is another user's link to a root directory",
       [](TestHost& h, Decoy& d) {
         WriteFile(h.Gt("GT.CNF"), "DD=C:\\PUB\r\n");
         Link(d.dir / "pub", h.root() + "/PUB", kOtherUser);
       },
       {"/B:TODAY.BBS"},
       kExitHostFileFault,
       "ERROR! C:\\PUB\\TODAY.BBS is not written (the symbolic link @PUB belongs to user "
       "4242, neither root nor the owner of what it names).",
       true,
       false,
       true,
       true},
      {"ZEP.DAT: root's link to /etc/passwd",
       [](TestHost& h, Decoy& d) { Link(d.passwd, h.Gt("ZEP.DAT")); },
       {},
       kExitStopped,
       "ERROR! Cannot use C:\\GT\\ZEP.DAT (a symbolic link, which is not followed here). ZEP "
       "Terminated.",
       false,
       false,
       false,
       false},
      {"ZEP.DAT: a link to nothing (authorized_keys)",
       [](TestHost& h, Decoy& d) { Link(d.keys, h.Gt("ZEP.DAT")); },
       {},
       kExitStopped,
       "ERROR! Cannot use C:\\GT\\ZEP.DAT (a symbolic link, which is not followed here). ZEP "
       "Terminated.",
       false,
       false,
       false,
       false},
      {"ZEP.BAK: root's link to /etc/passwd",
       [](TestHost& h, Decoy& d) { Link(d.passwd, h.Gt("ZEP.BAK")); },
       {},
       kExitStopped,
       "ERROR! Cannot use C:\\GT\\ZEP.BAK (a symbolic link, which is not followed here). ZEP "
       "Terminated.",
       false,
       false,
       false,
       false},
      {"ZEP.LCK: root's link to /etc/passwd",
       [](TestHost& h, Decoy& d) { Link(d.passwd, h.Gt("ZEP.LCK")); },
       {},
       kExitStopped,
       "ERROR! Cannot lock C:\\GT\\ZEP.LCK (a symbolic link, which is not followed here). ZEP "
       "Terminated.",
       false,
       false,
       false,
       false},
      {"ZEP.LCK: a named pipe",
       [](TestHost& h, Decoy&) {
         std::filesystem::remove(h.Gt("ZEP.LCK"));
         ASSERT_EQ(mkfifo(h.Gt("ZEP.LCK").c_str(), 0666), 0);
       },
       {},
       kExitStopped,
       "ERROR! Cannot lock C:\\GT\\ZEP.LCK (not an ordinary file). ZEP Terminated.",
       false,
       false,
       false,
       false},
      {"ZEP.LCK: a link to /dev/null",
       [](TestHost& h, Decoy&) { Link("/dev/null", h.Gt("ZEP.LCK")); },
       {},
       kExitStopped,
       "ERROR! Cannot lock C:\\GT\\ZEP.LCK (a symbolic link, which is not followed here). ZEP "
       "Terminated.",
       false,
       false,
       false,
       false},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    host.Write(HostShape{});
    Decoy decoy;
    TempDir out;
    {
      StartedProgram first(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
      ASSERT_EQ(first.Wait().status, kExitOk);
    }
    WriteFile(host.Gt("ZEP.BAK"), "an older table");
    WriteFile(host.Gt("ZEP.BBS"), "old bulletin");
    WriteFile(host.Gt("ZEPERR.LOG"), "old report");
    const std::string table = ReadFile(host.Gt("ZEP.DAT"));
    struct stat before_save {};
    ASSERT_EQ(lstat(host.Gt("ZEP.DAT").c_str(), &before_save), 0);
    c.plant(host, decoy);
    const auto decoy_before = Snapshot(decoy.dir.path());
    struct stat null_before {};
    ASSERT_EQ(stat("/dev/null", &null_before), 0);

    StartedProgram run(host.root(), host.Vars(), out.path(), -1, c.args, kTimeLimit);
    const ProgramResult r = run.Wait();
    ASSERT_NE(r.status, 128 + SIGALRM) << "the run hung";
    EXPECT_EQ(r.status, c.status) << Console(r);
    std::string said = c.said;
    for (const char* at : {"@GT/", "@PUB"}) {
      if (const std::size_t p = said.find(at); p != std::string::npos) {
        said.replace(p, 1, host.root() + "/");
      }
    }
    EXPECT_NE(Console(r).find("\n" + said + "\n"), std::string::npos) << Console(r);
    // Read only what is an ordinary file at the name (a pipe would block).
    auto read = [](const std::string& path) {
      return std::filesystem::is_regular_file(std::filesystem::symlink_status(path))
                 ? ReadFile(path)
                 : std::string("<none>");
    };
    const std::string report = read(host.Gt("ZEPERR.LOG"));
    if (c.in_report) {
      EXPECT_NE(report.find("Host File Errors:\r\n\t" + said + "\r\n"), std::string::npos)
          << report;
    }
    // What is written in the host, and what stays as it was.
    if (c.bbs) {
      EXPECT_NE(ReadFile(host.Gt("ZEP.BBS")).find("Echos that have not been received."),
                std::string::npos);
    } else {
      EXPECT_TRUE(read(host.Gt("ZEP.BBS")) == "old bulletin" ||
                  read(host.Gt("ZEP.BBS")) == "<none>");
    }
    if (c.err_log) {
      EXPECT_NE(report.find("ZEP v1.10 Error Report"), std::string::npos);
    } else {
      EXPECT_TRUE(report == "old report" || report == "<none>");
    }
    if (c.table) {
      // Saved: a new file took the name. The log holds no new night, so
      // ZEP.BAK stays the table of the night before.
      struct stat after_save {};
      ASSERT_EQ(lstat(host.Gt("ZEP.DAT").c_str(), &after_save), 0);
      EXPECT_NE(after_save.st_ino, before_save.st_ino);
      EXPECT_EQ(ReadFile(host.Gt("ZEP.BAK")), "an older table");
    } else {
      EXPECT_TRUE(read(host.Gt("ZEP.DAT")) == table || read(host.Gt("ZEP.DAT")) == "<none>");
      EXPECT_TRUE(read(host.Gt("ZEP.BAK")) == "an older table" ||
                  read(host.Gt("ZEP.BAK")) == "<none>");
    }
    EXPECT_TRUE(host.Leftovers().empty());
    // Nothing outside the host changed: the planted names stay what they were.
    EXPECT_EQ(Snapshot(decoy.dir.path()), decoy_before);
    EXPECT_FALSE(PathExists(decoy.keys));
    EXPECT_TRUE(std::filesystem::is_empty(decoy.dir / "pub"));
    struct stat null_after {};
    ASSERT_EQ(stat("/dev/null", &null_after), 0);
    EXPECT_TRUE(S_ISCHR(null_after.st_mode));
    EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);
    std::printf("[ hostile  ] %s: status %d\n", c.name, r.status);
  }
}

// The links a sysop makes stay a feature: root's link, or the host
// account's link to its own file, is written through and stays; the file
// keeps its owner, group and mode.
TEST_F(HostileOutputs, LinksOfRootOrOfTheFilesOwnerAreWrittenThroughAndKeepTheOwner) {
  struct Case {
    const char* name;
    uid_t link_owner;
    uid_t file_owner;
  };
  for (const Case& c : {Case{"root's link to a bulletin of www", 0, kOtherUser},
                        Case{"the host account's link to its own bulletin", kOtherUser, kOtherUser},
                        Case{"root's link to root's bulletin", 0, 0}}) {
    SCOPED_TRACE(c.name);
    TestHost host;
    host.Write(HostShape{});
    TempDir web;
    const std::string bulletin = web / "zep.bbs";
    WriteFile(bulletin, "old bulletin");
    ASSERT_EQ(chown(bulletin.c_str(), c.file_owner, kOtherGroup), 0);
    ASSERT_EQ(chmod(bulletin.c_str(), 0640), 0);
    Link(bulletin, host.Gt("ZEP.BBS"), c.link_owner);
    // A report in the host directory of another owner keeps that owner too.
    WriteFile(host.Gt("ZEPERR.LOG"), "old report");
    ASSERT_EQ(chown(host.Gt("ZEPERR.LOG").c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(host.Gt("ZEPERR.LOG").c_str(), 0604), 0);
    TempDir out;
    StartedProgram run(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
    const ProgramResult r = run.Wait();
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.err.find("WARNING! C:\\GT"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(host.Gt("ZEP.BBS")));
    EXPECT_NE(ReadFile(bulletin).find("Echos that have not been received."), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(bulletin.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.file_owner);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(host.Gt("ZEPERR.LOG").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(web.path()),
                            std::filesystem::directory_iterator()),
              1);  // nothing left beside the bulletin
  }
}

// A run that is not root (the host's own account) replacing a report of
// root's in a directory it may write: the new report cannot take root's
// owner and group, which the console says, and is written all the same. A
// mode that cannot be given (no file system of a test refuses its owner a
// mode: strace makes fchmod fail) is said the same way.
TEST_F(HostileOutputs, WhatARunThatIsNotRootCannotKeepIsSaid) {
  TestHost host;
  host.Write(HostShape{});
  for (const auto& e : std::filesystem::recursive_directory_iterator(host.root())) {
    ASSERT_EQ(lchown(e.path().c_str(), kOtherUser, kOtherGroup), 0) << e.path();
  }
  ASSERT_EQ(chown(host.root().c_str(), kOtherUser, kOtherGroup), 0);
  const testing::RunAs account{kOtherUser, kOtherGroup};
  const std::string bulletin = host.Gt("ZEP.BBS");
  auto plant = [&] {
    WriteFile(bulletin, "old bulletin");
    ASSERT_EQ(chown(bulletin.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(bulletin.c_str(), 0644), 0);
  };
  auto replaced = [&](mode_t mode) {
    EXPECT_NE(ReadFile(bulletin).find("Echos that have not been received."), std::string::npos);
    struct stat st {};
    ASSERT_EQ(lstat(bulletin.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
    EXPECT_EQ(st.st_mode & 07777, mode);
  };
  const std::string owner =
      "\nWARNING! C:\\GT\\ZEP.BBS cannot keep its owner and group 0:0 (Operation not "
      "permitted).\n";
  const std::string mode =
      "\nWARNING! C:\\GT\\ZEP.BBS cannot be given the mode 0644 (Operation not permitted).\n";

  plant();
  ProgramResult r = testing::RunProgram(host.Gt(""), host.Vars(), {}, account);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(testing::CountOf(r.err, owner), 1U) << r.err;
  EXPECT_EQ(r.err.find("cannot be given the mode"), std::string::npos) << r.err;
  replaced(0644);

  const std::string strace = testing::FindProgram("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed: the mode's line is not shown";
  plant();
  std::map<std::string, std::string> vars = host.Vars();
  vars["ASAN_OPTIONS"] = "detect_leaks=0";  // no leak checker under ptrace
  std::vector<std::string> args = {"-f", "-qq",          "-o", "/dev/null",
                                   "-e", "trace=fchmod", "-e", "inject=fchmod:error=EPERM"};
  for (const std::string& word : testing::CommandFor(ZEP_BINARY)) args.push_back(word);
  r = testing::RunBinary(strace, host.Gt(""), vars, args, account);
  if (r.status != kExitOk && r.err.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  }
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(testing::CountOf(r.err, owner), 1U) << r.err;
  EXPECT_EQ(testing::CountOf(r.err, mode), 1U) << r.err;
  // The new file keeps the mode it was made with, its owner's alone.
  replaced(0600);
}

// The host directory itself reached through another user's link: the lock
// is not taken there, and nothing is written.
TEST_F(HostileOutputs, AHostDirectoryBehindAnotherUsersLinkStopsTheRun) {
  TestHost host;
  host.Write(HostShape{});
  Decoy decoy;
  std::filesystem::rename(host.root() + "/GT", decoy.dir / "gt");
  Link(decoy.dir / "gt", host.root() + "/GT", kOtherUser);
  const auto before = Snapshot(decoy.dir.path());
  TempDir out;
  StartedProgram run(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
  const ProgramResult r = run.Wait();
  EXPECT_EQ(r.status, kExitStopped) << r.err;
  EXPECT_NE(r.err.find("\nERROR! Cannot lock C:\\GT\\ZEP.LCK (the symbolic link " + host.root() +
                       "/GT belongs to user 4242, neither root nor the owner of what it "
                       "names). ZEP Terminated.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Snapshot(decoy.dir.path()), before);
}

// Another user swaps a name between an ordinary file and his link to a
// decoy of root's while runs go on, hundreds of times a second: no run ever
// writes through the link, whichever moment it meets.
TEST_F(HostileOutputs, ALinkSwappedInDuringTheRunIsNeverWrittenThrough) {
  for (const char* name : {"ZEP.BBS", "ZEP.DAT", "ZEP.BAK"}) {
    SCOPED_TRACE(name);
    TestHost host;
    host.Write(HostShape{});
    Decoy decoy;
    TempDir out;
    {
      StartedProgram first(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
      ASSERT_EQ(first.Wait().status, kExitOk);
    }
    const std::string at = host.Gt(name);
    if (!PathExists(at)) WriteFile(at, "a file");
    const std::string link = host.Gt("swap.link"), file = host.Gt("swap.file");
    const auto before = Snapshot(decoy.dir.path());
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
      while (!stop) {
        // The link takes the name, then an ordinary file made afresh.
        if (symlink(decoy.passwd.c_str(), link.c_str()) == 0 &&
            lchown(link.c_str(), kOtherUser, kOtherGroup) == 0) {
          rename(link.c_str(), at.c_str());
        }
        unlink(file.c_str());
        WriteFile(file, "a file");
        rename(file.c_str(), at.c_str());
        ++swaps;
      }
    });
    std::map<int, int> statuses;
    for (int i = 0; i < 40; ++i) {
      StartedProgram run(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
      const ProgramResult r = run.Wait();
      ++statuses[r.status];
      EXPECT_TRUE(r.status == kExitOk || r.status == kExitStopped || r.status == kExitWriteFault ||
                  r.status == kExitHostFileFault)
          << r.status << r.err;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(Snapshot(decoy.dir.path()), before);
    std::string figures;
    for (const auto& [status, n] : statuses) {
      figures += " status " + std::to_string(status) + " x" + std::to_string(n);
    }
    std::printf("[ swapped  ] %s: %ld swaps over 40 runs:%s; the decoy unchanged\n", name,
                swaps.load(), figures.c_str());
  }
}

}  // namespace
}  // namespace zep
