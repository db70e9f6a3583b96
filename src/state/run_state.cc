#include "state/run_state.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/fixed_text.h"
#include "platform/format.h"

namespace zep {

namespace {

// The entry a console text makes: without its leading CR LF, every other
// CR or LF a blank, cut at the entry's width.
void MakeEntry(const std::string& text, HostErrText& entry) {
  std::size_t from = text.compare(0, 2, "\r\n") == 0 ? 2 : 0;
  std::size_t n = 0;
  for (std::size_t i = from; i < text.size() && n < sizeof entry - 1; ++i) {
    const char c = text[i];
    entry[n++] = (c == '\r' || c == '\n') ? ' ' : c;
  }
  entry[n] = '\0';
}

// True once for a list that left something out: the time to say so.
bool FirstSaying(ListOverflow& out) {
  if (out.count == 0 || out.said) return false;
  out.said = true;
  return true;
}

void RecordHostFileError(RunState& rs, Env& env, const std::string& text) {
  HostErrText entry;
  MakeEntry(text, entry);
  const int held = rs.HostFileErrCount < kHostFileErrSize ? rs.HostFileErrCount : kHostFileErrSize;
  for (int i = 0; i < held; ++i) {
    if (std::strcmp(rs.HostFileErrs[i], entry) == 0) return;
  }
  if (HasRoom(rs.HostFileErrCount, kHostFileErrSize, rs.HostFileErrsLeftOut, "")) {
    CopyText(rs.HostFileErrs[rs.HostFileErrCount], entry);
    ++rs.HostFileErrCount;
    return;
  }
  // This list's own message cannot go through SayHostFileError: it takes
  // the one entry kept beyond the list's size.
  if (!FirstSaying(rs.HostFileErrsLeftOut)) return;
  const std::string full =
      Format("\r\nERROR! More than %d host file errors: the later ones are only on the console.",
             kHostFileErrSize);
  env.WriteConsole(full);
  MakeEntry(full, rs.HostFileErrs[rs.HostFileErrCount]);
  ++rs.HostFileErrCount;
}

}  // namespace

void SayHostFileError(RunState& rs, Env& env, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = VFormat(fmt, ap);
  va_end(ap);
  env.WriteConsole(text);
  RecordHostFileError(rs, env, text);
}

void LeaveOut(ListOverflow& out, const char* name) {
  if (out.count == 0) SetText(out.first, name);
  ++out.count;
}

bool HasRoom(int held, int size, ListOverflow& out, const char* name) {
  if (held < size) return true;
  LeaveOut(out, name);
  return false;
}

void SayListFull(RunState& rs, Env& env, ListOverflow& out, const char* fmt, ...) {
  if (!FirstSaying(out)) return;
  va_list ap;
  va_start(ap, fmt);
  const std::string text = VFormat(fmt, ap);
  va_end(ap);
  env.WriteConsole(text);
  RecordHostFileError(rs, env, text);
}

bool SayHostZeroLines(RunState& rs, Env& env, int zero_lines, const char* path, const char* level) {
  const std::string text = ZeroLinesMessage(zero_lines, path, level);
  if (text.empty()) return false;
  SayHostFileError(rs, env, "%s", text.c_str());
  return true;
}

bool SayHostZeroLines(RunState& rs, Env& env, const FileReader& in, const char* path,
                      const char* level) {
  return SayHostZeroLines(rs, env, in.ZeroLines(), path, level);
}

}  // namespace zep
