// What the writer's two system halves (posix_writer.cc, windows_writer.cc)
// share with file_writer.cc: the temporary names, the rule of the leftover
// sweep, and the texts of a refusal, which the readers of files.cc give
// too. Known only inside platform/.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "platform/env.h"

namespace zep::writer {

// The temporary files of FileWriter: ".zep-new-" and six letters or digits.
bool IsTempName(const char* name);

// A temporary name that is likely free.
std::string TempName();

// Whether the entry `name` of a directory, an ordinary file or not, last
// changed at `modified`, is the new file of a run that did not finish
// (killed while writing): one of the writer's own names, an ordinary file,
// untouched for more than an hour at `now` (longer than any run lasts).
bool IsLeftover(const char* name, bool ordinary, std::time_t modified, std::time_t now);

// The console message for a leftover removed from `path`.
void SayLeftoverRemoved(Env& env, const std::string& path);

// The buffer that the writer fills before it writes.
inline constexpr std::size_t kWriteBuffer = 1 << 16;

inline constexpr char kDriveNotMapped[] = "drive not mapped";
inline constexpr char kNotOrdinary[] = "not an ordinary file";
inline constexpr char kLinkNotFollowed[] = "a symbolic link, which is not followed here";
inline constexpr char kLinkToNothing[] =
    "a symbolic link to nothing; no file is made through a link";

}  // namespace zep::writer
