// The calls on files and directories that differ from one operating system
// to the next, and nothing more: each has one body in posix_files.cc and one
// in windows_files.cc (CMake compiles the system's own). Every rule about
// what those calls find (the DOS path walk, the line cutter, the leftover
// sweep) lives in the shared files that call them. Known only inside
// platform/.
//
// Errors are errno values on every system (ENOENT and ENOTDIR for "no such
// file"), so IsAbsence and the messages read the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace zep::os {

// What is under a name.
enum class Kind {
  kFile,       // an ordinary file
  kDirectory,  // a directory
  kLink,       // a symbolic link (only when not followed)
  kOther,      // a device, a pipe, a socket
};

struct Look {
  Kind kind = Kind::kOther;
  bool read_only = false;  // no one may write it
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// Looks at `path`, following a link at its last name when `follow`: 0, or
// the error.
int LookAt(const std::string& path, bool follow, Look* look);

// True when `dir` holds an entry of exactly the name `name`, letter case
// and all (a file system that matches names without regard to case finds
// other spellings too, which this does not count).
bool HasExactName(const std::string& dir, const std::string& name);

// The length of the root that begins `path`: 1 for "/" here; 3 for
// "C:\" and 1 for a rooted path without a drive on Windows. 0 for a path
// that counts from the current directory.
std::size_t RootLength(const std::string& path);

// The separators of the system's paths, and the one that joins a DOS
// path's names onto them.
bool IsPathSeparator(char c);
char PathSeparator();

// The directory of a path the file system knows (what comes before its last
// separator, and at least its root; "." for a bare name), and the path of
// `name` in `dir`. Shared (files.cc).
std::string DirectoryOf(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);

// The root directory that the DOS drive `drive` (an upper-case letter)
// stands for when no ZEP_DRIVE_X variable names one: the system's drive of
// that letter, or false where the system has no drives.
bool OwnDriveRoot(char drive, std::string* root);

// `path` as the file system knows it, links and "." and ".." resolved and
// in a form two such paths compare by; "" when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// 0 when a file may be made in the directory `dir`, else the error.
int DirectoryWritable(const std::string& dir);

// A directory's names, one at a time. Open: 0 or the error.
class Listing {
 public:
  Listing() = default;
  ~Listing();
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  int Open(const std::string& dir);
  // The next name (never "." or "..") and whether the system hides it;
  // false at the end, with *err the error that ended it or 0.
  bool Next(std::string* name, bool* hidden, int* err);
  // Whether the name Next gave last is an ordinary file (through a link,
  // where the system has them). It looks at the file only where the
  // listing cannot tell, so a caller asks it only of the names it wants.
  bool Ordinary();
  void Close();

 private:
  void* handle_ = nullptr;
  // What the listing said of the name Next gave last: its type (POSIX) or
  // its attributes (Windows), and the name.
  unsigned long entry_type_ = 0;
  std::string entry_;
  // Where the system gives the first name as the listing opens (Windows):
  // that name, waiting for the first Next.
  bool first_pending_ = false;
  std::string first_;
  unsigned long first_attributes_ = 0;
};

// Opens the ordinary file `path` for reading, without waiting on anything
// that is not one, and through a symbolic link at the name only when
// `follow` (else ELOOP): its descriptor and size, or -1 with *err the
// error, or 0 when something else is there ("not an ordinary file").
int OpenToRead(const std::string& path, bool follow, std::uint64_t* size, int* err);

// Reads up to `n` bytes at file offset `at` of an open file: the number
// read (fewer only at its end), or -1 with *err.
long ReadAt(int fd, char* dst, std::size_t n, std::uint64_t at, int* err);

// Writes all `left` bytes at the end of what was written: false with *err.
bool WriteAll(int fd, const char* p, std::size_t left, int* err);

void CloseFile(int fd);

// Six random bytes for a temporary name; false where the system gives none.
bool RandomBytes(unsigned char* bytes, std::size_t n);

// The lock of the run, on an open file: 0 when taken, EWOULDBLOCK while
// another process holds it, or another error.
int TryLockFile(int fd);

}  // namespace zep::os
