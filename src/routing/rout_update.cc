#include "routing/rout_update.h"

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"

namespace zep {

void RoutInstDupCheck(RunState& rs, Env& env, const RoutList& list) {
  rs.e1 = 0;
  env.Say("\r\nChecking for Duplication of Routing Instructions...");
  ListOverflow left_out;
  for (int i = 0; i < list.count; ++i) {
    for (int j = i + 1; j < list.count; ++j) {
      if (KeyCompare(list.RoutInst[i], list.RoutInst[j]) != 0) continue;
      env.Say("\r\nDuplicate Found. %s has 2 sources: %s and %s", list.RoutInst[i], list.Source[i],
              list.Source[j]);
      if (!HasRoom(rs.e1, kRoutDatSize, left_out, list.RoutInst[i])) {
        SayListFull(rs, env, left_out,
                    "\r\nERROR! More than %d routing duplicates: %s and the duplicates after it "
                    "are not listed.",
                    kRoutDatSize, left_out.first);
        continue;
      }
      Data2& dup = rs.RoutDat[rs.e1];
      SetText(dup.EchoID, list.RoutInst[i]);
      SetText(dup.Source1, list.Source[i]);
      SetText(dup.Source2, list.Source[j]);
      ++rs.e1;
    }
  }
}

void RoutInstEchoUpdate(RunState& rs, Env& env, const RoutList& list) {
  env.Say("\r\nUpdating Echo Listing...");
  ListOverflow left_out;
  for (int i = 0; i < list.count; ++i) {
    int pos = 0;
    int found = 0;
    bSearch(rs.table, list.RoutInst[i], &pos, &found);
    if (found == 1) {
      Data& rec = rs.table.EchoData[pos];
      SetText(rec.Source, list.Source[i]);
      rec.RoutCheck = 1;
      continue;
    }
    Data rec{};
    SetText(rec.EchoID, list.RoutInst[i]);
    SetText(rec.EchoDay, "None");
    SetText(rec.EchoName, "NONE                        ");
    SetText(rec.Source, list.Source[i]);
    SetText(rec.sysop, "SYSOP            ");
    SetText(rec.NetNode, "None");
    rec.Sponsor = list.Sponsor[i];
    rec.RoutCheck = 1;
    if (!rs.table.Add(rec)) {
      LeaveOut(left_out, list.RoutInst[i]);
      SayListFull(rs, env, left_out,
                  "\r\nERROR! The echo table is full (%d echos): %s and the new echos after it "
                  "are not added.",
                  kMaxRecords - 1, left_out.first);
    }
  }
}

void SetFalse(RunState& rs, Env&) {
  if (rs.initfile != 0) rs.table.NewStamp();
  for (int i = 1; i < rs.table.InUse(); ++i) {
    Data& rec = rs.table.EchoData[i];
    rec.ConMessDist = 0;
    rec.ConRec = 0;
    rec.RecDup = 0;
    if (rs.initfile != 0) {
      rec.NoDays = 0;
      SetText(rec.EchoDay, "None");
      SetText(rec.EchoName, "NOT IN ECHOLIST.BBS         ");
      SetText(rec.sysop, "SYSOP            ");
      SetText(rec.NetNode, "None");
    }
  }
}

void DeleteOldEchos(RunState& rs, Env& env) {
  env.Say("\r\nDeleting echos no longer carried...");
  if (rs.KeepEchos != 0) {
    env.Say("\r\nThe routing instructions were not read whole: no echo is dropped in this run.");
    return;
  }
  int i = 1;
  while (i < rs.table.s1) {
    if (rs.table.EchoData[i].RoutCheck == 0) {
      rs.table.Drop(i);
    } else {
      ++i;
    }
  }
}

}  // namespace zep
