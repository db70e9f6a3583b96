// Keeping the echo table in order of echo ID, and finding an echo in it.
#pragma once

#include "driver/run_state.h"

namespace zep {

// The one comparison of echo IDs, keywords, dates and times: the letters a
// to z count as A to Z, bytes compare as unsigned values, and a text that
// ends first is the smaller. Negative, zero or positive.
int KeyCompare(const char* a, const char* b);

// Puts records 1 to s1 - 1 in ascending order of EchoID by the
// diminishing-gap exchange sort: gaps s1/2, s1/4, ... 1, the passes at each
// gap repeated until one exchanges nothing. Not stable. Record 0 and the
// records from s1 on are never touched.
void sSort(RunState& rs);

// Binary search of records 0 to s1 - 1 for `key`. Stores the position
// probed through `avg` at every probe (the midpoint taken downwards) and
// sets `found` to 1 on a hit, else 0. With s1 of 0 or less nothing is
// probed and *avg keeps its value. Record 0 acts as a sentinel below every
// echo ID.
void bSearch(const RunState& rs, const char* key, int* avg, int* found);

}  // namespace zep
