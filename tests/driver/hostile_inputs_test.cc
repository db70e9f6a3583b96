// Whole runs on hostile hosts: garbage and zero bytes in the input files,
// endless lines, more echos, duplicates and errors than the lists hold, a
// crowded MAILIN, host files that cannot be read, a ZEP.DAT of random bytes.
// Every run ends normally, keeps every record it held (unless the routing
// file, read whole, drops it), and says on the console what it could not
// take. Under the sanitizers, nothing is written past a field.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/zep.h"
#include "echotable/data_file.h"
#include "echotable/echo_record.h"
#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::CountOf;
using testing::FreshState;
using testing::HostEchoId;
using testing::HostShape;
using testing::MakeDirs;
using testing::ReadFile;
using testing::TestEnv;
using testing::TestHost;
using testing::WriteFile;

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

class Hostile : public ::testing::Test {
 protected:
  // A host of `echos` echos and the table of its first run.
  void Baseline(int echos = 50) {
    shape.echos = echos;
    host.Write(shape);
    ASSERT_EQ(Run(), kExitOk) << console;
    table = ReadFile(host.Gt("ZEP.DAT"));
    ASSERT_EQ(Ids().size(), static_cast<std::size_t>(echos));
  }

  // One whole run in this process; its console is kept in `console`.
  int Run(std::vector<std::string> words = {}) {
    TestEnv env(host.root());
    host.SetUp(env);
    rs = FreshState();
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    int status = RunZep(*rs, env, static_cast<int>(args.size()), args.data());
    console = env.console;
    return status;
  }

  // The echo IDs that ZEP.DAT holds now, in file order.
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    const std::vector<Data> records = testing::DataFileRecords(ReadFile(host.Gt("ZEP.DAT")));
    for (std::size_t i = 1; i < records.size(); ++i) ids.emplace_back(records[i].EchoID);
    return ids;
  }

  // True when every echo of the baseline table is still in ZEP.DAT.
  bool KeptEveryRecord() const {
    std::vector<std::string> now = Ids();
    for (int i = 1; i <= shape.echos; ++i) {
      if (std::find(now.begin(), now.end(), HostEchoId(i)) == now.end()) return false;
    }
    return true;
  }

  // True when ZEPERR.LOG holds its host file errors section and `text`
  // stands in it.
  bool Reported(const std::string& text) const {
    const std::string report = ReadFile(host.Gt("ZEPERR.LOG"));
    const std::string title = "Host File Errors:\r\n";
    std::size_t at = report.find(title);
    if (at == std::string::npos) return false;
    std::size_t end = at + title.size();
    while (end < report.size() && report[end] == '\t') end = report.find("\r\n", end) + 2;
    return report.substr(at, end - at).find(text) != std::string::npos;
  }

  void Restore() {
    host.Write(shape);
    WriteFile(host.Gt("ZEP.DAT"), table);
  }

  TestHost host;
  HostShape shape;
  std::string table;
  std::string console;
  std::unique_ptr<RunState> rs;
};

TEST_F(Hostile, BinaryGarbageInEachInputFile) {
  Baseline();
  for (const char* name : {"ROUTING.BBS", "ECHOLIST.BBS", "GBAG.LOG", "GT.CNF"}) {
    SCOPED_TRACE(name);
    Restore();
    WriteFile(host.Gt(name), RandomBytes(64 * 1024, 7));
    EXPECT_EQ(Run(), kExitHostFileFault) << console;
    EXPECT_TRUE(KeptEveryRecord());
    // Garbage lines are passed over as any line that means nothing to the
    // reader; the zero bytes among them are named, on the console and in
    // the error report.
    EXPECT_NE(console.find(std::string(name) + " hold zero bytes"), std::string::npos) << console;
    EXPECT_TRUE(Reported(std::string(name) + " hold zero bytes"));
  }
  // A routing file of garbage has no routing instructions section to go by.
  Restore();
  WriteFile(host.Gt("ROUTING.BBS"), RandomBytes(64 * 1024, 7));
  Run();
  EXPECT_NE(console.find("no echo is dropped in this run."), std::string::npos) << console;
}

TEST_F(Hostile, ZeroBytesInTheRoutingFileDropNoEcho) {
  Baseline();
  // The line of echo 5 has a zero byte before its echo token: the reader
  // cannot see the echo, so the table must not lose it.
  std::string routing = testing::RoutingText(shape);
  std::string line = "x " + HostEchoId(5);
  routing.replace(routing.find(line), 1, std::string(1, '\0'));
  WriteFile(host.Gt("ROUTING.BBS"), routing);
  EXPECT_EQ(Run(), kExitHostFileFault) << console;
  EXPECT_TRUE(KeptEveryRecord());
  EXPECT_NE(console.find("zero byte"), std::string::npos) << console;
  EXPECT_TRUE(
      Reported("\tERROR! 1 lines of C:\\GT\\ROUTING.BBS hold zero bytes; each was read "
               "only up to its first zero byte.\r\n"));
  EXPECT_NE(console.find("no echo is dropped in this run."), std::string::npos) << console;
}

TEST_F(Hostile, ZeroBytesInTheOtherInputFilesAreNamed) {
  Baseline();
  WriteFile(host.Gt("GT.CNF"), "XX=1\r\nBB=C:\\GT\r\n");
  const std::string zero(1, '\0');
  for (const char* name : {"ECHOLIST.BBS", "GBAG.LOG", "GT.CNF"}) {
    SCOPED_TRACE(name);
    Restore();
    std::string text = ReadFile(host.Gt(name));
    text.insert(text.find('\n') - 2, zero);  // in the first line
    WriteFile(host.Gt(name), text);
    EXPECT_EQ(Run(), kExitHostFileFault) << console;
    EXPECT_TRUE(KeptEveryRecord());
    const std::string said = "WARNING! 1 lines of C:\\GT\\" + std::string(name) +
                             " hold zero bytes; each was read only up to its first zero byte.";
    EXPECT_NE(console.find("\r\n" + said), std::string::npos) << console;
    // Once in the report, though GT.CNF is read for each of its keys.
    EXPECT_TRUE(Reported("\t" + said + "\r\n"));
    EXPECT_EQ(CountOf(ReadFile(host.Gt("ZEPERR.LOG")), said), 1u);
  }
}

// A line of `size` bytes without a line end at the end of `path`, written
// in pieces.
void AppendEndlessLine(const std::string& path, const std::string& piece, std::size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::string block;
  while (block.size() < (1 << 20)) block += piece;
  block.resize(1 << 20);
  for (std::size_t done = 0; done < size; done += block.size()) {
    ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  }
  close(fd);
}

// 100 MB (about a second to read, three under the sanitizers).
constexpr std::size_t kEndless = std::size_t{100} << 20;

TEST_F(Hostile, EndlessLineInTheRoutingFileAndTheLog) {
  Baseline();
  // Inside the routing instructions section, with no END after it.
  std::string routing = "ROUTING INSTRUCTIONS\r\n";
  for (int i = 1; i <= shape.echos; ++i) routing += "x " + HostEchoId(i) + " y 100/200\r\n";
  WriteFile(host.Gt("ROUTING.BBS"), routing);
  AppendEndlessLine(host.Gt("ROUTING.BBS"), "x E12/001 y 100/200 ", kEndless);
  AppendEndlessLine(host.Gt("GBAG.LOG"), " 3-03 01:10 E0303001.A12 ", kEndless);
  EXPECT_EQ(Run(), kExitHostFileFault) << console.substr(0, 2000);
  EXPECT_TRUE(KeptEveryRecord());
  EXPECT_EQ(rs->table.s1, shape.echos + 1);
  // Its pieces name E12/001 again and again, far more often than the
  // routing list holds.
  EXPECT_NE(console.find("E12/001 and the echos after it are left out."), std::string::npos);
  EXPECT_NE(console.find("no echo is dropped in this run."), std::string::npos);
}

TEST_F(Hostile, RoutingRange001To999) {
  Baseline();
  std::string routing = testing::RoutingText(shape);
  routing.insert(routing.find("END"), "x E12/001-999 y 100/200\r\n");
  WriteFile(host.Gt("ROUTING.BBS"), routing);
  EXPECT_EQ(Run(), kExitHostFileFault);
  // The list holds the 50 lines and the first 250 echos of the range; 200
  // of those are new to the table.
  EXPECT_EQ(rs->table.s1, 251);
  EXPECT_TRUE(KeptEveryRecord());
  EXPECT_NE(console.find("The routing instructions name more than 300 echos: E12/251 and the "
                         "echos after it are left out."),
            std::string::npos)
      << console;
  EXPECT_TRUE(Reported("The routing instructions name more than 300 echos"));
  EXPECT_EQ(LoadResult::kLoaded, [&] {
    auto again = FreshState();
    TestEnv env(host.root());
    host.SetUp(env);
    SetText(again->gtpath, "C:\\GT\\");
    return GetData(again->table, env, again->gtpath);
  }());
}

TEST_F(Hostile, ThreeHundredAndThreeHundredAndOneRoutedEchos) {
  Baseline(10);
  for (int echos : {300, 301}) {
    SCOPED_TRACE(echos);
    Restore();
    HostShape more = shape;
    more.echos = echos;
    WriteFile(host.Gt("ROUTING.BBS"), testing::RoutingText(more));
    EXPECT_EQ(Run(), kExitHostFileFault);
    EXPECT_EQ(rs->table.s1, kMaxRecords);
    EXPECT_TRUE(KeptEveryRecord());
    EXPECT_NE(console.find("The echo table is full (299 echos): E12/300 and the new echos after "
                           "it are not added."),
              std::string::npos)
        << console;
    EXPECT_TRUE(Reported("The echo table is full (299 echos)"));
    EXPECT_EQ(console.find("E12/301 and the echos after it are left out") != std::string::npos,
              echos == 301);
  }
}

TEST_F(Hostile, MoreThan300DuplicatePairs) {
  Baseline(10);
  // Echo 1 on 26 lines of each section: 325 pairs in each.
  std::string routing = testing::RoutingText(shape);
  std::string extra;
  std::string distributed;
  for (int i = 0; i < 25; ++i) {
    extra += "x " + HostEchoId(1) + " y 300/400\r\n";
    distributed += HostEchoId(1) + "\r\n";
  }
  routing.insert(routing.find("END"), extra);
  routing.insert(routing.rfind("END"), distributed);
  WriteFile(host.Gt("ROUTING.BBS"), routing);
  EXPECT_EQ(Run(), kExitHostFileFault);
  EXPECT_EQ(rs->e1, kRoutDatSize);
  EXPECT_EQ(rs->e2, kMessListSize);
  EXPECT_NE(console.find("More than 300 message distribution duplicates"), std::string::npos);
  EXPECT_EQ(CountOf(console, "Duplicate Found. E12/001 has 2 sources"), 325u);
  EXPECT_NE(console.find("More than 300 routing duplicates"), std::string::npos) << console;
  EXPECT_TRUE(Reported("More than 300 routing duplicates"));
  EXPECT_TRUE(Reported("More than 300 message distribution duplicates"));
  EXPECT_TRUE(KeptEveryRecord());
  EXPECT_EQ(CountOf(ReadFile(host.Gt("ZEPERR.LOG")), "\t\tE12/001 100/200   300/400\r\n") +
                CountOf(ReadFile(host.Gt("ZEPERR.LOG")), "\t\tE12/001 300/400   300/400\r\n"),
            300u);
}

TEST_F(Hostile, MoreThan100RetiredAndRenumberedEchos) {
  Baseline(250);
  // Echos 1 to 120 retired, 121 to 240 renumbered.
  std::string list;
  for (int i = 1; i <= 240; ++i) {
    char line[128];
    std::string status = i <= 120 ? "RET" : "->E13/" + HostEchoId(i).substr(4);
    std::snprintf(line, sizeof line, "%-8s %-28s %-17s %-7s %s\r\n", HostEchoId(i).c_str(),
                  "AN ECHO", "A. SYSOP", "1/100", status.c_str());
    list += line;
  }
  WriteFile(host.Gt("ECHOLIST.BBS"), list);
  EXPECT_EQ(Run(), kExitHostFileFault);
  EXPECT_TRUE(KeptEveryRecord());
  EXPECT_EQ(rs->e5, kEchoErrSize);
  EXPECT_EQ(rs->e6, kEchoErrSize);
  EXPECT_NE(console.find("ERROR! More than 100 RETIRED Echos: 20 left out of the error report."),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("ERROR! More than 100 RENUMBERED Echos: 20 left out of the error report."),
            std::string::npos);
  EXPECT_TRUE(
      Reported("\tERROR! More than 100 RETIRED Echos: 20 left out of the error report.\r\n"
               "\tERROR! More than 100 RENUMBERED Echos: 20 left out of the error "
               "report.\r\n"));
  // The error report lists the first 100 of each.
  std::string report = ReadFile(host.Gt("ZEPERR.LOG"));
  EXPECT_EQ(CountOf(report, "\t\tE12/"), 200u);
  EXPECT_EQ(CountOf(report, " RENUMBERED to E13/"), 100u);
  EXPECT_NE(report.find("\t\tE12/100\r\n"), std::string::npos);
  EXPECT_EQ(report.find("\t\tE12/101\r\n"), std::string::npos);
}

TEST_F(Hostile, HundredThousandEntriesInMailin) {
  Baseline();
  // Mail files for echos of the table, far more garbage F files than the
  // list holds, and among them directories, pipes, dangling links, files
  // no one may read (which stops no root), and names that are no 8.3 name.
  int made = 0;
  auto name = [](int n, const char* ext) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "F%07d.%s", n, ext);
    return std::string(buf);
  };
  for (int i = 1; i <= shape.echos; ++i, ++made) {
    WriteFile(host.Mailin("F0309" + HostEchoId(i).substr(4) + ".A12"), "");
  }
  for (int n = 0; n < 500; ++n, ++made) MakeDirs(host.Mailin(name(n, "D99")));
  for (int n = 0; n < 200; ++n, ++made) {
    ASSERT_EQ(mkfifo(host.Mailin(name(n, "P99")).c_str(), 0600), 0);
  }
  for (int n = 0; n < 200; ++n, ++made) {
    ASSERT_EQ(symlink("nowhere", host.Mailin(name(n, "L99")).c_str()), 0);
  }
  for (int n = 0; n < 200; ++n, ++made) {
    std::string path = host.Mailin(name(n, "U99"));
    WriteFile(path, "");
    chmod(path.c_str(), 0);
  }
  for (int n = 0; n < 200; ++n, ++made) WriteFile(host.Mailin(name(n, "A99") + ".LONGNAME"), "");
  for (int n = 0; made < 100000; ++n, ++made) {
    int fd = open(host.Mailin(name(n, "A99")).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  EXPECT_EQ(Run(), kExitHostFileFault) << console.substr(0, 2000);
  EXPECT_TRUE(KeptEveryRecord());
  EXPECT_EQ(rs->e7, kFfileSize);
  for (int i = 0; i < rs->e7; ++i) {
    std::string garbage = rs->Ffileprob[i];
    EXPECT_TRUE(garbage.size() == 12 && garbage.substr(8) != ".A12") << garbage;
  }
  // Every echo of the table has its mail file counted as received.
  for (int i = 1; i < rs->table.s1; ++i) EXPECT_STREQ(rs->table.EchoData[i].EchoDay, "0309");
  EXPECT_EQ(CountOf(ReadFile(host.Gt("ZEPERR.LOG")), ".A99\r\n"), 300u);
  EXPECT_NE(console.find("garbage F files"), std::string::npos) << console.substr(0, 3000);
  EXPECT_TRUE(Reported("garbage F files in C:\\MAILIN"));
}

TEST_F(Hostile, HostFilesThatCannotBeRead) {
  // The tests run as root, whom no permission bit stops from reading: a
  // directory stands in the file's place instead, which exists but cannot
  // be read as a file.
  Baseline();
  for (const char* name : {"ROUTING.BBS", "ECHOLIST.BBS", "GBAG.LOG", "GT.CNF"}) {
    SCOPED_TRACE(name);
    Restore();
    std::filesystem::remove(host.Gt(name));
    MakeDirs(host.Gt(name));
    EXPECT_EQ(Run(), kExitHostFileFault) << console;
    EXPECT_TRUE(KeptEveryRecord());
    EXPECT_NE(console.find(std::string(name) + " (not an ordinary file)"), std::string::npos)
        << console;
    EXPECT_TRUE(Reported(std::string(name) + " (not an ordinary file)"));
    std::filesystem::remove(host.Gt(name));
  }
  // A ZEP.DAT that cannot be read stops the run before anything is written.
  Restore();
  std::filesystem::remove(host.Gt("ZEP.DAT"));
  MakeDirs(host.Gt("ZEP.DAT"));
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_NE(console.find("ERROR! Cannot read C:\\GT\\ZEP.DAT (not an ordinary file). ZEP "
                         "Terminated."),
            std::string::npos)
      << console;
  EXPECT_TRUE(std::filesystem::is_directory(host.Gt("ZEP.DAT")));
  // MAILIN as a plain file holds no mail.
  std::filesystem::remove(host.Gt("ZEP.DAT"));
  Restore();
  std::filesystem::remove_all(host.Mailin(""));
  WriteFile(host.root() + "/MAILIN", "not a directory");
  EXPECT_EQ(Run(), kExitOk) << console;
  EXPECT_TRUE(KeptEveryRecord());
}

TEST_F(Hostile, ZepDatOfRandomBytes) {
  host.Write(shape);
  const std::size_t sizes[] = {50, 91 * 20, 91 * 20 + 17, 91 * 301};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string junk = RandomBytes(size, static_cast<unsigned>(size));
    junk[2] = 'x';  // never a last-run stamp
    WriteFile(host.Gt("ZEP.DAT"), junk);
    int status = Run();
    if (size < kRecordSize) {
      // No whole record: damaged, said, and a new table.
      EXPECT_EQ(status, kExitHostFileFault);
      EXPECT_NE(console.find("ERROR! C:\\GT\\ZEP.DAT holds no whole record (50 bytes): it is "
                             "damaged. A new table is begun; C:\\GT\\ZEP.BAK is left as it is."),
                std::string::npos)
          << console;
      EXPECT_TRUE(KeptEveryRecord());
    } else {
      // Not a table ZEP wrote: the run stops and leaves the file as it is.
      EXPECT_EQ(status, kExitStopped) << console;
      EXPECT_TRUE(ReadFile(host.Gt("ZEP.DAT")) == junk);
      EXPECT_NE(console.find("ZEP Terminated."), std::string::npos) << console;
    }
  }
}

}  // namespace
}  // namespace zep
