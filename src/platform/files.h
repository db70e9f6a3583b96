// Files as DOS sees them, in three rooms: the look at a path and its opening
// (here, which the other two stand on), the text reader with the DOS line
// cutter (text_reader.h), and the writer that replaces a file only once the
// new one is whole (file_writer.h).
//
// Paths are DOS or system paths, mapped through Env::MapPath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"

namespace zep {

// Paths are held wide enough for any path the platform can give (the
// Linux PATH_MAX), so a long host directory works; a longer text is cut.
constexpr std::size_t kPathWidth = 4096;
using PathText = char[kPathWidth];

// True for the errors of a path that mean nothing is there: ENOENT, and
// ENOTDIR (a file where a directory of the path should be). Any other error
// (EIO, EACCES on a directory on the way, ELOOP) leaves unknown what is
// there: it is an error of that file, never a reason to start afresh.
bool IsAbsence(int err);

// What a look at a path found.
enum class Exists {
  kNo,       // nothing there (IsAbsence, or a drive that is not mapped)
  kYes,      // a file or a directory
  kUnknown,  // the look failed otherwise
};

// Whether something is under `path`, from stat; the file is not opened.
// With kUnknown, `reason` (when given) says why, as "cannot open: ...".
Exists FileExists(Env& env, const char* path, std::string* reason = nullptr);

// Whether a run could write the file `path`: its directory (that of the
// Linux path it maps to, in `linux_path`) exists, is a directory and may be
// written, and the name itself is no directory. Nothing is written or
// created. False with `reason` saying why otherwise.
bool CanWriteFile(Env& env, const char* path, std::string* linux_path, std::string* reason);

// Whether a reader or a writer follows a symbolic link at the name it opens.
enum class AtLink {
  // Followed. A writer follows it only to an ordinary file that exists: a
  // report linked into a bulletin directory stays a link, and the file it
  // ends at is replaced.
  kFollow,
  // Never followed: a link at the name is refused, "a symbolic link, which
  // is not followed here" (directories on the way are still followed).
  kRefuse,
};

// Opens an ordinary file for reading: its descriptor (and, when `size` is
// given, its size), or -1 when it does not exist, is no ordinary file or
// cannot be opened, with `reason` saying why and `absent` (when given)
// whether that is because nothing is there (IsAbsence, or a drive that is
// not mapped). Never waits: a named pipe, a device or a socket is "not an
// ordinary file", and is not opened at all (the open cannot block should
// the path change in between). `linux_path` (when given) gets the path
// that `path` maps to. With AtLink::kRefuse a symbolic link at the name is
// not opened, and `refused` (when given) says so.
int OpenOrdinaryFile(Env& env, const char* path, std::string* reason, std::uint64_t* size,
                     bool* absent = nullptr, std::string* linux_path = nullptr,
                     AtLink links = AtLink::kFollow, bool* refused = nullptr);

}  // namespace zep
