// The message distribution section of the routing file.
#pragma once

#include <cstdint>

#include "platform/env.h"
#include "routing/routing_walk.h"
#include "state/run_state.h"

namespace zep {

constexpr int kMessDistSize = 300;

// The distribution list: the echo IDs of the section in the order of the
// file; an echo on several lines has an entry for each.
struct MessDistList {
  string8 MessDist[kMessDistSize] = {};
  int16_t count = 0;
  // The echo IDs that did not fit in the list.
  ListOverflow LeftOut;
};

// The phase: reads the message distribution section of MessDistFile (with
// its include files) into a distribution list, then runs MessDistDupCheck
// and MessDistRoutCompare on it. When the file cannot be opened, neither
// runs and no record is marked.
void MessDistCheck(RunState& rs, Env& env);

// Takes one line apart. The tokens MESSAGE DISTRIBUTION open the section
// (EndCheck 0), a first token END closes it (EndCheck 1), both ignoring
// case. Inside the section a line whose token 1 is an echo token yields one
// entry, its echo ID built from token 1 (no ranges here: E12/001-003 gives
// E12/001). An entry that does not fit is left out; the first such echo ID
// is kept in list.LeftOut.first.
void MessDistBreakdown(const char* getline, int16_t& EndCheck, MessDistList& list);

// Sets e2 to 0 and reports every pair of entries i < j that name one echo
// (ignoring case): a console line and entry i stored in MessDup. A pair
// past the capacity of MessDup is not stored; the console names the first
// such echo once.
void MessDistDupCheck(RunState& rs, Env& env, const MessDistList& list);

// Sets e3 to 0 and looks every entry up in the (sorted) echo table: a
// record that exists gets ConMessDist 1; an echo without one is reported
// and stored in MessProb, once for each of its entries. An echo past the
// capacity of MessProb is not stored; the console names the first once.
void MessDistRoutCompare(RunState& rs, Env& env, const MessDistList& list);

}  // namespace zep
