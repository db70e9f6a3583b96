// The writer's Windows half: a file is made exclusively beside the one it
// replaces and renamed over it with MoveFileEx (one step, written through);
// the old one is kept as a hard link or a copy; the leftover sweep lists
// the directory. The rules are file_writer.cc's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/file_writer.h"
#include "platform/file_writer_parts.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/os_files.h"
#include "platform/windows_handles.h"

namespace zep {

namespace {

using writer::kLinkNotFollowed;
using writer::kLinkToNothing;
using writer::kNotOrdinary;

std::string NameOf(const std::string& path) {
  std::size_t at = path.size();
  while (at > 0 && !os::IsPathSeparator(path[at - 1])) --at;
  return path.substr(at);
}

// Whether `path` may take a file kept there: nothing or an ordinary file.
bool MayKeepAt(const std::string& path) {
  os::Look look;
  const int err = os::LookAt(path, false, &look);
  if (err != 0) return err == ENOENT;
  return look.kind == os::Kind::kFile;
}

// A new empty file of a name not taken in `dir`, made there exclusively:
// its descriptor, or -1 with `err`.
int NewFileIn(const std::string& dir, std::string* name, int* err) {
  for (int tries = 0; tries < 100; ++tries) {
    *name = writer::TempName();
    HANDLE h = CreateFileA(os::JoinPath(dir, *name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const int fd = os::DescriptorOf(h, _O_WRONLY);
      if (fd < 0) *err = EMFILE;
      return fd;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *err = os::ErrnoOf(error);
      return -1;
    }
  }
  *err = EEXIST;
  return -1;
}

void RemoveLeftovers(Env& env, const std::string& dir) {
  os::Listing listing;
  if (listing.Open(dir) != 0) return;
  const std::time_t now = std::time(nullptr);
  std::string name;
  bool hidden = false;
  int err = 0;
  while (listing.Next(&name, &hidden, &err)) {
    if (!writer::IsTempName(name.c_str())) continue;
    const std::string path = os::JoinPath(dir, name);
    os::Look look;
    if (os::LookAt(path, false, &look) != 0) continue;
    if (!writer::IsLeftover(name.c_str(), look.kind == os::Kind::kFile, look.modified, now)) {
      continue;
    }
    if (DeleteFileA(path.c_str()) != 0) writer::SayLeftoverRemoved(env, path);
  }
}

// The ordinary file `from` under a new name in `dir`: a hard link, or a copy
// flushed to disk where no link can be made or `by` asks for one. False
// with `reason` and no new name left.
bool KeepUnderNewName(const std::string& from, const std::string& dir, KeepBy by, std::string* name,
                      std::string* reason) {
  os::Look look;
  if (const int err = os::LookAt(from, false, &look); err != 0) {
    *reason = ErrorText("cannot open", err);
    return false;
  }
  if (look.kind != os::Kind::kFile) {
    *reason = kNotOrdinary;
    return false;
  }
  for (int tries = 0; tries < 100; ++tries) {
    *name = writer::TempName();
    const std::string to = os::JoinPath(dir, *name);
    if (by == KeepBy::kLinkOrCopy && CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0) {
      return true;
    }
    if (CopyFileA(from.c_str(), to.c_str(), TRUE) != 0) {
      os::Handle copy(CreateFileA(to.c_str(), GENERIC_WRITE, os::kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!copy.ok() || FlushFileBuffers(copy.get()) == 0) {
        *reason = ErrorText("cannot flush to disk", os::LastErrno());
        DeleteFileA(to.c_str());
        return false;
      }
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      *reason = ErrorText("cannot create", os::ErrnoOf(error));
      return false;
    }
  }
  *reason = ErrorText("cannot create", EEXIST);
  return false;
}

// Renames `from` over `to` in one step, written through to the disk: 0 or
// the error.
int Replace(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return os::LastErrno();
}

// The file that a link at `path` ends at, or `path` itself: 0 or the error.
int FinalPath(const std::string& path, std::string* final_path) {
  os::Handle h(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, os::kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return os::LastErrno();
  char buf[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h.get(), buf, sizeof buf, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof buf) return os::LastErrno();
  std::string text(buf, n);
  if (text.rfind("\\\\?\\UNC\\", 0) == 0) {
    text = "\\\\" + text.substr(8);
  } else if (text.rfind("\\\\?\\", 0) == 0) {
    text = text.substr(4);
  }
  *final_path = text;
  return 0;
}

}  // namespace

bool KeepFileAs(const std::string& from, const std::string& keep, KeepBy by, std::string* reason) {
  if (!MayKeepAt(keep)) {
    *reason = kNotOrdinary;
    return false;
  }
  const std::string dir = os::DirectoryOf(keep);
  std::string name;
  if (!KeepUnderNewName(from, dir, by, &name, reason)) return false;
  const std::string temp = os::JoinPath(dir, name);
  if (const int err = Replace(temp, keep); err != 0) {
    *reason = ErrorText("cannot rename", err);
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

// Why a name that holds `look` (looked at without following a link at the
// name) may not be written with `links`, or "" when it may: `look` is what
// a link there ends at, once it has been followed.
std::string PlaceRefusal(const std::string& real, AtLink links, os::Look* look) {
  if (look->kind == os::Kind::kLink) {
    if (links == AtLink::kRefuse) return kLinkNotFollowed;
    if (os::LookAt(real, true, look) != 0) return kLinkToNothing;
  }
  return look->kind == os::Kind::kFile ? "" : kNotOrdinary;
}

int OpenOwnFile(Env& env, const char* path, std::string* reason, bool* refused) {
  *refused = false;
  std::string real;
  if (!env.MapPath(path, &real)) {
    *reason = writer::kDriveNotMapped;
    return -1;
  }
  os::Look look;
  const int err = os::LookAt(real, false, &look);
  if (err != 0 && err != ENOENT) {
    *reason = ErrorText("cannot open", err);
    return -1;
  }
  if (err == 0) {
    if (std::string refusal = PlaceRefusal(real, AtLink::kRefuse, &look); !refusal.empty()) {
      *refused = true;
      *reason = std::move(refusal);
      return -1;
    }
  }
  os::Handle h(CreateFileA(real.c_str(), GENERIC_READ | GENERIC_WRITE, os::kShareAll, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr));
  if (!h.ok()) {
    *reason = ErrorText("cannot open", os::LastErrno());
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h.get()) != FILE_TYPE_DISK || GetFileInformationByHandle(h.get(), &info) == 0 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    *refused = true;
    *reason = kNotOrdinary;
    return -1;
  }
  const int fd = os::DescriptorOf(h.Release(), _O_RDWR);
  if (fd < 0) *reason = ErrorText("cannot open", EMFILE);
  return fd;
}

std::string LinkRefusal(Env& env, const char* path) {
  std::string real;
  if (!env.MapPath(path, &real)) return {};
  os::Look look;
  if (os::LookAt(real, false, &look) == 0 && look.kind == os::Kind::kLink) return kLinkNotFollowed;
  return {};
}

std::string WriteRefusal(Env& env, const char* path, AtLink links) {
  std::string real;
  if (!env.MapPath(path, &real)) return {};
  os::Look look;
  if (os::LookAt(real, false, &look) != 0) return {};
  return PlaceRefusal(real, links, &look);
}

void FileWriter::CloseDirs() {
  dir_path_.clear();
  keep_dir_path_.clear();
}

bool FileWriter::Create(Env& env, const char* path, Mode mode, AtLink links) {
  std::string real;
  if (!Start(env, path, mode, &real)) return false;
  os::Look look;
  int err = os::LookAt(real, false, &look);
  if (err != 0 && err != ENOENT) {
    Fail("cannot create", err);
    return false;
  }
  const bool exists = err == 0;
  if (exists) {
    const bool link = look.kind == os::Kind::kLink;
    if (std::string refusal = PlaceRefusal(real, links, &look); !refusal.empty()) {
      Refuse(std::move(refusal));
      return false;
    }
    // A link in the file's place stays: the file it ends at is replaced.
    if (const int final_err = link ? FinalPath(real, &real) : 0; final_err != 0) {
      Fail("cannot follow the link", final_err);
      return false;
    }
  }
  target_ = real;
  if (exists && look.read_only) {
    Fail("cannot replace a read-only file", EACCES);
    return false;
  }
  dir_path_ = os::DirectoryOf(target_);
  name_ = NameOf(target_);
  RemoveLeftovers(env, dir_path_);
  // The new file takes the permissions that the directory gives the files
  // made in it, as every new file there does.
  const int fd = NewFileIn(dir_path_, &temp_, &err);
  if (fd < 0) {
    Fail("cannot create", err);
    temp_.clear();
    dir_path_.clear();
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileWriter::Commit() {
  if (fd_ < 0) {
    if (reason_.empty()) reason_ = "no file was created";
    return false;
  }
  FlushBuffer();
  if (!failed_ && FlushFileBuffers(os::HandleOf(fd_)) == 0) {
    Fail("cannot flush to disk", os::LastErrno());
  }
  if (_close(fd_) != 0 && !failed_) Fail("cannot close", errno);
  fd_ = -1;
  const std::string target = os::JoinPath(dir_path_, name_);
  const std::string temp = os::JoinPath(dir_path_, temp_);
  // The old file goes under a new name beside the kept one first, the new
  // file takes its name, and only then does the kept name change: each name
  // is whole at every moment, and a failed rename leaves both as they were.
  std::string kept;
  if (!failed_ && !keep_dir_path_.empty()) {
    os::Look look;
    if (os::LookAt(target, false, &look) == 0 && look.kind == os::Kind::kFile &&
        !KeepUnderNewName(target, keep_dir_path_, KeepBy::kLinkOrCopy, &kept, &keep_fault_)) {
      kept.clear();
    }
  }
  if (!failed_) {
    if (const int err = Replace(temp, target); err != 0) Fail("cannot rename", err);
  }
  if (failed_) {
    DeleteFileA(temp.c_str());
    if (!kept.empty()) DeleteFileA(os::JoinPath(keep_dir_path_, kept).c_str());
    temp_.clear();
    CloseDirs();
    return false;
  }
  temp_.clear();
  if (!kept.empty()) {
    const std::string keep = os::JoinPath(keep_dir_path_, keep_name_);
    const std::string kept_path = os::JoinPath(keep_dir_path_, kept);
    if (!MayKeepAt(keep)) {
      keep_fault_ = kNotOrdinary;
    } else if (const int err = Replace(kept_path, keep); err != 0) {
      keep_fault_ = ErrorText("cannot rename", err);
    }
    DeleteFileA(kept_path.c_str());
  }
  CloseDirs();
  return true;
}

void FileWriter::KeepOldAs(Env& env, const char* path) {
  keep_fault_.clear();
  keep_dir_path_.clear();
  std::string real;
  if (!env.MapPath(path, &real)) {
    keep_fault_ = writer::kDriveNotMapped;
    return;
  }
  if (!MayKeepAt(real)) {
    keep_fault_ = kNotOrdinary;
    return;
  }
  keep_dir_path_ = os::DirectoryOf(real);
  keep_name_ = NameOf(real);
}

void FileWriter::Discard() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (!temp_.empty() && !dir_path_.empty()) {
    DeleteFileA(os::JoinPath(dir_path_, temp_).c_str());
  }
  temp_.clear();
  buffer_.clear();
  CloseDirs();
}

}  // namespace zep
