// Routing duplicates and the echo table update: the echo table follows the
// routing file.
#pragma once

#include "platform/env.h"
#include "routing/rout_inst.h"
#include "state/run_state.h"

namespace zep {

// Sets e1 to 0 and reports every pair of entries i < j of the routing list
// that name one echo (ignoring case), in the order (0,1), (0,2) ... (1,2) ...:
// a console line and a RoutDat record (echo ID and source of entry i,
// source of entry j). A pair past the capacity of RoutDat is not stored; the
// console names the first such echo once.
void RoutInstDupCheck(RunState& rs, Env& env, const RoutList& list);

// Gives every entry of the routing list, in order, its record: a record
// that exists takes the entry's source and RoutCheck 1 (nothing else
// changes); an echo without one gets a new record with the placeholder
// texts at index s1, s1 rises and the table is sorted at once. When the
// table is full, the echo is not added and the console names the first such
// echo once.
void RoutInstEchoUpdate(RunState& rs, Env& env, const RoutList& list);

// Clears ConMessDist, ConRec and RecDup of every echo record. For a new
// table (initfile not 0) it also fills the last-run stamp in record 0 and gives
// every echo record the placeholder texts of a new table.
void SetFalse(RunState& rs, Env& env);

// Drops every echo record whose RoutCheck is 0 (no routing instruction of
// this run named it); the table stays sorted and s1 falls by one for each.
// With KeepEchos set (the routing instructions were not read whole) it
// drops nothing and says so.
void DeleteOldEchos(RunState& rs, Env& env);

}  // namespace zep
