#include "routing/rout_inst.h"

#include <cstring>
#include <memory>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "routing/rout_update.h"

namespace zep {

namespace {

// The value of a text read as a decimal integer: an optional sign, then
// digits up to the first other character; 0 when it does not begin so.
int TextNumber(const char* text) {
  int sign = 1;
  if (*text == '+' || *text == '-') {
    if (*text == '-') sign = -1;
    ++text;
  }
  int n = 0;
  for (; *text >= '0' && *text <= '9' && n < 100000; ++text) n = n * 10 + (*text - '0');
  return sign * n;
}

void AddEntry(RoutList& list, const char* id, const char* source, int16_t sponsor) {
  if (!HasRoom(list.count, kRoutListSize, list.LeftOut, id)) return;
  SetText(list.RoutInst[list.count], id);
  SetText(list.Source[list.count], source);
  list.Sponsor[list.count] = sponsor;
  ++list.count;
}

}  // namespace

void RoutInstBreakdown(const char* getline, int16_t& EndCheck, RoutList& list) {
  char token1[kRoutingLineSize];
  char token2[kRoutingLineSize];
  LineToken(getline, 1, token1);
  LineToken(getline, 2, token2);
  if (!InSection(token1, token2, "ROUTING", "INSTRUCTIONS", EndCheck)) return;
  if (!IsEchoToken(token2)) return;

  // The lower text, characters 5 to 7, and the upper text, 9 to 11.
  const std::size_t len = std::strlen(token2);
  char ec1[4];
  char ec2[4];
  SetTextN(ec1, token2 + 4, 3);
  SetTextN(ec2, len > 8 ? token2 + 8 : "", 3);

  char token3[kRoutingLineSize];
  LineToken(getline, 3, token3);
  string8 source;
  int16_t sponsor;
  if (token3[0] == '$') {
    SetText(source, "SPONSOR");
    sponsor = 1;
  } else {
    char token4[kRoutingLineSize];
    LineToken(getline, 4, token4);
    TokenPick(token4, "123/567", source);
    sponsor = 0;
  }

  string8 id;
  if (len <= 7 || KeyCompare(ec1, ec2) == 0) {
    TokenEchoID(token2, id);
    AddEntry(list, id, source, sponsor);
    return;
  }
  int en1 = TextNumber(ec1);
  int en2 = TextNumber(ec2);
  if (en1 < 0) en1 = 0;
  for (int n = en1; n <= en2; ++n) {
    FormatText(id, "E%c%c/%03d", token2[1], token2[2], n);
    AddEntry(list, id, source, sponsor);
  }
}

WalkResult RoutInstRead(RunState& rs, Env& env, RoutList& list) {
  int16_t EndCheck = 1;
  return RoutingFileWalk(rs, env, rs.RoutInstFile, [&](const char* line) {
    RoutInstBreakdown(line, EndCheck, list);
    if (EndCheck == 0) list.SectionSeen = true;
  });
}

void RoutInstCheck(RunState& rs, Env& env) {
  auto list = std::make_unique<RoutList>();
  // A damaged table has been said as such, and begun afresh, already.
  if (rs.initfile == 1) env.Say("\r\nZEP.DAT not found.  Initializing file...");
  env.Say("\r\nChecking Routing Instructions in %s...", rs.RoutInstFile);
  WalkResult walk = RoutInstRead(rs, env, *list);
  if (walk != WalkResult::kWhole) rs.KeepEchos = 1;
  if (walk == WalkResult::kUnopened) return;
  // A file without the section names no echo because it is no routing file
  // (or has been emptied), not because the host carries none.
  if (!list->SectionSeen) {
    SayHostFileError(rs, env, "\r\nWARNING! %s has no ROUTING INSTRUCTIONS section.",
                     rs.RoutInstFile);
    rs.KeepEchos = 1;
  }
  if (list->LeftOut.count > 0) {
    SayListFull(rs, env, list->LeftOut,
                "\r\nERROR! The routing instructions name more than %d echos: %s and the echos "
                "after it are left out.",
                kRoutListSize, list->LeftOut.first);
    rs.KeepEchos = 1;
  }
  RoutInstDupCheck(rs, env, *list);
  RoutInstEchoUpdate(rs, env, *list);
}

}  // namespace zep
