// A complete run on a host built from the input. The input is cut at lines
// "##" into: the command-line words (one a line), GT.CNF, ROUTING.BBS,
// ECHOLIST.BBS, GBAG.LOG, the names in MAILIN (one a line; "DIR " before a
// name makes a directory) and ZEP.DAT (the rest, raw bytes). An empty GT.CNF
// or ZEP.DAT part leaves that file out.
//
// Whatever the host holds, the run ends with status 0, 1 or 2, keeps every
// field and list inside its bounds, leaves the table sorted, and leaves
// ZEP.DAT whole: the table it saved (status 0), the old file untouched
// (status 1), one or the other (status 2). A second run loads what the first
// one saved.
#include <cstring>
#include <filesystem>

#include "driver/zep.h"
#include "echotable/echo_record.h"
#include "fuzz_host.h"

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

std::string Image(const RunState& rs) {
  std::string out;
  unsigned char bytes[kRecordSize];
  for (int i = 0; i < rs.table.s1; ++i) {
    EncodeRecord(rs.table.EchoData[i], bytes);
    out.append(reinterpret_cast<const char*>(bytes), kRecordSize);
  }
  return out;
}

bool NoLeftovers(const FuzzHost& host) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(host.root(), ec)) {
    if (e.path().filename().string().rfind(".zep-new-", 0) == 0) return false;
  }
  return true;
}

int Run(const FuzzHost& host, const std::vector<std::string>& words, RunState& rs) {
  auto env = host.MakeEnv();
  std::vector<std::string> copies(words);
  std::vector<char*> args;
  for (std::string& w : copies) args.push_back(w.data());
  return RunZep(rs, *env, static_cast<int>(args.size()), args.data());
}

void CheckRun(const FuzzHost& host, int status, const RunState& rs, bool had_table,
              const std::string& before) {
  FUZZ_CHECK(status == kExitOk || status == kExitStopped || status == kExitWriteFault);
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
  if (status == kExitOk) {
    FUZZ_CHECK(has_table && after == Image(rs));
  } else {
    FUZZ_CHECK(unchanged || (has_table && after == Image(rs)));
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
  int status = Run(host, words, *rs);
  CheckRun(host, status, *rs, had_table, parts[6]);
  if (status == kExitStopped) return 0;

  // The table this run left behind is one that the next run takes.
  const bool saved = testing::PathExists(host.Gt("ZEP.DAT"));
  const std::string table = saved ? testing::ReadFile(host.Gt("ZEP.DAT")) : "";
  auto next = testing::FreshState();
  int again = Run(host, words, *next);
  if (saved && table.size() >= kRecordSize) FUZZ_CHECK(again != kExitStopped);
  CheckRun(host, again, *next, saved, table);
  return 0;
}
