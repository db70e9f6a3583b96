// Faults while ZEP reads: each file a run reads fails to be looked at, to
// open or to read, as a failing disk (EIO) or a refused permission (EACCES)
// makes it fail. Only "no such file" means a file is absent; any other error
// is said, the table's history is never lost, and ZEP.DAT and ZEP.BAK are
// never replaced by less than they held.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/echo_record.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::HostShape;
using testing::MakeDirs;
using testing::ReadFile;
using testing::TestEnv;
using testing::TestHost;
using testing::WriteFile;
using FileCall = Env::FileCall;

// What a table keeps from night to night, a line for each record: the echo,
// its day of the last receipt and its days without mail.
std::string History(const std::string& image) {
  std::string lines;
  for (std::size_t at = 0; at + kRecordSize <= image.size(); at += kRecordSize) {
    unsigned char bytes[kRecordSize];
    std::memcpy(bytes, image.data() + at, kRecordSize);
    const Data d = DecodeRecord(bytes);
    lines += std::string(d.EchoID, strnlen(d.EchoID, sizeof d.EchoID)) + " " +
             std::string(d.EchoDay, strnlen(d.EchoDay, sizeof d.EchoDay)) + " " +
             std::to_string(static_cast<int>(d.NoDays)) + "\n";
  }
  return lines;
}

// A host with a GT.CNF that puts both reports in C:\BULL and a routing file
// that reads the last of its routing instructions from an include file; three
// runs have made its table and ZEP.BAK (the first before the log's last day,
// so ZEP.BAK is the table of the night before), and its log holds nothing
// newer, so a further run that reads everything keeps the table as it is,
// and ZEP.BAK too.
class ReadFaults : public ::testing::Test {
 protected:
  ReadFaults() {
    shape.echos = 20;
    shape.log_days = 5;
    shape.packets_per_day = 6;  // some echos wait for days
    shape.mail_files = 4;
    host.Write(shape);
    std::string routing = testing::RoutingText(shape);
    const std::size_t end = routing.find("END");
    const std::size_t moved = routing.rfind("x ", routing.rfind("x ", end) - 1);
    WriteFile(host.Gt("MORE.RTE"), routing.substr(moved, end - moved));
    routing.replace(moved, end - moved, "$ MORE.RTE\r\n");
    WriteFile(host.Gt("ROUTING.BBS"), routing);
    WriteFile(host.Gt("GT.CNF"), "BB=C:\\BULL\r\nLO=C:\\BULL\r\n");
    MakeDirs(host.root() + "/BULL");
    HostShape night_before = shape;
    night_before.log_days = shape.log_days - 1;
    WriteFile(host.Gt("GBAG.LOG"), testing::GbagLogText(night_before));
    EXPECT_EQ(Run(), kExitOk) << console;
    WriteFile(host.Gt("GBAG.LOG"), testing::GbagLogText(shape));
    for (int night = 1; night < 3; ++night) {
      EXPECT_EQ(Run(), kExitOk) << console;
    }
    table = ReadFile(host.Gt("ZEP.DAT"));
    backup = ReadFile(host.Gt("ZEP.BAK"));
  }

  int Run(const std::string& path = "", FileCall call = FileCall::kStat, int err = 0) {
    TestEnv env(host.root());
    host.SetUp(env);
    if (!path.empty()) env.FailFile(path, call, err);
    auto rs = testing::FreshState();
    const int status = RunZep(*rs, env, 0, nullptr);
    console = env.console;
    return status;
  }

  HostShape shape;
  TestHost host;
  std::string console;
  std::string table;
  std::string backup;
};

TEST_F(ReadFaults, OnlyNoSuchFileIsAbsentAndNoErrorCostsTheHistory) {
  ASSERT_FALSE(History(table).empty());
  // The night before; the third run, in the same night, kept it.
  ASSERT_TRUE(backup != table && backup != "<missing>");
  const std::string history = History(table);
  struct Case {
    const char* file;  // under the drive
    std::vector<FileCall> calls;
    int status;
    std::string said;  // on the console, with the system's reason
  };
  const std::vector<FileCall> every = {FileCall::kStat, FileCall::kOpen, FileCall::kRead};
  const Case cases[] = {
      {"GT/GT.CNF", every, kExitHostFileFault, "Cannot read C:\\GT\\GT.CNF ("},
      {"GT/ROUTING.BBS", every, kExitHostFileFault, "C:\\GT\\ROUTING.BBS"},
      {"GT/MORE.RTE", every, kExitHostFileFault, "C:\\GT\\MORE.RTE"},
      {"GT/ECHOLIST.BBS", every, kExitHostFileFault, "C:\\GT\\ECHOLIST.BBS"},
      {"GT/GBAG.LOG", every, kExitHostFileFault, "ERROR! Cannot read C:\\GT\\GBAG.LOG ("},
      {"MAILIN",
       {FileCall::kOpen, FileCall::kRead},
       kExitHostFileFault,
       "ERROR! Cannot read directory C:\\MAILIN ("},
      {"GT/ZEP.DAT", every, kExitStopped, "ERROR! Cannot read C:\\GT\\ZEP.DAT ("},
  };
  const char* const call_names[] = {"stat", "open", "read"};
  for (const Case& c : cases) {
    for (FileCall call : c.calls) {
      for (int err : {EIO, EACCES}) {
        SCOPED_TRACE(std::string(c.file) + " " + call_names[static_cast<int>(call)] + " " +
                     std::strerror(err));
        // Each case from the same table and backup.
        WriteFile(host.Gt("ZEP.DAT"), table);
        WriteFile(host.Gt("ZEP.BAK"), backup);
        const std::string bulletin = ReadFile(host.root() + "/BULL/ZEP.BBS");
        const int status = Run(host.root() + "/" + c.file, call, err);
        EXPECT_EQ(status, c.status) << console;
        EXPECT_NE(console.find(c.said), std::string::npos) << console;
        EXPECT_NE(console.find(std::strerror(err)), std::string::npos) << console;
        EXPECT_EQ(console.find("Not Found"), std::string::npos) << console;
        EXPECT_EQ(console.find("Initializing"), std::string::npos) << console;
        // ZEP.BAK is still the night before: a run that stops leaves it
        // alone, and one that saves reads no new day.
        EXPECT_TRUE(ReadFile(host.Gt("ZEP.BAK")) == backup);
        if (status == kExitStopped) {
          // Nothing written.
          EXPECT_TRUE(ReadFile(host.Gt("ZEP.DAT")) == table);
          EXPECT_EQ(ReadFile(host.root() + "/BULL/ZEP.BBS"), bulletin);
        } else {
          EXPECT_EQ(History(ReadFile(host.Gt("ZEP.DAT"))), history);
          // The error report, wherever it went, lists what could not be read.
          const std::string report = std::string(c.file) == "GT/GT.CNF"
                                         ? host.Gt("ZEPERR.LOG")
                                         : host.root() + "/BULL/ZEPERR.LOG";
          const std::string errors = ReadFile(report);
          EXPECT_NE(errors.find("Host File Errors:\r\n\t"), std::string::npos) << errors;
          EXPECT_NE(errors.find(std::strerror(err)), std::string::npos) << errors;
          std::error_code ec;
          std::filesystem::remove(host.Gt("ZEPERR.LOG"), ec);
          std::filesystem::remove(host.Gt("ZEP.BBS"), ec);
        }
      }
    }
  }
  // A file that is truly not there is still a missing file: a required one
  // stops the run before anything is written, as ever.
  for (const char* file : {"GT/ROUTING.BBS", "GT/ECHOLIST.BBS", "GT/GBAG.LOG"}) {
    for (int err : {ENOENT, ENOTDIR}) {
      SCOPED_TRACE(std::string(file) + " " + std::strerror(err));
      EXPECT_EQ(Run(host.root() + "/" + file, FileCall::kStat, err), kExitStopped) << console;
      EXPECT_NE(console.find(" Not Found! ZEP Terminted."), std::string::npos) << console;
      EXPECT_TRUE(ReadFile(host.Gt("ZEP.DAT")) == table);
    }
  }
  EXPECT_EQ(Run(host.Gt("GT.CNF"), FileCall::kStat, ENOENT), kExitOk) << console;
  EXPECT_NE(console.find("Cannot find file GT.cnf. Writing default ZEP.BBS"), std::string::npos);
  EXPECT_EQ(Run(host.Gt("MORE.RTE"), FileCall::kStat, ENOENT), kExitHostFileFault) << console;
  EXPECT_NE(console.find("ERROR! Include file MORE.RTE not found, nor C:\\GT\\MORE.RTE."),
            std::string::npos);
  EXPECT_EQ(History(ReadFile(host.Gt("ZEP.DAT"))), history);
}

TEST_F(ReadFaults, AZepDatWithoutAWholeRecordIsDamagedAndZepBakStays) {
  for (std::size_t size : {0, 1, 90}) {
    SCOPED_TRACE(size);
    WriteFile(host.Gt("ZEP.DAT"), table.substr(0, size));
    EXPECT_EQ(Run(), kExitHostFileFault) << console;
    const std::string said = "ERROR! C:\\GT\\ZEP.DAT holds no whole record (" +
                             std::to_string(size) +
                             " bytes): it is damaged. A new table is begun; C:\\GT\\ZEP.BAK is "
                             "left as it is.";
    EXPECT_NE(console.find("\r\n" + said), std::string::npos) << console;
    // The file was there: no line says it was not found.
    EXPECT_EQ(console.find("not found"), std::string::npos) << console;
    EXPECT_NE(ReadFile(host.root() + "/BULL/ZEPERR.LOG").find("Host File Errors:\r\n\t" + said),
              std::string::npos);
    // The last whole table is still there to go back to, and the new one is
    // a table of its own.
    EXPECT_TRUE(ReadFile(host.Gt("ZEP.BAK")) == backup);
    EXPECT_GE(ReadFile(host.Gt("ZEP.DAT")).size(), kRecordSize);
  }
}

// The real program under strace, whose every look at `path` (openat, and
// the stat calls) fails with EIO: a disk that fails on that file alone.
testing::ProgramResult RunWithEioOn(const TestHost& host, const std::string& path) {
  const std::string calls = "openat,newfstatat,statx";
  std::map<std::string, std::string> vars = host.Vars();
  // The leak checker of a sanitizer build cannot work under ptrace.
  vars["ASAN_OPTIONS"] = "detect_leaks=0";
  std::vector<std::string> args = {"-f", "-qq",
                                   "-o", "/dev/null",
                                   "-P", path,
                                   "-e", "trace=" + calls,
                                   "-e", "inject=" + calls + ":error=EIO"};
  for (const std::string& word : testing::CommandFor(ZEP_BINARY)) args.push_back(word);
  return testing::RunBinary(testing::FindProgram("strace"), host.Gt(""), vars, args);
}

TEST_F(ReadFaults, ARealRunWhoseDiskFailsOnOneFile) {
  if (testing::FindProgram("strace").empty()) GTEST_SKIP() << "strace is not installed";
  // Where the machine refuses ptrace (a container without the capability),
  // strace injects nothing: the probe says so.
  WriteFile(host.root() + "/probe", "probe");
  const testing::ProgramResult probe = testing::RunBinary(
      testing::FindProgram("strace"), host.root(), {},
      {"-qq", "-o", "/dev/null", "-P", host.root() + "/probe", "-e", "trace=openat", "-e",
       "inject=openat:error=EIO", testing::FindProgram("cat"), host.root() + "/probe"});
  if (probe.status != 1 || probe.err.find("Input/output error") == std::string::npos) {
    GTEST_SKIP() << "strace cannot inject errors here: " << probe.err;
  }
  const std::string bulletin = ReadFile(host.root() + "/BULL/ZEP.BBS");

  // The table: the run stops before writing anything, the table as it was.
  testing::ProgramResult r = RunWithEioOn(host, host.Gt("ZEP.DAT"));
  EXPECT_EQ(r.status, kExitStopped) << r.err;
  EXPECT_NE(r.err.find("ERROR! Cannot read C:\\GT\\ZEP.DAT (cannot open: Input/output error). "
                       "ZEP Terminated."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.DAT")) == table);
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.BAK")) == backup);
  EXPECT_EQ(ReadFile(host.root() + "/BULL/ZEP.BBS"), bulletin);

  // The log: the run goes on without it, says so, and keeps every day.
  r = RunWithEioOn(host, host.Gt("GBAG.LOG"));
  EXPECT_EQ(r.status, kExitHostFileFault) << r.err;
  EXPECT_EQ(r.err.find("Not Found"), std::string::npos) << r.err;
  const std::string said =
      "ERROR! Cannot read C:\\GT\\GBAG.LOG (cannot open: Input/output error). Days and "
      "receipts not counted.";
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  EXPECT_NE(ReadFile(host.root() + "/BULL/ZEPERR.LOG").find("Host File Errors:\r\n\t" + said),
            std::string::npos);
  EXPECT_EQ(History(ReadFile(host.Gt("ZEP.DAT"))), History(table));
  EXPECT_TRUE(ReadFile(host.Gt("ZEP.BAK")) == backup);
}

}  // namespace
}  // namespace zep
