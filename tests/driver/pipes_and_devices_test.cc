// The zep program on a host where a named pipe, a device or a socket stands
// in the place of a file it reads. Each run is under a time limit: a run
// that waits on the pipe fails instead of hanging the suite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "driver/zep.h"
#include "support/test_env.h"
#include "support/test_host.h"

namespace zep {
namespace {

using testing::HostShape;
using testing::MakeDirs;
using testing::ProgramResult;
using testing::ReadFile;
using testing::StartedProgram;
using testing::TempDir;
using testing::TestHost;
using testing::WriteFile;

constexpr unsigned kTimeLimit = 60;  // seconds; a run here takes milliseconds

enum class Kind { kFifo, kDevice, kSocket };

// Puts a special file of `kind` in the place of `path`.
bool MakePipeOrDevice(const std::string& path, Kind kind) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  switch (kind) {
    case Kind::kFifo:
      return mkfifo(path.c_str(), 0600) == 0;
    case Kind::kDevice:
      return symlink("/dev/zero", path.c_str()) == 0;  // reads forever
    case Kind::kSocket: {
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      if (path.size() >= sizeof addr.sun_path) return false;
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      if (fd >= 0) close(fd);  // the socket file stays
      return made;
    }
  }
  return false;
}

TEST(PipesAndDevices, AreNotOrdinaryFilesAndNeverBlockTheRun) {
  struct Case {
    const char* name;  // in the host directory
    Kind kind;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"GBAG.LOG", Kind::kFifo, kExitHostFileFault,
       "ERROR! Cannot read C:\\GT\\GBAG.LOG (not an ordinary file). Days and receipts not "
       "counted."},
      {"MORE.RTE", Kind::kFifo, kExitHostFileFault,
       "ERROR! Cannot read C:\\GT\\MORE.RTE (not an ordinary file)."},
      {"ROUTING.BBS", Kind::kFifo, kExitHostFileFault,
       "ERROR! Cannot read C:\\GT\\ROUTING.BBS (not an ordinary file)."},
      {"ECHOLIST.BBS", Kind::kFifo, kExitHostFileFault,
       "ERROR! Cannot read C:\\GT\\ECHOLIST.BBS (not an ordinary file)."},
      {"GT.CNF", Kind::kFifo, kExitHostFileFault,
       "Cannot read C:\\GT\\GT.CNF (not an ordinary file): the default is kept"},
      {"ZEP.DAT", Kind::kFifo, kExitStopped,
       "ERROR! Cannot read C:\\GT\\ZEP.DAT (not an ordinary file). ZEP Terminated."},
      {"GBAG.LOG", Kind::kDevice, kExitHostFileFault,
       "ERROR! Cannot read C:\\GT\\GBAG.LOG (not an ordinary file). Days and receipts not "
       "counted."},
      {"ECHOLIST.BBS", Kind::kSocket, kExitHostFileFault,
       "ERROR! Cannot read C:\\GT\\ECHOLIST.BBS (not an ordinary file)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.kind)));
    TestHost host;
    HostShape shape;
    host.Write(shape);
    std::string routing = testing::RoutingText(shape);
    routing.insert(routing.find("END"), "$ more.rte\r\n");
    WriteFile(host.Gt("ROUTING.BBS"), routing);
    WriteFile(host.Gt("MORE.RTE"), "");
    TempDir out;
    {
      StartedProgram first(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
      ASSERT_EQ(first.Wait().status, kExitOk);
    }
    const std::string table = ReadFile(host.Gt("ZEP.DAT"));
    ASSERT_TRUE(MakePipeOrDevice(host.Gt(c.name), c.kind));
    StartedProgram run(host.root(), host.Vars(), out.path(), -1, {}, kTimeLimit);
    ProgramResult r = run.Wait();
    ASSERT_NE(r.status, 128 + SIGALRM) << "the run hung";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(std::string("\n") + c.said + "\n"), std::string::npos) << r.err;
    if (c.status == kExitStopped) {
      EXPECT_EQ(ReadFile(host.Gt("ZEPERR.LOG")).find(c.said), std::string::npos);
    } else {
      // In the error report, and no record lost.
      EXPECT_NE(ReadFile(host.Gt("ZEPERR.LOG")).find(std::string("\t") + c.said + "\r\n"),
                std::string::npos);
      EXPECT_EQ(ReadFile(host.Gt("ZEP.DAT")).size(), table.size());
    }
  }
}

}  // namespace
}  // namespace zep
