// Faults while ZEP writes: a file-size limit, a full disk and kills at
// random moments. Whatever happens, ZEP.DAT is the old table or the new one,
// whole, and a run that could not write says so and ends with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/zep.h"
#include "echotable/data_file.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::HostShape;
using testing::ProgramResult;
using testing::ReadFile;
using testing::StartedProgram;
using testing::TempDir;
using testing::TestHost;
using testing::WriteFile;

// Loads a ZEP.DAT image the way a run does; the number of records, or -1
// when the run would refuse it.
int LoadedRecords(const std::string& image) {
  TempDir dir;
  WriteFile(dir / "ZEP.DAT", image);
  testing::TestEnv env(dir.path());
  auto rs = testing::FreshState();
  return GetData(rs->table, env, rs->gtpath) == LoadResult::kLoaded ? rs->table.s1 : -1;
}

ProgramResult RunOn(const TestHost& host, const std::string& out_dir, long long limit = -1) {
  StartedProgram zep(host.Gt(""), host.Vars(), out_dir, limit);
  return zep.Wait();
}

// A host whose first run has made its table; the log then gains days, so
// that the next run makes a different table.
struct HostWithTable {
  explicit HostWithTable(HostShape shape) {
    HostShape first = shape;
    first.log_days = shape.log_days - 1;
    host.Write(first);
    EXPECT_EQ(RunOn(host, out.path()).status, kExitOk);
    old_table = ReadFile(host.Gt("ZEP.DAT"));
    host.Write(shape);
  }
  TestHost host;
  TempDir out;
  std::string old_table;
};

TEST(WriteFaults, FileSizeLimitWhileSavingTheTableKeepsTheOldOneWhole) {
  HostShape shape;
  shape.echos = 60;  // a table of 61 records: 5551 bytes
  HostWithTable h(shape);
  ASSERT_EQ(h.old_table.size(), 61u * 91u);

  WriteFile(h.host.Gt("ZEP.BAK"), "an older table");
  ProgramResult r = RunOn(h.host, h.out.path(), 4096);
  EXPECT_EQ(r.status, kExitWriteFault) << r.err;
  EXPECT_TRUE(ReadFile(h.host.Gt("ZEP.DAT")) == h.old_table);
  EXPECT_EQ(ReadFile(h.host.Gt("ZEP.BAK")), "an older table");
  EXPECT_NE(r.err.find("ERROR! Cannot write"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ZEP.DAT (write error: File too large); the previous ZEP.DAT is kept."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(h.host.Leftovers().empty());

  // Without the limit the next run saves its table as usual, and keeps the
  // one it replaced.
  EXPECT_EQ(RunOn(h.host, h.out.path()).status, kExitOk);
  EXPECT_EQ(LoadedRecords(ReadFile(h.host.Gt("ZEP.DAT"))), 61);
  EXPECT_TRUE(ReadFile(h.host.Gt("ZEP.BAK")) == h.old_table);
}

TEST(WriteFaults, FileSizeLimitWhileWritingAReportKeepsTheOldReport) {
  // A table of 6 records (546 bytes), a not-received report of about 900
  // bytes and an error report of 250 garbage F files (about 4 KB).
  HostShape shape;
  shape.echos = 5;
  HostWithTable h(shape);
  for (int n = 0; n < 250; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "F0301%03d.A99", n);
    WriteFile(h.host.Mailin(name), "");
  }
  ASSERT_EQ(RunOn(h.host, h.out.path()).status, kExitOk);
  const std::string old_report = ReadFile(h.host.Gt("ZEPERR.LOG"));
  ASSERT_GT(old_report.size(), 4000u);

  ProgramResult r = RunOn(h.host, h.out.path(), 2048);
  EXPECT_EQ(r.status, kExitWriteFault) << r.err;
  EXPECT_NE(r.err.find("ERROR! Cannot write C:\\GT\\ZEPERR.LOG (write error: File too large)."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(ReadFile(h.host.Gt("ZEPERR.LOG")) == old_report);
  // The run went on: the other report and the table were written.
  EXPECT_EQ(r.err.find("Cannot write C:\\GT\\ZEP.BBS"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Cannot write C:\\GT\\ZEP.DAT"), std::string::npos) << r.err;
  EXPECT_EQ(LoadedRecords(ReadFile(h.host.Gt("ZEP.DAT"))), 6);
  EXPECT_TRUE(h.host.Leftovers().empty());
}

// Runs zep on `host` with the host directory on a small memory file system
// of its own, filled up before the run. The child process that does it gets
// a mount namespace of its own, so nothing else sees the mount. Returns the
// program's status, or -1 when this machine cannot mount one (the caller
// skips), and copies ZEP.DAT and the console out of it.
int RunOnFullDisk(const TestHost& host, const std::string& out_dir, std::string* table,
                  std::string* console) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(host.Gt(""))) {
    files[e.path().filename().string()] = ReadFile(e.path().string());
  }
  const std::string gt = host.Gt("");
  const std::string table_copy = out_dir + "/table";
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0) _exit(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    if (mount("zep-test", gt.c_str(), "tmpfs", 0, "size=256k") != 0) _exit(77);
    for (const auto& [name, bytes] : files) WriteFile(gt + "/" + name, bytes);
    // Fill what is left.
    int fd = open((gt + "/FILLER").c_str(), O_WRONLY | O_CREAT, 0600);
    static char block[4096];
    while (write(fd, block, sizeof block) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
    StartedProgram zep(gt, host.Vars(), out_dir);
    ProgramResult r = zep.Wait();
    WriteFile(table_copy, ReadFile(gt + "/ZEP.DAT"));
    _exit(r.status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return -1;
  *table = ReadFile(table_copy);
  *console = ReadFile(out_dir + "/.zep-test-stderr");
  return WEXITSTATUS(status);
}

TEST(WriteFaults, FullDiskWhileWritingKeepsTheOldTableWhole) {
  HostShape shape;
  shape.echos = 60;
  HostWithTable h(shape);
  std::string table, console;
  int status = RunOnFullDisk(h.host, h.out.path(), &table, &console);
  if (status < 0) GTEST_SKIP() << "this machine cannot mount a small file system for the test";
  EXPECT_EQ(status, kExitWriteFault) << console;
  EXPECT_TRUE(table == h.old_table);
  EXPECT_NE(
      console.find("ZEP.DAT (write error: No space left on device); the previous ZEP.DAT is kept."),
      std::string::npos)
      << console;
}

// Runs zep under strace with the `when`th renameat of the run failing with
// EIO. The renames of a run: ZEP.BBS and ZEPERR.LOG first, then the new
// calendar over ZEP.HIS, the new table over ZEP.DAT, and the old one over
// ZEP.BAK. Skips (false) where strace is missing or cannot trace.
bool RunWithRenameFailing(const TestHost& host, int when, int status, ProgramResult* r) {
  const std::string strace = testing::FindProgram("strace");
  if (strace.empty()) return false;
  std::vector<std::string> args = {"-f",
                                   "-o",
                                   "/dev/null",
                                   "-e",
                                   "trace=renameat",
                                   "-e",
                                   "inject=renameat:error=EIO:when=" + std::to_string(when)};
  for (const std::string& word : testing::CommandFor(ZEP_BINARY)) args.push_back(word);
  *r = testing::RunBinary(strace, host.Gt(""), host.Vars(), args);
  return !(r->status != status && r->err.find("ptrace") != std::string::npos);
}

// The renames of a save failing one at a time. ZEP.BAK changes only once
// the new ZEP.DAT is in place, and the calendar is in place before the
// table.
TEST(WriteFaults, ZepBakChangesOnlyOnceTheNewTableIsInPlace) {
  if (testing::FindProgram("strace").empty()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    int when;  // which renameat fails
    int status;
    bool new_table;     // ZEP.DAT is the new table after the run
    bool new_calendar;  // ZEP.HIS is the new calendar
    bool backup;        // ZEP.BAK is the old table (else the older one stays)
    const char* said;
  };
  const Case cases[] = {
      {3, kExitWriteFault, true, false, true,
       "ERROR! Cannot write C:\\GT\\ZEP.HIS (cannot rename: Input/output error); the previous "
       "receipt calendar is kept."},
      {4, kExitWriteFault, false, true, false,
       "ERROR! Cannot write C:\\GT\\ZEP.DAT (cannot rename: Input/output error); the "
       "previous ZEP.DAT is kept."},
      {5, kExitOk, true, true, false,
       "WARNING! Cannot keep the previous ZEP.DAT as C:\\GT\\ZEP.BAK (cannot rename: "
       "Input/output error)."},
  };
  // The calendar of the run without a fault.
  HostWithTable whole(HostShape{});
  ASSERT_EQ(RunOn(whole.host, whole.out.path()).status, kExitOk);
  const std::string new_calendar = ReadFile(whole.host.Gt("ZEP.HIS"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    HostWithTable h(HostShape{});
    const std::string old_calendar = ReadFile(h.host.Gt("ZEP.HIS"));
    ASSERT_NE(old_calendar, new_calendar);
    WriteFile(h.host.Gt("ZEP.BAK"), "an older table");
    ProgramResult r;
    if (!RunWithRenameFailing(h.host, c.when, c.status, &r)) {
      GTEST_SKIP() << "strace cannot trace here: " << r.err;
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(std::string("\n") + c.said + "\n"), std::string::npos) << r.err;
    const std::string table = ReadFile(h.host.Gt("ZEP.DAT"));
    EXPECT_EQ(table == h.old_table, !c.new_table);
    EXPECT_EQ(LoadedRecords(table), 51);
    EXPECT_EQ(ReadFile(h.host.Gt("ZEP.HIS")) == new_calendar, c.new_calendar);
    EXPECT_EQ(ReadFile(h.host.Gt("ZEP.HIS")) == old_calendar, !c.new_calendar);
    EXPECT_EQ(ReadFile(h.host.Gt("ZEP.BAK")), c.backup ? h.old_table : "an older table");
    EXPECT_TRUE(h.host.Leftovers().empty());
  }
}

// A run whose table could not be put in place after its calendar: the next
// run rolls the calendar back to the table and reads the days again, and
// ends with the table, the calendar and the figures of the run that had no
// fault.
TEST(WriteFaults, ATableNotSavedAfterItsCalendarCostsNoReceiptDay) {
  if (testing::FindProgram("strace").empty()) GTEST_SKIP() << "strace is not installed";
  HostShape shape;
  shape.log_days = 5;
  const auto rhythm = [](const TestHost& host) {
    const ProgramResult r =
        testing::RunBinary(ZEPDUMP_BINARY, host.root(), host.Vars(), {"--rhythm", "--csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out + r.err;
  };
  HostWithTable whole(shape);
  ASSERT_EQ(RunOn(whole.host, whole.out.path()).status, kExitOk);
  const std::string figures = rhythm(whole.host);

  HostWithTable h(shape);
  ProgramResult r;
  if (!RunWithRenameFailing(h.host, 4, kExitWriteFault, &r)) {
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  }
  ASSERT_EQ(r.status, kExitWriteFault) << r.err;
  ASSERT_TRUE(ReadFile(h.host.Gt("ZEP.DAT")) == h.old_table);
  r = RunOn(h.host, h.out.path());
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("\nWARNING! C:\\GT\\ZEP.HIS is a run ahead of the table (stamp 03-05 01:00, "
                       "year "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("); its days after 03-04 are dropped and read again from the log.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(rhythm(h.host), figures);
  EXPECT_TRUE(ReadFile(h.host.Gt("ZEP.HIS")) == ReadFile(whole.host.Gt("ZEP.HIS")));
  EXPECT_TRUE(ReadFile(h.host.Gt("ZEP.DAT")) == ReadFile(whole.host.Gt("ZEP.DAT")));
  EXPECT_TRUE(ReadFile(h.host.Gt("ZEP.BAK")) == ReadFile(whole.host.Gt("ZEP.BAK")));
}

// zep killed at random moments of runs over a large host: every ZEP.DAT left
// behind loads and is the old table or the new one, and ZEP.BAK is what it
// was before the run (absent or an older table) or the old table. Whenever
// ZEP.DAT is the new table, the old one is ZEP.BAK or, for a kill between
// the two renames, waits whole under a new name; ZEP.HIS is the old calendar
// or the new one, and the new one whenever ZEP.DAT is the new table. A kill
// that left the new calendar beside the old table costs nothing: the next
// run ends with the new table and the new calendar.
TEST(Kills, EveryKillLeavesTheOldTableOrTheNewOne) {
  HostShape shape;
  shape.echos = 299;
  shape.log_days = 28;
  shape.packets_per_day = 400;
  shape.mail_files = 1000;
  HostWithTable h(shape);

  // A table from before the old one: a fresh table of a shorter log.
  std::filesystem::remove(h.host.Gt("ZEP.DAT"));
  HostShape shorter = shape;
  shorter.log_days = shape.log_days - 2;
  h.host.Write(shorter);
  ASSERT_EQ(RunOn(h.host, h.out.path()).status, kExitOk);
  const std::string older_table = ReadFile(h.host.Gt("ZEP.DAT"));
  ASSERT_TRUE(older_table != h.old_table);
  ASSERT_EQ(LoadedRecords(older_table), 300);
  h.host.Write(shape);
  // The receipt calendar beside them: the one of the older table.
  const std::string old_calendar = ReadFile(h.host.Gt("ZEP.HIS"));
  ASSERT_NE(old_calendar, "<missing>");

  // The new table, and how long a whole run takes (the median of three).
  std::vector<double> took;
  std::string new_table, new_calendar;
  for (int i = 0; i < 3; ++i) {
    WriteFile(h.host.Gt("ZEP.DAT"), h.old_table);
    WriteFile(h.host.Gt("ZEP.HIS"), old_calendar);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunOn(h.host, h.out.path()).status, kExitOk);
    took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::string made = ReadFile(h.host.Gt("ZEP.DAT"));
    if (i > 0) {
      ASSERT_TRUE(made == new_table) << "a run on the same host made another table";
    }
    new_table = made;
    new_calendar = ReadFile(h.host.Gt("ZEP.HIS"));
  }
  ASSERT_TRUE(new_calendar != old_calendar);
  std::sort(took.begin(), took.end());
  const double run_time = took[1];
  ASSERT_TRUE(new_table != h.old_table) << "the host's new log day changed nothing";
  ASSERT_EQ(LoadedRecords(h.old_table), 300);
  ASSERT_EQ(LoadedRecords(new_table), 300);

  constexpr int kKills = 200;
  std::mt19937 random(20240607);
  std::uniform_real_distribution<double> moment(0.0, run_time);
  int killed = 0, left_old = 0, left_new = 0, leftovers = 0, backups = 0, between_renames = 0,
      calendar_ahead = 0;
  for (int i = 0; i < kKills; ++i) {
    WriteFile(h.host.Gt("ZEP.DAT"), h.old_table);
    WriteFile(h.host.Gt("ZEP.HIS"), old_calendar);
    // Every other run finds an older ZEP.BAK, the others none.
    const bool had_backup = i % 2 == 1;
    std::filesystem::remove(h.host.Gt("ZEP.BAK"));
    if (had_backup) WriteFile(h.host.Gt("ZEP.BAK"), older_table);
    StartedProgram zep(h.host.Gt(""), h.host.Vars(), h.out.path());
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
    zep.Kill();
    ProgramResult r = zep.Wait();
    if (r.status == 128 + SIGKILL) {
      ++killed;
    } else {
      ASSERT_EQ(r.status, kExitOk) << r.err;
    }
    std::string left = ReadFile(h.host.Gt("ZEP.DAT"));
    ASSERT_TRUE(left == h.old_table || left == new_table)
        << "kill " << i << ": a table of " << left.size() << " bytes";
    ASSERT_EQ(LoadedRecords(left), 300);
    (left == h.old_table ? left_old : left_new)++;
    const std::string backup = ReadFile(h.host.Gt("ZEP.BAK"));
    if (backup == h.old_table) {
      ++backups;
    } else if (had_backup) {
      ASSERT_TRUE(backup == older_table)
          << "kill " << i << ": a ZEP.BAK of " << backup.size() << " bytes";
    } else {
      ASSERT_EQ(backup, "<missing>") << "kill " << i;
    }
    const std::string calendar = ReadFile(h.host.Gt("ZEP.HIS"));
    ASSERT_TRUE(calendar == old_calendar || calendar == new_calendar)
        << "kill " << i << ": a ZEP.HIS of " << calendar.size() << " bytes";
    // Once ZEP.DAT is the new table, the old one is ZEP.BAK, or waits under
    // a new name for the rename that the kill came before.
    bool old_waiting = false;
    for (const std::string& name : h.host.Leftovers()) {
      ++leftovers;
      if (ReadFile(h.host.Gt(name)) == h.old_table) old_waiting = true;
      std::filesystem::remove(h.host.Gt(name));
    }
    if (left == new_table) {
      ASSERT_TRUE(backup == h.old_table || old_waiting)
          << "kill " << i << ": the new table without the old one";
      if (backup != h.old_table) ++between_renames;
      // The calendar is in place before the table.
      ASSERT_TRUE(calendar == new_calendar) << "kill " << i << ": the new table, the old calendar";
    } else if (calendar == new_calendar && ++calendar_ahead <= 3) {
      // Killed between the calendar's rename and the table's: the next run
      // ends where the whole run ended.
      ProgramResult next = RunOn(h.host, h.out.path());
      ASSERT_EQ(next.status, kExitOk) << next.err;
      ASSERT_NE(next.err.find("is a run ahead of the table"), std::string::npos) << next.err;
      ASSERT_TRUE(ReadFile(h.host.Gt("ZEP.DAT")) == new_table) << "kill " << i;
      ASSERT_TRUE(ReadFile(h.host.Gt("ZEP.HIS")) == new_calendar) << "kill " << i;
    }
  }
  std::printf(
      "[ figures  ] %d runs, %d killed (run time %.0f ms): %d left the old table, %d the "
      "new one, %d kept the old one as ZEP.BAK (%d killed between the new table's rename and "
      "the backup's), %d the new calendar beside the old table, %d unfinished new files left "
      "beside them, 0 tables lost\n",
      kKills, killed, run_time * 1000, left_old, left_new, backups, between_renames, calendar_ahead,
      leftovers);
  // Most kills land inside a run; how many depends on the machine's load.
  EXPECT_GT(killed, kKills / 10);
}

}  // namespace
}  // namespace zep
