// The look at a path and its opening for reading: a DOS path mapped, the
// failing disk's seam asked, and what is there sorted into absent, an
// ordinary file, or something that is not one.
#include "platform/files.h"

#include <cerrno>

#include "platform/file_writer_parts.h"
#include "platform/format.h"
#include "platform/os_files.h"

namespace zep {

bool IsAbsence(int err) { return err == ENOENT || err == ENOTDIR; }

namespace {

// The look at `real` (following a link at the name with AtLink::kFollow),
// or the error Env::FileFault puts in its place: 0 or the error.
int LookAt(Env& env, const std::string& real, os::Look* look, AtLink links = AtLink::kFollow) {
  if (const int fault = env.FileFault(real, Env::FileCall::kStat); fault != 0) return fault;
  return os::LookAt(real, links == AtLink::kFollow, look);
}

}  // namespace

namespace os {

std::string DirectoryOf(const std::string& path) {
  std::size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  if (at == 0) return ".";
  const std::size_t root = RootLength(path);
  return path.substr(0, at - 1 < root ? root : at - 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && IsPathSeparator(dir.back())) return dir + name;
  return dir + PathSeparator() + name;
}

}  // namespace os

int OpenOrdinaryFile(Env& env, const char* path, std::string* reason, std::uint64_t* size,
                     bool* absent, std::string* linux_path, AtLink links, bool* refused) {
  bool none = false;
  if (absent == nullptr) absent = &none;
  std::string mapped;
  std::string* real = linux_path != nullptr ? linux_path : &mapped;
  *absent = false;
  if (refused != nullptr) *refused = false;
  auto refuse = [&] {
    *reason = writer::kLinkNotFollowed;
    if (refused != nullptr) *refused = true;
    return -1;
  };
  if (!env.MapPath(path, real)) {
    *reason = writer::kDriveNotMapped;
    *absent = true;
    return -1;
  }
  // A named pipe, a device or a socket in a file's place would block the
  // run (or answer in ways no file does): it is refused before it is
  // opened, and the open itself cannot wait, in case the path changes in
  // between.
  os::Look look;
  if (const int err = LookAt(env, *real, &look, links); err != 0) {
    *absent = IsAbsence(err);
    *reason = ErrorText("cannot open", err);
    return -1;
  }
  if (look.kind == os::Kind::kLink) return refuse();
  if (look.kind != os::Kind::kFile) {
    *reason = writer::kNotOrdinary;
    return -1;
  }
  // A link put at the name since the look is not opened either.
  const int fault = env.FileFault(*real, Env::FileCall::kOpen);
  int err = fault;
  std::uint64_t opened_size = 0;
  const int fd =
      fault != 0 ? -1 : os::OpenToRead(*real, links == AtLink::kFollow, &opened_size, &err);
  if (fd < 0) {
    // A link refused at the open: one put at the name since the look,
    // unless a look again finds none (a link loop on the way is an error).
    if (links == AtLink::kRefuse && err == ELOOP && os::LookAt(*real, false, &look) == 0 &&
        look.kind == os::Kind::kLink) {
      return refuse();
    }
    if (err == 0) {
      *reason = writer::kNotOrdinary;
    } else {
      *absent = IsAbsence(err);  // gone since the look
      *reason = ErrorText("cannot open", err);
    }
    return -1;
  }
  if (size != nullptr) *size = opened_size;
  return fd;
}

Exists FileExists(Env& env, const char* path, std::string* reason) {
  std::string real;
  if (!env.MapPath(path, &real)) return Exists::kNo;
  os::Look look;
  const int err = LookAt(env, real, &look);
  if (err == 0) return Exists::kYes;
  if (IsAbsence(err)) return Exists::kNo;
  if (reason != nullptr) *reason = ErrorText("cannot open", err);
  return Exists::kUnknown;
}

bool CanWriteFile(Env& env, const char* path, std::string* linux_path, std::string* reason) {
  if (!env.MapPath(path, linux_path)) {
    *reason = writer::kDriveNotMapped;
    return false;
  }
  const std::string dir = os::DirectoryOf(*linux_path);
  os::Look look;
  if (const int err = LookAt(env, dir, &look); err != 0) {
    *reason = IsAbsence(err) ? "its directory does not exist" : ErrorText("its directory", err);
    return false;
  }
  if (look.kind != os::Kind::kDirectory) {
    *reason = "its directory is not a directory";
    return false;
  }
  if (const int err = os::DirectoryWritable(dir); err != 0) {
    *reason = ErrorText("its directory cannot be written", err);
    return false;
  }
  if (LookAt(env, *linux_path, &look) == 0 && look.kind == os::Kind::kDirectory) {
    *reason = "it is a directory";
    return false;
  }
  return true;
}

}  // namespace zep
