// The routing instructions section of the routing file.
#pragma once

#include <cstdint>

#include "platform/env.h"
#include "routing/routing_walk.h"
#include "state/run_state.h"

namespace zep {

constexpr int kRoutListSize = 300;

// The routing list: one entry for every echo that a routing instruction
// names, in the order of the file (the echos of a range in ascending order).
// Entry i of the three arrays belongs to one line.
struct RoutList {
  string8 RoutInst[kRoutListSize] = {};  // echo IDs
  string8 Source[kRoutListSize] = {};    // "SPONSOR" or a net/node text
  int16_t Sponsor[kRoutListSize] = {};   // 1: this system sponsors the echo
  int16_t count = 0;
  // The entries that did not fit in the list.
  ListOverflow LeftOut;
  // True once a ROUTING INSTRUCTIONS header has been read.
  bool SectionSeen = false;
};

// The phase: reads the routing instructions section of RoutInstFile (with
// its include files) into a routing list, then runs RoutInstDupCheck and
// RoutInstEchoUpdate on it. When the file cannot be read whole, names more
// echos than the list holds, or has no routing instructions section at all
// (an empty file, or one that is no routing file), KeepEchos is set (and
// the console says why), so that DeleteOldEchos drops nothing in this run;
// when the file cannot be opened at all the duplicate check and the update
// do not run.
void RoutInstCheck(RunState& rs, Env& env);

// Reads the routing instructions section of RoutInstFile, with its include
// files, into `list` (which starts empty): the routing file walk with
// RoutInstBreakdown as its line reader.
WalkResult RoutInstRead(RunState& rs, Env& env, RoutList& list);

// Takes one line of the routing file apart. A line with the tokens ROUTING
// INSTRUCTIONS opens the section (EndCheck 0), a line whose first token is
// END closes it (EndCheck 1), both ignoring case. Inside the section a line
// whose token 2 is an echo token yields its entries: a single echo, or every
// echo of a range "Exx/lll-uuu" from lll to uuu (none when lll > uuu; echo
// numbers below 0 yield nothing, as they cannot be written in three
// digits). Token 3 beginning with "$" gives the source "SPONSOR" and the
// sponsor flag 1; otherwise the source is characters 1 to 3, "/" and 5 to 7
// of token 4 (ending at the token's end) and the flag is 0. An entry that
// does not fit in the list is left out; the first such echo ID is kept in
// list.LeftOut.first.
void RoutInstBreakdown(const char* getline, int16_t& EndCheck, RoutList& list);

}  // namespace zep
