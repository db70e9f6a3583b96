// Directory search with a DOS wildcard pattern, first match and next match.
#pragma once

#include <dirent.h>

#include <string>

#include "platform/env.h"

namespace zep {

// True when `name` (a DOS 8.3 name in upper case) matches the DOS wildcard
// `pattern` ("F*.*", "*.BBS", "A?C.TXT"): the name part and the extension
// are matched apart, `*` takes the rest of its part and `?` one character or
// none. A name without an extension has an empty one, so "F*.*" matches "F1".
bool DosWildcardMatch(const char* pattern, const char* name);

// True when `name` is a valid DOS 8.3 file name: one to eight characters,
// optionally a dot and one to three more, of letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDos83Name(const char* name);

// One search: First() with a pattern such as "C:\MAILIN\F*.*", then Next()
// until it returns false. Only ordinary files are returned (no directories,
// no hidden files, which on Linux are those whose names begin with a dot),
// only those whose names are valid 8.3 names, each as DOS shows it: in upper
// case. Files come in the order the file system gives them.
class DirSearch {
 public:
  DirSearch() = default;
  ~DirSearch();
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // The first match, in `name` (at most 12 characters and the zero).
  // False, with Failed() false, when nothing matches or the directory does
  // not exist (IsAbsence of files.h, or a drive that is not mapped).
  bool First(Env& env, const char* pattern, char (&name)[13]);
  // False at the end of the listing, and when the directory could not be
  // opened or listed to its end: Failed() is then true and Reason() says why.
  bool Next(char (&name)[13]);

  bool Failed() const { return !reason_.empty(); }
  const std::string& Reason() const { return reason_; }

 private:
  // Ends the search, failed with the error `err` of `what` when err != 0.
  void End(const char* what, int err);

  DIR* dir_ = nullptr;
  int read_fault_ = 0;  // Env::FileFault for the listing
  std::string reason_;
  std::string path_;
  std::string pattern_;
};

}  // namespace zep
