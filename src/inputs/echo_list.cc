#include "inputs/echo_list.h"

#include <cstring>

#include "inputs/packet_name.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

constexpr int kSeparators[] = {8, 37, 55, 63, 73};

// The next token of `*p` into `field`, cut at the field's width; `*p` moves
// past it. An exhausted line gives an empty field.
template <std::size_t N>
void NextField(const char** p, char (&field)[N]) {
  const std::string_view token = NextToken(p);
  SetTextN(field, token.data(), token.size());
}

void UnderscoresToSpaces(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '_') *text = ' ';
  }
}

bool IsTaken(const char* g) {
  return (g[0] == 'E' || g[0] == 'e') && g[1] != '\0' && g[2] != '\0' && g[3] == '/';
}

}  // namespace

void EchoListCheck(RunState& rs, Env& env) {
  rs.e5 = 0;
  rs.e6 = 0;
  PathText path;
  FormatText(path, "%sECHOLIST.BBS", rs.gtpath);
  env.Say("\r\nReading %s for Echo Information...", path);
  FileReader in;
  if (!in.Open(env, path) && in.Absent()) {
    SayHostFileError(rs, env, "\r\nERROR! Cannot find Echolist.bbs");
    return;
  }
  if (!in.IsOpen()) {
    SayHostFileError(rs, env, "\r\nERROR! Cannot read %s (%s).", path, in.Reason().c_str());
    return;
  }
  EchoListOverflow overflow;
  char g[kEchoListLine];
  while (in.GetLine(g, kEchoListLine)) {
    if (!IsTaken(g)) continue;
    EchoListBreakdown(g);
    EchoListCopy(rs, env, g, &overflow);
  }
  if (in.Failed()) {
    SayHostFileError(rs, env,
                     "\r\nERROR! Reading %s stopped (%s); the lines after it were not read.", path,
                     in.Reason().c_str());
  }
  SayHostZeroLines(rs, env, in, path, "WARNING");
  SayListFull(rs, env, overflow.retired,
              "\r\nERROR! More than %d RETIRED Echos: %d left out of the error report.",
              kEchoErrSize, overflow.retired.count);
  SayListFull(rs, env, overflow.renumbered,
              "\r\nERROR! More than %d RENUMBERED Echos: %d left out of the error report.",
              kEchoErrSize, overflow.renumbered.count);
}

void EchoListBreakdown(char* g) {
  const std::size_t len = std::strlen(g);
  for (std::size_t i = 1; i < len; ++i) {
    if (g[i] == ' ') g[i] = '_';
  }
  for (int col : kSeparators) {
    if (static_cast<std::size_t>(col) < len) g[col] = ' ';
  }
}

void EchoListCopy(RunState& rs, Env& env, const char* g, EchoListOverflow* overflow) {
  char a[10] = {};
  char b[30] = {};
  char c[18] = {};
  char d[8] = {};
  char e[10] = {};
  const char* p = g;
  NextField(&p, a);
  NextField(&p, b);
  NextField(&p, c);
  NextField(&p, d);
  NextField(&p, e);
  UnderscoresToSpaces(b);
  UnderscoresToSpaces(c);
  if (!IsTaken(a)) return;

  char key[8];
  FormEchoID(key, a[1], a[2], a[4], a[5], a[6]);
  int pos = 0;
  int found = 0;
  bSearch(rs.table, key, &pos, &found);
  if (found != 1) return;
  Data& rec = rs.table.EchoData[pos];
  SetText(rec.EchoName, b);
  SetText(rec.sysop, c);
  SetText(rec.NetNode, d);
  EchoListErrChecks(rs, env, key, e, &pos, overflow);
}

void EchoListErrChecks(RunState& rs, Env& env, const char* a, const char* e, const int* pos,
                       EchoListOverflow* overflow) {
  Data& rec = rs.table.EchoData[*pos];
  if (StartsWithNoCase(e, "RET")) {
    SetText(rec.EchoDay, "RET ");
    if (HasRoom(rs.e5, kEchoErrSize, overflow->retired, a)) {
      SetText(rs.RetEchoErrs[rs.e5], a);
      ++rs.e5;
    }
    env.Say("\r\nERROR! %s listed as a RETIRED Echo.", a);
  }
  if (e[0] == '-' && e[1] == '>') {
    SetText(rec.EchoDay, "REN ");
    // The status is zero beyond its end, so a short one gives a short ID.
    char renumbered[8];
    const std::size_t len = std::strlen(e);
    auto at = [&](std::size_t i) { return i < len ? e[i] : '\0'; };
    FormEchoID(renumbered, at(3), at(4), at(6), at(7), at(8));
    if (HasRoom(rs.e6, kEchoErrSize, overflow->renumbered, a)) {
      SetText(rs.ChgEchoErrs1[rs.e6], a);
      SetText(rs.ChgEchoErrs2[rs.e6], renumbered);
      ++rs.e6;
    }
    env.Say("\r\nERROR! %s listed as a RENUMBERED Echo, to %s.", a, renumbered);
  }
  if (StartsWithNoCase(e, "DWN")) {
    SetText(rec.EchoDay, "DOWN");
    env.Say("\r\n%s listed as a DOWN Echo.", a);
  }
}

}  // namespace zep
