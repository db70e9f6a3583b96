#include "fuzz_host.h"

#include <cstring>
#include <filesystem>

#include "echotable/echo_table.h"
#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep::fuzz {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0' ||
         c == '\x1a';
}

}  // namespace

FuzzHost& FuzzHost::Get() {
  static FuzzHost host;  // removed by its destructor when the process exits
  return host;
}

FuzzHost::FuzzHost() { Clear(); }

void FuzzHost::Clear() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  testing::MakeDirs(dir_ / "GT");
  testing::MakeDirs(dir_ / "MAILIN");
}

std::unique_ptr<testing::TestEnv> FuzzHost::MakeEnv() const {
  auto env = std::make_unique<testing::TestEnv>(dir_.path());
  env->Set("GTPATH", "C:\\GT");
  env->Set("ZEP_DRIVE_C", dir_.path());
  return env;
}

std::vector<std::string> SplitParts(const uint8_t* data, std::size_t size, std::size_t max) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  constexpr std::string_view kSep = "\n##\n";
  std::size_t start = 0;
  if (in.substr(0, 3) == "##\n") start = 3;
  while (parts.size() + 1 < max) {
    std::size_t at = in.find(kSep, start);
    if (at == std::string_view::npos) break;
    parts.emplace_back(in.substr(start, at - start + 1));  // keeps the line end
    start = at + kSep.size();
  }
  parts.emplace_back(in.substr(start));
  while (parts.size() < max) parts.emplace_back();
  return parts;
}

std::string Confine(std::string_view text) {
  std::string out(text);
  // A text reader passes over a Ctrl-Z as if it were not there: ".", Ctrl-Z
  // bytes, "." reads as "..".
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i] != '.') continue;
    std::size_t before = i;
    while (before > 0 && out[before - 1] == '\x1a') --before;
    if (before > 0 && out[before - 1] == '.') out[i] = '_';
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '/' && out[i] != '\\') continue;
    char before = i == 0 ? ' ' : out[i - 1];
    if (IsBlank(before) || before == '$' || before == '=') out[i] = '_';
  }
  return out;
}

std::string ConfineConfig(std::string_view text) {
  std::string out = Confine(text);
  std::string fixed;
  fixed.reserve(out.size() + 16);
  for (std::size_t i = 0; i < out.size(); ++i) {
    fixed += out[i];
    if (out[i] != '=' || i < 2) continue;
    char a = UpperAsciiChar(out[i - 2]);
    char b = UpperAsciiChar(out[i - 1]);
    bool key = (a == 'B' && b == 'B') || (a == 'L' && b == 'O') || (a == 'D' && b == 'D');
    if (key && (i + 1 == out.size() || IsBlank(out[i + 1]))) fixed += '_';
  }
  return fixed;
}

void CheckState(const RunState& rs) {
  FUZZ_CHECK(rs.table.s1 >= 0 && rs.table.s1 <= kMaxRecords);
  FUZZ_CHECK(rs.e1 >= 0 && rs.e1 <= kRoutDatSize);
  FUZZ_CHECK(rs.e2 >= 0 && rs.e2 <= kMessListSize);
  FUZZ_CHECK(rs.e3 >= 0 && rs.e3 <= kMessListSize);
  FUZZ_CHECK(rs.e4 >= 0 && rs.e4 <= kMaxRecords);
  FUZZ_CHECK(rs.e5 >= 0 && rs.e5 <= kEchoErrSize);
  FUZZ_CHECK(rs.e6 >= 0 && rs.e6 <= kEchoErrSize);
  FUZZ_CHECK(rs.e7 >= 0 && rs.e7 <= kFfileSize);
  FUZZ_CHECK(rs.HostFileErrCount >= 0 && rs.HostFileErrCount <= kHostFileErrSize + 1);
  for (int i = 0; i < rs.table.s1; ++i) {
    const Data& d = rs.table.EchoData[i];
    FUZZ_CHECK(HasEnd(d.EchoID) && HasEnd(d.EchoDay) && HasEnd(d.EchoName));
    FUZZ_CHECK(HasEnd(d.Source) && HasEnd(d.sysop) && HasEnd(d.NetNode));
  }
  for (int i = 0; i < rs.e1; ++i) {
    FUZZ_CHECK(HasEnd(rs.RoutDat[i].EchoID) && HasEnd(rs.RoutDat[i].Source1) &&
               HasEnd(rs.RoutDat[i].Source2));
  }
  for (int i = 0; i < rs.e2; ++i) FUZZ_CHECK(HasEnd(rs.MessDup[i]));
  for (int i = 0; i < rs.e3; ++i) FUZZ_CHECK(HasEnd(rs.MessProb[i]));
  for (int i = 0; i < rs.e5; ++i) FUZZ_CHECK(HasEnd(rs.RetEchoErrs[i]));
  for (int i = 0; i < rs.e6; ++i)
    FUZZ_CHECK(HasEnd(rs.ChgEchoErrs1[i]) && HasEnd(rs.ChgEchoErrs2[i]));
  for (int i = 0; i < rs.e7; ++i) FUZZ_CHECK(HasEnd(rs.Ffileprob[i]));
  for (int i = 0; i < rs.HostFileErrCount; ++i) {
    FUZZ_CHECK(HasEnd(rs.HostFileErrs[i]));
    FUZZ_CHECK(std::strpbrk(rs.HostFileErrs[i], "\r\n") == nullptr);  // one line each
  }
  FUZZ_CHECK(HasEnd(rs.gtpath) && HasEnd(rs.RoutFile));
  FUZZ_CHECK(HasEnd(rs.RoutInstFile) && HasEnd(rs.MessDistFile) && HasEnd(rs.ZEPfile) &&
             HasEnd(rs.ZEPErrFile));
}

void CheckSorted(const RunState& rs) {
  for (int i = 1; i + 1 < rs.table.s1; ++i) {
    FUZZ_CHECK(KeyCompare(rs.table.EchoData[i].EchoID, rs.table.EchoData[i + 1].EchoID) <= 0);
  }
}

bool InTable(const RunState& rs, const char* id) {
  int pos = 0, found = 0;
  bSearch(rs.table, id, &pos, &found);
  return found == 1;
}

}  // namespace zep::fuzz
