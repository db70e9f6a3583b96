// The POSIX calls on files, the primitives of os_files.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/os_files.h"

namespace zep {

// ---------------------------------------------------------------- the primitives

namespace os {

namespace {

Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kDirectory;
  if (S_ISLNK(mode)) return Kind::kLink;
  return Kind::kOther;
}

}  // namespace

int LookAt(const std::string& path, bool follow, Look* look) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return errno;
  look->kind = KindOf(st.st_mode);
  look->read_only = (st.st_mode & 0222) == 0;
  look->size = static_cast<std::uint64_t>(st.st_size);
  look->modified = st.st_mtime;
  return 0;
}

bool HasExactName(const std::string& dir, const std::string& name) {
  struct stat st;
  return lstat(JoinPath(dir, name).c_str(), &st) == 0;
}

std::size_t RootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

bool IsPathSeparator(char c) { return c == '/'; }

char PathSeparator() { return '/'; }

bool OwnDriveRoot(char drive, std::string* root) {
  (void)drive;
  (void)root;
  return false;
}

std::string ResolvedPath(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return {};
  return buf;
}

int DirectoryWritable(const std::string& dir) {
  return access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

Listing::~Listing() { Close(); }

int Listing::Open(const std::string& dir) {
  Close();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return errno;
  handle_ = d;
  return 0;
}

bool Listing::Next(std::string* name, bool* hidden, int* err) {
  *err = 0;
  DIR* d = static_cast<DIR*>(handle_);
  if (d == nullptr) return false;
  for (;;) {
    errno = 0;  // readdir sets it only on an error
    const struct dirent* e = readdir(d);
    if (e == nullptr) {
      *err = errno;
      return false;
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    *name = n;
    *hidden = n[0] == '.';
    entry_ = n;
    entry_type_ = e->d_type;
    return true;
  }
}

bool Listing::Ordinary() {
  if (entry_type_ == DT_REG) return true;
  if (entry_type_ != DT_UNKNOWN && entry_type_ != DT_LNK) return false;
  struct stat st;
  return handle_ != nullptr &&
         fstatat(dirfd(static_cast<DIR*>(handle_)), entry_.c_str(), &st, 0) == 0 &&
         S_ISREG(st.st_mode);
}

void Listing::Close() {
  if (handle_ != nullptr) closedir(static_cast<DIR*>(handle_));
  handle_ = nullptr;
}

int OpenToRead(const std::string& path, bool follow, std::uint64_t* size, int* err) {
  const int fd =
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *err = 0;
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *err = errno;
    close(fd);
    return -1;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

long ReadAt(int fd, char* dst, std::size_t n, std::uint64_t at, int* err) {
  for (;;) {
    const ssize_t got = pread(fd, dst, n, static_cast<off_t>(at));
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    *err = errno;
    return -1;
  }
}

bool WriteAll(int fd, const char* p, std::size_t left, int* err) {
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      *err = n == 0 ? ENOSPC : errno;
      return false;
    }
  }
  return true;
}

void CloseFile(int fd) { close(fd); }

bool RandomBytes(unsigned char* bytes, std::size_t n) {
  return getrandom(bytes, n, 0) == static_cast<ssize_t>(n);
}

int TryLockFile(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

}  // namespace os

}  // namespace zep
