#include "routing/routing_walk.h"

#include <cstring>

#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

// Reads the lines of an open file: comments skipped, include lines (only
// when `include` is given) to `include`, every other line to `reader`.
// False when a read failed; the walk of the file ends there.
bool ReadLines(RunState& rs, Env& env, FileReader& in, const char* path,
               const std::function<void(const char*)>& reader,
               const std::function<bool(char*)>* include) {
  bool whole = true;
  char line[kRoutingLineSize];
  while (in.GetLine(line, sizeof line)) {
    if (line[0] == '$' && include != nullptr) {
      if (!(*include)(line)) whole = false;
    } else if (line[0] != ';') {
      reader(line);
    }
  }
  if (in.Failed()) {
    SayHostFileError(rs, env, "\r\nERROR! Read error in %s (%s); the rest of the file is not read.",
                     path, in.Reason().c_str());
    whole = false;
  }
  // A zero byte hides the rest of its line from the line reader.
  if (SayHostZeroLines(rs, env, in, path, "ERROR")) whole = false;
  return whole;
}

}  // namespace

WalkResult RoutingFileWalk(RunState& rs, Env& env, const char* path,
                           const std::function<void(const char* line)>& reader) {
  FileReader fptr;
  if (!fptr.Open(env, path)) {
    SayHostFileError(rs, env, "\r\nERROR! Cannot read %s (%s).", path, fptr.Reason().c_str());
    return WalkResult::kUnopened;
  }
  // An include line of the main file: the file it names is read right here.
  std::function<bool(char*)> include = [&](char* getline) {
    Strip(1, getline);
    while (getline[0] == ' ') Strip(1, getline);
    char getit[kRoutingLineSize];
    LineToken(getline, 1, getit);
    if (getit[0] == '\0') return true;
    PathText tempfile;
    FormatText(tempfile, "%s%s", rs.gtpath, getit);
    // The name as it stands first, then in the host directory; only "no
    // such file" is a reason to look for the other.
    FileReader fptr2;
    const char* name = getit;
    if (!fptr2.Open(env, name) && fptr2.Absent()) {
      name = tempfile;
      if (!fptr2.Open(env, name) && fptr2.Absent()) {
        // A typo here would drop every echo of that file: the routing
        // instructions are then not read whole.
        SayHostFileError(rs, env, "\r\nERROR! Include file %s not found, nor %s.", getit, tempfile);
        return false;
      }
    }
    if (!fptr2.IsOpen()) {
      SayHostFileError(rs, env, "\r\nERROR! Cannot read %s (%s).", name, fptr2.Reason().c_str());
      return false;
    }
    return ReadLines(rs, env, fptr2, name, reader, nullptr);
  };
  return ReadLines(rs, env, fptr, path, reader, &include) ? WalkResult::kWhole
                                                          : WalkResult::kPartial;
}

void LineToken(const char* line, int n, char (&token)[kRoutingLineSize]) {
  const std::string_view t = Token(line, n);
  SetTextN(token, t.data(), t.size());
}

void TokenPick(const char* token, const char* pattern, string8& out) {
  const std::size_t len = std::strlen(token);
  std::size_t n = 0;
  for (const char* p = pattern; *p != '\0' && n < sizeof out - 1; ++p) {
    if (*p >= '1' && *p <= '9') {
      std::size_t index = static_cast<std::size_t>(*p - '1');
      if (index >= len) break;
      out[n++] = token[index];
    } else {
      out[n++] = *p;
    }
  }
  out[n] = '\0';
}

void TokenEchoID(const char* token, string8& id) { TokenPick(token, "E23/567", id); }

bool IsEchoToken(const char* token) {
  return (token[0] == 'E' || token[0] == 'e') && std::strlen(token) >= 4 && token[3] == '/';
}

bool InSection(const char* token1, const char* token2, const char* word1, const char* word2,
               int16_t& EndCheck) {
  if (KeyCompare(token1, word1) == 0 && KeyCompare(token2, word2) == 0) EndCheck = 0;
  if (KeyCompare(token1, "END") == 0) EndCheck = 1;
  return EndCheck == 0;
}

}  // namespace zep
