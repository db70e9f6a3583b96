// The Windows calls on files, the primitives of os_files.h: the run's lock
// is LockFileEx and a directory is listed with FindFirstFile. Descriptors
// are the C library's, over the system's handles, so the shared code holds
// an int on every system.
#define _CRT_RAND_S  // rand_s
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/ascii_text.h"
#include "platform/file_writer.h"
#include "platform/file_writer_parts.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/os_files.h"
#include "platform/windows_handles.h"

namespace zep {

namespace os {

namespace {

std::time_t TimeOf(const FILETIME& ft) {
  // FILETIME counts 100 ns from 1601; time_t seconds from 1970.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr std::uint64_t kFrom1601 = 116444736000000000ull;
  return ticks < kFrom1601 ? 0 : static_cast<std::time_t>((ticks - kFrom1601) / 10000000ull);
}

}  // namespace

int LookAt(const std::string& path, bool follow, Look* look) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle h(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                       nullptr));
  if (!h.ok()) return LastErrno();
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    look->kind = Kind::kOther;
    look->size = 0;
    look->modified = 0;
    look->read_only = false;
    return 0;
  }
  if (GetFileInformationByHandle(h.get(), &info) == 0) return LastErrno();
  const DWORD a = info.dwFileAttributes;
  if (!follow && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    look->kind = Kind::kLink;
  } else if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    look->kind = Kind::kDirectory;
  } else {
    look->kind = Kind::kFile;
  }
  look->read_only = (a & FILE_ATTRIBUTE_READONLY) != 0;
  look->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  look->modified = TimeOf(info.ftLastWriteTime);
  return 0;
}

bool HasExactName(const std::string& dir, const std::string& name) {
  if (name.find_first_of("*?") != std::string::npos) return false;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(JoinPath(dir, name).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return name == data.cFileName;
}

std::size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return 2;
  if (!path.empty() && IsPathSeparator(path[0])) return 1;
  if (path.size() >= 3 && DriveLetter(path.c_str()) != 0 && IsPathSeparator(path[2])) return 3;
  return 0;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// The names of a mapped path are joined with a slash, which every call
// here takes as it takes a backslash.
char PathSeparator() { return '/'; }

bool OwnDriveRoot(char drive, std::string* root) {
  *root = {drive, ':', PathSeparator()};
  return true;
}

std::string ResolvedPath(const std::string& path) {
  char buf[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return {};
  Look look;
  if (LookAt(buf, true, &look) != 0) return {};
  // One form to compare by: names are matched without regard to case.
  std::string resolved(buf, n);
  for (char& c : resolved) c = c == '\\' ? '/' : UpperAsciiChar(c);
  while (resolved.size() > 3 && resolved.back() == '/') resolved.pop_back();
  return resolved;
}

int DirectoryWritable(const std::string& dir) {
  // The read-only mark of a directory does not keep files from being made
  // in it; only trying would tell, and nothing is to be written here.
  Look look;
  return LookAt(dir, true, &look);
}

Listing::~Listing() { Close(); }

int Listing::Open(const std::string& dir) {
  Close();
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(JoinPath(dir, "*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    Look look;
    const bool looked = LookAt(dir, true, &look) == 0;
    // The root of an empty drive lists nothing at all, not even "." and "..".
    if (error == ERROR_FILE_NOT_FOUND && looked && look.kind == Kind::kDirectory) {
      handle_ = nullptr;
      first_pending_ = false;
      return 0;
    }
    // A file in the directory's place: no such directory.
    if (looked && look.kind != Kind::kDirectory) return ENOTDIR;
    return ErrnoOf(error);
  }
  handle_ = h;
  first_pending_ = true;
  first_ = data.cFileName;
  first_attributes_ = data.dwFileAttributes;
  return 0;
}

bool Listing::Next(std::string* name, bool* hidden, int* err) {
  *err = 0;
  if (handle_ == nullptr) return false;
  for (;;) {
    DWORD attributes = 0;
    if (first_pending_) {
      first_pending_ = false;
      *name = first_;
      attributes = first_attributes_;
    } else {
      WIN32_FIND_DATAA data;
      if (FindNextFileA(static_cast<HANDLE>(handle_), &data) == 0) {
        const DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) *err = ErrnoOf(error);
        return false;
      }
      *name = data.cFileName;
      attributes = data.dwFileAttributes;
    }
    if (*name == "." || *name == "..") continue;
    *hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    entry_type_ = attributes;
    return true;
  }
}

bool Listing::Ordinary() {
  return (entry_type_ & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void Listing::Close() {
  if (handle_ != nullptr) FindClose(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  first_pending_ = false;
}

int OpenToRead(const std::string& path, bool follow, std::uint64_t* size, int* err) {
  Handle h(CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                       nullptr));
  if (!h.ok()) {
    *err = LastErrno();
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h.get()) != FILE_TYPE_DISK || GetFileInformationByHandle(h.get(), &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *err = 0;
    return -1;
  }
  if (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *err = ELOOP;
    return -1;
  }
  *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const int fd = DescriptorOf(h.Release(), _O_RDONLY);
  if (fd < 0) *err = EMFILE;
  return fd;
}

long ReadAt(int fd, char* dst, std::size_t n, std::uint64_t at, int* err) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  DWORD got = 0;
  if (ReadFile(HandleOf(fd), dst, want, &got, &where) == 0) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    *err = ErrnoOf(error);
    return -1;
  }
  return static_cast<long>(got);
}

bool WriteAll(int fd, const char* p, std::size_t left, int* err) {
  HANDLE h = HandleOf(fd);
  while (left > 0) {
    const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD wrote = 0;
    if (WriteFile(h, p, want, &wrote, nullptr) == 0) {
      *err = LastErrno();
      return false;
    }
    if (wrote == 0) {
      *err = ENOSPC;
      return false;
    }
    p += wrote;
    left -= wrote;
  }
  return true;
}

void CloseFile(int fd) { _close(fd); }

bool RandomBytes(unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) return false;
    bytes[i] = static_cast<unsigned char>(r);
  }
  return true;
}

int TryLockFile(int fd) {
  OVERLAPPED where{};
  if (LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &where) != 0) {
    return 0;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return EWOULDBLOCK;
  return ErrnoOf(error);
}

}  // namespace os

}  // namespace zep
