// The echo table between runs: ZEP.DAT in the host directory, a plain
// sequence of 91-byte records (record 0 the last-run stamp).
#pragma once

#include <cstdint>

#include "echotable/echo_table.h"
#include "platform/env.h"

namespace zep {

enum class LoadResult {
  kLoaded,      // s1 records loaded, RoutCheck cleared in the echo records
  kAbsent,      // there is no such file: a first run
  kNoRecord,    // the file holds no whole record (it may be empty): damaged
  kTooLarge,    // more than the table holds: the run must not go on
  kUnreadable,  // it exists but cannot be read: the run must not go on
  kNotATable,   // record 0 is no last-run stamp: the run must not go on
};

// Loads `gtpath` + "ZEP.DAT" into the table from record 0 on and sets s1 to
// the number of whole records read (a trailing part record is not counted);
// RoutCheck becomes 0 in records 1 to s1 - 1. A text field that has no
// terminator inside its width gets one in its last byte, so that nothing
// reads past a field. Echo records out of order of EchoID are sorted (and
// the console says so), so that every lookup finds them. A file whose
// record 0 is no last-run stamp (its date neither empty nor beginning with a
// digit) is no table that ZEP wrote, and is left alone. Only "no such file"
// is kAbsent, and then nothing is said; any other error of the file is
// kUnreadable, and so is a symbolic link at its name, which is never
// followed. Says on the console what is wrong with a file that cannot be
// used, but for kNoRecord, which the caller says (with `*size`, the file's
// size, when given); s1 is then 0.
LoadResult GetData(EchoTable& table, Env& env, const char* gtpath, std::uint64_t* size = nullptr);

// Writes records 0 to s1 - 1 to `gtpath` + "ZEP.DAT". The new table is
// written beside the old one, flushed to disk and renamed over it, so the
// file is always either the old table or the new one. False on a failure,
// which the console names; the old file is then left as it was. With
// `keep_old` (the run loaded its table from ZEP.DAT and moved its stamp:
// a new night), that file is kept as
// `gtpath` + "ZEP.BAK" just before the new one takes its name, so ZEP.BAK is
// always a whole earlier table or absent; without it ZEP.BAK is left as it
// is. A backup that cannot be made is a warning on the console: the new
// table is saved all the same.
bool SaveData(const EchoTable& table, Env& env, const char* gtpath, bool keep_old);

}  // namespace zep
