#include "routing/mess_dist.h"

#include <memory>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep {

void MessDistBreakdown(const char* getline, int16_t& EndCheck, MessDistList& list) {
  char token1[kRoutingLineSize];
  char token2[kRoutingLineSize];
  LineToken(getline, 1, token1);
  LineToken(getline, 2, token2);
  if (!InSection(token1, token2, "MESSAGE", "DISTRIBUTION", EndCheck)) return;
  if (!IsEchoToken(token1)) return;
  string8 id;
  TokenEchoID(token1, id);
  if (!HasRoom(list.count, kMessDistSize, list.LeftOut, id)) return;
  SetText(list.MessDist[list.count], id);
  ++list.count;
}

void MessDistCheck(RunState& rs, Env& env) {
  int16_t EndCheck = 1;
  auto list = std::make_unique<MessDistList>();
  env.Say("\r\nChecking Message Distribution Section in %s...", rs.MessDistFile);
  WalkResult walk = RoutingFileWalk(rs, env, rs.MessDistFile, [&](const char* line) {
    MessDistBreakdown(line, EndCheck, *list);
  });
  if (walk == WalkResult::kUnopened) return;
  SayListFull(rs, env, list->LeftOut,
              "\r\nERROR! The message distribution names more than %d echos: %s and the echos "
              "after it are left out.",
              kMessDistSize, list->LeftOut.first);
  MessDistDupCheck(rs, env, *list);
  MessDistRoutCompare(rs, env, *list);
}

void MessDistDupCheck(RunState& rs, Env& env, const MessDistList& list) {
  env.Say("\r\nChecking for Message Distribution Duplication...");
  rs.e2 = 0;
  ListOverflow left_out;
  for (int i = 0; i < list.count; ++i) {
    for (int j = i + 1; j < list.count; ++j) {
      if (KeyCompare(list.MessDist[i], list.MessDist[j]) != 0) continue;
      env.Say("\r\nDuplicate found. %s", list.MessDist[i]);
      if (!HasRoom(rs.e2, kMessListSize, left_out, list.MessDist[i])) {
        SayListFull(rs, env, left_out,
                    "\r\nERROR! More than %d message distribution duplicates: %s and the "
                    "duplicates after it are not listed.",
                    kMessListSize, left_out.first);
        continue;
      }
      SetText(rs.MessDup[rs.e2], list.MessDist[i]);
      ++rs.e2;
    }
  }
}

void MessDistRoutCompare(RunState& rs, Env& env, const MessDistList& list) {
  env.Say("\r\nComparing Message Distribution to Routing Instructions...");
  rs.e3 = 0;
  ListOverflow left_out;
  for (int i = 0; i < list.count; ++i) {
    int pos = 0;
    int found = 0;
    bSearch(rs.table, list.MessDist[i], &pos, &found);
    if (found == 1) {
      rs.table.EchoData[pos].ConMessDist = 1;
      continue;
    }
    env.Say("\r\nERROR! %s not in Routing Instructions of Routing.bbs", list.MessDist[i]);
    if (!HasRoom(rs.e3, kMessListSize, left_out, list.MessDist[i])) {
      SayListFull(rs, env, left_out,
                  "\r\nERROR! More than %d echos not in the routing instructions: %s and the "
                  "echos after it are not listed.",
                  kMessListSize, left_out.first);
      continue;
    }
    SetText(rs.MessProb[rs.e3], list.MessDist[i]);
    ++rs.e3;
  }
}

}  // namespace zep
