// The GT.CNF lookups on any bytes as GT.CNF, checked against a model of the
// rule: the file as DOS text (a Ctrl-Z as if it were not there, CR LF is LF)
// cut into lines
// and every line into pieces of at most 79 characters; the first piece that
// begins with the key, letter case ignored, gives its first word without the
// key, in upper case. SetFiles then names the two reports by it, and "/B:"
// the renamed report by "DD=".
#include <cstring>
#include <optional>

#include "driver/host_config.h"
#include "fuzz_host.h"
#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep::fuzz {
namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The value of `key` by the rule above, or nothing when no piece has it.
std::optional<std::string> Lookup(std::string_view file, const char* key) {
  std::string seen(file);
  std::erase(seen, '\x1a');
  std::string text;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] == '\r' && i + 1 < seen.size() && seen[i + 1] == '\n') continue;
    text += seen[i];
  }
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    for (std::size_t p = at; p < end; p += 79) {
      std::string piece = text.substr(p, std::min<std::size_t>(79, end - p));
      piece = piece.c_str();  // the buffer reads as a text up to its first zero
      if (piece.size() < 3) continue;
      bool match = true;
      for (int k = 0; k < 3; ++k) match = match && UpperAsciiChar(piece[k]) == key[k];
      if (!match) continue;
      std::size_t word = 0;
      while (word < piece.size() && !Blank(piece[word])) ++word;
      std::string value = piece.substr(3, word - 3);
      for (char& c : value) c = UpperAsciiChar(c);
      return value;
    }
    at = end;
  }
  return std::nullopt;
}

std::string Dir(const std::optional<std::string>& value) {
  if (!value || *value == "NONE") return "C:\\GT\\";
  return value->empty() || value->back() != '\\' ? *value + "\\" : *value;
}

}  // namespace
}  // namespace zep::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zep;
  using namespace zep::fuzz;
  FuzzHost& host = FuzzHost::Get();
  host.Clear();
  std::string_view file(reinterpret_cast<const char*>(data), size);
  testing::WriteFile(host.Gt("GT.CNF"), std::string(file));
  auto env = host.MakeEnv();
  auto rs = testing::FreshState();
  GetGTpath(*rs, *env);
  SetFiles(*rs, *env);
  FUZZ_CHECK(std::string(rs->ZEPfile) == Dir(Lookup(file, "BB=")) + "ZEP.BBS");
  FUZZ_CHECK(std::string(rs->ZEPErrFile) == Dir(Lookup(file, "LO=")) + "ZEPERR.LOG");

  char word[] = "/b:today.bbs";
  std::string before = rs->ZEPfile;
  CheckOptions2(*rs, *env, word);
  auto dd = Lookup(file, "DD=");
  std::string expect = dd && *dd != "NONE" ? Dir(dd) + "TODAY.BBS" : before;
  FUZZ_CHECK(std::string(rs->ZEPfile) == expect);
  CheckState(*rs);
  return 0;
}
