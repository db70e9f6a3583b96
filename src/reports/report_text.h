// Small pieces that both reports share: bounded reading of the run state's
// fixed texts and the console message of a report that could not be written.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/env.h"
#include "platform/file_writer.h"
#include "platform/fixed_text.h"
#include "state/run_state.h"

namespace zep {

// The length of a fixed text as printf's "%.*s" takes it, never reading
// past its field (a field without a terminator counts as full).
template <std::size_t N>
int FieldLength(const char (&field)[N]) {
  return static_cast<int>(TextLength(field));
}

// A counter clamped to the entries its list can hold.
inline int ListCount(int count, int capacity) { return std::clamp(count, 0, capacity); }

// Finishes a report: commits it, or says on the console why it could not be
// written. Returns false on a failure (the caller sets WriteFault).
bool FinishReport(Env& env, FileWriter& out, const char* path);

// A report whose file could not be started: a name that may not be written
// (no ordinary file there, or a link that is not followed) is a host file
// error, the report left unwritten; anything else is a write fault.
void ReportNotCreated(RunState& rs, Env& env, const FileWriter& out, const char* path);

}  // namespace zep
