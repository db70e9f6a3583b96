// A complete run on a host built from the input. The input is cut at lines
// "##" into: the command-line words (one a line), GT.CNF, ROUTING.BBS,
// ECHOLIST.BBS, GBAG.LOG, the names in MAILIN (one a line; "DIR " before a
// name makes a directory) and ZEP.DAT (the rest, raw bytes). An empty GT.CNF
// or ZEP.DAT part leaves that file out.
//
// Whatever the host holds, the run ends with status 0 to 3, keeps every
// field and list inside its bounds, leaves the table sorted, and leaves
// ZEP.DAT whole: the table it saved (status 0 and 3), the old file untouched
// (status 1), one or the other (status 2). A run whose console says that a
// host file could not be used ends with status 3 (unless a write failed),
// and its ZEPERR.LOG lists each such problem under "Host File Errors:"; a run
// without one has no such section. A second run loads what the first one
// saved.
#include <cstring>
#include <filesystem>

#include "driver/zep.h"
#include "echotable/echo_record.h"
#include "fuzz_host.h"
#include "support/echo_tables.h"

namespace zep::fuzz {
namespace {

constexpr std::size_t kMaxWords = 8;
constexpr std::size_t kMaxMailFiles = 64;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void MakeMailin(const FuzzHost& host, const std::string& part) {
  std::size_t made = 0;
  for (std::string name : Lines(part)) {
    if (made == kMaxMailFiles) break;
    bool dir = name.rfind("DIR ", 0) == 0;
    if (dir) name.erase(0, 4);
    std::erase(name, '/');
    std::erase(name, '\0');
    if (name.size() > 200) name.resize(200);
    if (name.empty() || name == "." || name == "..") continue;
    if (name.rfind(".zep-new-", 0) == 0) continue;  // kept for ZEP's unfinished files
    std::error_code ec;
    if (std::filesystem::exists(host.Mailin(name), ec)) continue;  // a name twice
    if (dir) {
      std::filesystem::create_directory(host.Mailin(name), ec);
    } else {
      testing::WriteFile(host.Mailin(name), "");
    }
    ++made;
  }
}

bool NoLeftovers(const FuzzHost& host) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(host.root(), ec)) {
    if (e.path().filename().string().rfind(".zep-new-", 0) == 0) return false;
  }
  return true;
}

struct Ran {
  int status = -1;
  std::string console;
  std::string report;  // ZEPERR.LOG as the run left it, or "<missing>"
};

Ran Run(const FuzzHost& host, const std::vector<std::string>& words, RunState& rs) {
  auto env = host.MakeEnv();
  std::vector<std::string> copies(words);
  std::vector<char*> args;
  for (std::string& w : copies) args.push_back(w.data());
  Ran ran;
  ran.status = RunZep(rs, *env, static_cast<int>(args.size()), args.data());
  ran.console = env->console;
  // A report on a drive that is not mapped was not written either.
  std::string report;
  ran.report = rs.ZEPErrFile[0] != '\0' && env->MapPath(rs.ZEPErrFile, &report)
                   ? testing::ReadFile(report)
                   : "<missing>";
  return ran;
}

// Console texts that say a host file could not be used (paths in console
// texts are in upper case, so none of these stands in one by chance).
constexpr const char* kHostFileProblems[] = {
    " hold zero bytes; each was read only up to its first zero byte.",
    "\r\nERROR! Cannot read ",
    "\r\nERROR! Cannot find Echolist.bbs",
    "\r\nCannot read ",
    "\r\nERROR! Include file ",
    "\r\nERROR! Read error in ",
    " stopped (",
    " has no ROUTING INSTRUCTIONS section.",
    "\r\nERROR! More than ",
    "\r\nERROR! The echo table is full",
    " and the echos after it are left out.",
    "\r\nWARNING! GBAG.LOG holds days later than the date of this run (",
    "ZEP.DAT holds no whole record (",
    " is not written (",  // a report refused at its name (a directory, a device, a link)
};

void CheckHostFileErrors(const Ran& ran, const RunState& rs) {
  if (ran.status == kExitStopped) return;
  bool said = false;
  for (const char* text : kHostFileProblems) {
    if (ran.console.find(text) != std::string::npos) said = true;
  }
  FUZZ_CHECK(said == (rs.HostFileErrCount != 0));
  if (ran.status != kExitWriteFault) FUZZ_CHECK((ran.status == kExitHostFileFault) == said);
  // Each entry is a console text, its line ends blanked, perhaps cut.
  std::string blanked = ran.console;
  for (char& c : blanked) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  for (int i = 0; i < rs.HostFileErrCount; ++i)
    FUZZ_CHECK(blanked.find(rs.HostFileErrs[i]) != std::string::npos);
  if (ran.report == "<missing>") {
    FUZZ_CHECK(ran.status == kExitWriteFault);
    return;
  }
  // The section stands right after the three heading lines exactly when
  // there was a problem, one line for each entry.
  std::size_t heading = 0;
  for (int line = 0; line < 3; ++line) {
    heading = ran.report.find("\r\n", heading);
    FUZZ_CHECK(heading != std::string::npos);
    heading += 2;
  }
  const std::string title = "Host File Errors:\r\n";
  FUZZ_CHECK((ran.report.compare(heading, title.size(), title) == 0) == said);
  if (!said) return;
  FUZZ_CHECK(ran.report.find("No Errors Found.") == std::string::npos);
  std::size_t at = heading + title.size();
  for (int i = 0; i < rs.HostFileErrCount; ++i) {
    const std::string line = std::string("\t") + rs.HostFileErrs[i] + "\r\n";
    FUZZ_CHECK(ran.report.compare(at, line.size(), line) == 0);
    at += line.size();
  }
  FUZZ_CHECK(at < ran.report.size() && ran.report[at] != '\t');
}

void CheckRun(const FuzzHost& host, int status, const RunState& rs, bool had_table,
              const std::string& before) {
  FUZZ_CHECK(status == kExitOk || status == kExitStopped || status == kExitWriteFault ||
             status == kExitHostFileFault);
  CheckState(rs);
  const bool has_table = testing::PathExists(host.Gt("ZEP.DAT"));
  const std::string after = has_table ? testing::ReadFile(host.Gt("ZEP.DAT")) : "";
  const bool unchanged = has_table == had_table && after == before;
  if (status == kExitStopped) {
    FUZZ_CHECK(unchanged);
    return;
  }
  CheckSorted(rs);
  FUZZ_CHECK(rs.table.s1 >= 1);
  if (status == kExitOk || status == kExitHostFileFault) {
    FUZZ_CHECK(has_table && after == testing::DataFileBytes(rs.table));
  } else {
    FUZZ_CHECK(unchanged || (has_table && after == testing::DataFileBytes(rs.table)));
  }
  FUZZ_CHECK(NoLeftovers(host));
}

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zep;
  using namespace zep::fuzz;
  FuzzHost& host = FuzzHost::Get();
  host.Clear();
  std::vector<std::string> parts = SplitParts(data, size, 7);

  std::vector<std::string> words;
  for (const std::string& line : Lines(parts[0])) {
    if (words.size() == kMaxWords) break;
    if (line.empty()) continue;
    std::string w = Confine(line);
    w = w.c_str();  // a command-line word ends at its first zero byte
    // A word's own leading "/" (as in "/B:") is its option mark, not a path.
    if (!line.empty() && line[0] == '/' && !w.empty()) w[0] = '/';
    words.push_back(w);
  }
  if (!parts[1].empty()) testing::WriteFile(host.Gt("GT.CNF"), ConfineConfig(parts[1]));
  testing::WriteFile(host.Gt("ROUTING.BBS"), Confine(parts[2]));
  testing::WriteFile(host.Gt("ECHOLIST.BBS"), parts[3]);
  testing::WriteFile(host.Gt("GBAG.LOG"), parts[4]);
  MakeMailin(host, parts[5]);
  const bool had_table = !parts[6].empty();
  if (had_table) testing::WriteFile(host.Gt("ZEP.DAT"), parts[6]);

  auto rs = testing::FreshState();
  const Ran ran = Run(host, words, *rs);
  const int status = ran.status;
  CheckRun(host, status, *rs, had_table, parts[6]);
  CheckHostFileErrors(ran, *rs);
  if (status == kExitStopped) return 0;

  // The table this run left behind is one that the next run takes.
  const bool saved = testing::PathExists(host.Gt("ZEP.DAT"));
  const std::string table = saved ? testing::ReadFile(host.Gt("ZEP.DAT")) : "";
  auto next = testing::FreshState();
  const Ran second = Run(host, words, *next);
  const int again = second.status;
  if (saved && table.size() >= kRecordSize) FUZZ_CHECK(again != kExitStopped);
  CheckRun(host, again, *next, saved, table);
  CheckHostFileErrors(second, *next);
  return 0;
}
