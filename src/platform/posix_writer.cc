// The writer's POSIX half, which walks a path from directory descriptors
// (openat) so that a link planted on the way after the walk cannot carry a
// write elsewhere, and keeps the owner and mode of what it replaces. The
// rules are file_writer.cc's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/file_writer.h"
#include "platform/file_writer_parts.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/os_files.h"

namespace zep {

namespace {

using writer::kLinkNotFollowed;
using writer::kLinkToNothing;
using writer::kNotOrdinary;
using writer::TempName;

// A descriptor closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = o.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A name in a directory that a walk reached: the directory opened (O_PATH),
// its path as the walk composed it (for messages), and what the name holds.
struct Place {
  Fd dir;
  std::string dir_path;
  std::string name;
  bool exists = false;
  bool via_link = false;  // the name is where a link at the walk's last name led
  struct stat st {};
};

constexpr int kMaxLinks = 40;  // as the kernel allows

// Walks a Linux path one component at a time from descriptors, so that what
// it checked is what is used. A walk that fails gives either a system error
// (err) or a refusal (a link it may not follow).
class PathWalk {
 public:
  PathWalk() : root_(geteuid() == 0) {}

  // Resolves `path` to the directory of its last component and that name,
  // following links on the way, and at the name itself when `follow_last`.
  bool Resolve(const std::string& path, bool follow_last, Place* out) {
    // An absolute path starts at the root, which ResolveFrom opens itself.
    Fd start;
    if (path[0] != '/') {
      start = Fd(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (start.get() < 0) return Error(errno);
    }
    return ResolveFrom(std::move(start), path[0] == '/' ? "" : ".", path, follow_last, out);
  }

  int err = 0;
  std::string refusal;

 private:
  bool Error(int e) {
    err = e;
    return false;
  }

  bool ResolveFrom(Fd fd, std::string fd_path, const std::string& path, bool follow_last,
                   Place* out) {
    if (path.empty()) return Error(ENOENT);
    if (path[0] == '/') {
      fd = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (fd.get() < 0) return Error(errno);
      fd_path.clear();
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < path.size();) {
      std::size_t slash = path.find('/', at);
      if (slash == std::string::npos) slash = path.size();
      if (slash > at) parts.push_back(path.substr(at, slash - at));
      at = slash + 1;
    }
    if (parts.empty()) parts.emplace_back(".");
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string& part = parts[i];
      const bool last = i + 1 == parts.size();
      Fd here(openat(fd.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat st {};
      if (here.get() < 0) {
        if (last && errno == ENOENT) {
          *out = Place{std::move(fd), fd_path, part, false, false, {}};
          return true;
        }
        return Error(errno);
      }
      if (fstat(here.get(), &st) != 0) return Error(errno);
      if (S_ISLNK(st.st_mode) && (!last || follow_last)) {
        Place to;
        if (!FollowLink(here.get(), st, fd.get(), fd_path, os::JoinPath(fd_path, part), &to))
          return false;
        if (last) {
          to.via_link = true;
          *out = std::move(to);
          return true;
        }
        if (!to.exists) return Error(ENOENT);
        fd = Fd(
            openat(to.dir.get(), to.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) return Error(errno);
        fd_path = os::JoinPath(to.dir_path, to.name);
        continue;
      }
      if (last) {
        *out = Place{std::move(fd), fd_path, part, true, false, st};
        return true;
      }
      if (!S_ISDIR(st.st_mode)) return Error(ENOTDIR);
      // The directory just looked at is the one the walk goes on from.
      fd = std::move(here);
      fd_path = os::JoinPath(fd_path, part);
    }
    return Error(ENOENT);  // not reached: the last part returns
  }

  // Follows the link open at `link` (found in the directory `dir`) to what
  // it names, a name that need not exist. As root, only a link of root or
  // of the owner of what it names is followed.
  bool FollowLink(int link, const struct stat& st, int dir, const std::string& dir_path,
                  const std::string& link_path, Place* to) {
    if (++hops_ > kMaxLinks) return Error(ELOOP);
    std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlinkat(link, "", text.data(), text.size());
    if (n < 0) return Error(errno);
    if (static_cast<std::size_t>(n) == text.size()) return Error(ENAMETOOLONG);  // grew meanwhile
    text.resize(static_cast<std::size_t>(n));
    Fd from(fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (from.get() < 0) return Error(errno);
    if (!ResolveFrom(std::move(from), dir_path, text, true, to)) return false;
    if (root_ && st.st_uid != 0 && !(to->exists && to->st.st_uid == st.st_uid)) {
      refusal = Format(
          "the symbolic link %s belongs to user %u, neither root nor the owner of what it names",
          link_path.c_str(), static_cast<unsigned>(st.st_uid));
      return false;
    }
    return true;
  }

  bool root_;
  int hops_ = 0;
};

// Why a writer may not use the name that a walk reached, or "" when it may:
// something there that is no ordinary file (a link at the name that the
// walk did not follow among them), or a link followed to nothing.
std::string PlaceRefusal(const Place& place) {
  if (place.exists && S_ISLNK(place.st.st_mode)) return kLinkNotFollowed;
  if (place.exists && !S_ISREG(place.st.st_mode)) return kNotOrdinary;
  if (!place.exists && place.via_link) return kLinkToNothing;
  return {};
}

// What a walk's system error is said after: a link loop as such, else
// `what`.
const char* WalkWhat(const PathWalk& walk, const char* what) {
  return walk.err == ELOOP ? "cannot follow the link" : what;
}

// The text of a walk's failure: its refusal, or the system's error after
// `what`.
std::string WalkFault(const PathWalk& walk, const char* what) {
  if (!walk.refusal.empty()) return walk.refusal;
  return ErrorText(WalkWhat(walk, what), walk.err);
}

// A new empty file of a name not taken in `dir`, made there exclusively
// (no link followed): its descriptor, or -1 with errno set.
int NewFileIn(int dir, std::string* name) {
  for (int tries = 0; tries < 100; ++tries) {
    *name = TempName();
    const int fd =
        openat(dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Removes the temporary files in `dir` that a run which did not finish
// (killed while writing) left there: ordinary files named as FileWriter
// names them and untouched for more than an hour, longer than any run
// lasts. Says each on the console.
void RemoveLeftovers(Env& env, int dir, const std::string& dir_path) {
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const struct dirent* e = readdir(d)) {
    if (!writer::IsTempName(e->d_name)) continue;
    struct stat st;
    if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!writer::IsLeftover(e->d_name, S_ISREG(st.st_mode), st.st_mtime, now)) continue;
    if (unlinkat(dir, e->d_name, 0) == 0)
      writer::SayLeftoverRemoved(env, os::JoinPath(dir_path, e->d_name));
  }
  closedir(d);
}

// A copy of the ordinary file `name` in `from_dir`, with its permissions,
// flushed to disk under a new name in `dir`. False with `reason` and no new
// file left.
bool CopyUnderNewName(int from_dir, const std::string& from, int dir, std::string* name,
                      std::string* reason) {
  Fd in(openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) {
    *reason = errno == ELOOP ? kNotOrdinary : ErrorText("cannot open", errno);
    return false;
  }
  struct stat st;
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = kNotOrdinary;
    return false;
  }
  Fd out(NewFileIn(dir, name));
  if (out.get() < 0) {
    *reason = ErrorText("cannot create", errno);
    return false;
  }
  if (fchmod(out.get(), st.st_mode & 07777) != 0) {
    // Not fatal: the copy is still made, readable by its owner alone.
  }
  static constexpr std::size_t kBlock = 1 << 16;
  std::string block(kBlock, '\0');
  const char* failed = nullptr;
  int err = 0;
  for (;;) {
    ssize_t n = read(in.get(), block.data(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || !os::WriteAll(out.get(), block.data(), static_cast<std::size_t>(n), &err)) {
      failed = n < 0 ? "read error" : "write error";
      if (n < 0) err = errno;
      break;
    }
  }
  if (failed == nullptr && fsync(out.get()) != 0) {
    failed = "cannot flush to disk";
    err = errno;
  }
  if (close(out.Release()) != 0 && failed == nullptr) {
    failed = "cannot close";
    err = errno;
  }
  if (failed != nullptr) {
    *reason = ErrorText(failed, err);
    unlinkat(dir, name->c_str(), 0);
    return false;
  }
  return true;
}

// The ordinary file `from` in `from_dir` under a new name in `dir`: a hard
// link (never to a link in its place), or a copy where no link can be made
// or `by` asks for one. False with `reason` and no new name left.
bool KeepUnderNewName(int from_dir, const std::string& from, int dir, KeepBy by, std::string* name,
                      std::string* reason) {
  if (by == KeepBy::kLinkOrCopy) {
    for (int tries = 0; tries < 100; ++tries) {
      *name = TempName();
      if (linkat(from_dir, from.c_str(), dir, name->c_str(), 0) == 0) {
        struct stat st;
        // A link in the old file's place is linked itself: it is no file.
        if (fstatat(dir, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
          return true;
        }
        unlinkat(dir, name->c_str(), 0);
        *reason = kNotOrdinary;
        return false;
      }
      if (errno != EEXIST) break;
    }
  }
  return CopyUnderNewName(from_dir, from, dir, name, reason);
}

// Whether the name of `place`, as a walk or LookAgain found it, may take a
// file kept there: nothing or an ordinary file.
bool MayKeepAt(const Place& place) { return !place.exists || S_ISREG(place.st.st_mode); }

// Looks at the name of `place` again, its link not followed, for a look
// later than the walk's: false for an error other than "no such file".
bool LookAgain(Place* place) {
  place->exists =
      fstatat(place->dir.get(), place->name.c_str(), &place->st, AT_SYMLINK_NOFOLLOW) == 0;
  return place->exists || errno == ENOENT;
}

void SyncDir(int dir) {
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool KeepFileAs(const std::string& from, const std::string& keep, KeepBy by, std::string* reason) {
  Place old, kept;
  PathWalk walk;
  if (!walk.Resolve(from, false, &old)) {
    *reason = WalkFault(walk, "cannot open");
    return false;
  }
  PathWalk keep_walk;
  if (!keep_walk.Resolve(keep, false, &kept)) {
    *reason = WalkFault(keep_walk, "cannot open the directory");
    return false;
  }
  if (!MayKeepAt(kept)) {
    *reason = kNotOrdinary;
    return false;
  }
  std::string name;
  if (!KeepUnderNewName(old.dir.get(), old.name, kept.dir.get(), by, &name, reason)) return false;
  if (renameat(kept.dir.get(), name.c_str(), kept.dir.get(), kept.name.c_str()) != 0) {
    *reason = ErrorText("cannot rename", errno);
    unlinkat(kept.dir.get(), name.c_str(), 0);
    return false;
  }
  // Where `keep` was already a link to `from`, the rename did nothing and
  // the new name is still there.
  unlinkat(kept.dir.get(), name.c_str(), 0);
  SyncDir(kept.dir.get());
  return true;
}

int OpenOwnFile(Env& env, const char* path, std::string* reason, bool* refused) {
  *refused = false;
  std::string real;
  if (!env.MapPath(path, &real)) {
    *reason = writer::kDriveNotMapped;
    return -1;
  }
  Place place;
  PathWalk walk;
  if (!walk.Resolve(real, false, &place)) {
    *refused = !walk.refusal.empty();
    *reason = WalkFault(walk, "cannot open the directory");
    return -1;
  }
  for (int tries = 0; tries < 100; ++tries) {
    if (!LookAgain(&place)) {
      *reason = ErrorText("cannot open", errno);
      return -1;
    }
    if (std::string refusal = PlaceRefusal(place); !refusal.empty()) {
      *refused = true;
      *reason = std::move(refusal);
      return -1;
    }
    // The name is opened only as the ordinary file just seen, or made anew:
    // a pipe or a link put there meanwhile is not opened.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (place.exists ? 0 : O_CREAT | O_EXCL);
    Fd fd(openat(place.dir.get(), place.name.c_str(), flags, 0666));
    if (fd.get() < 0) {
      if (errno == EEXIST || errno == ENOENT) continue;  // changed meanwhile: look again
      *refused = errno == ELOOP;
      *reason = errno == ELOOP ? kLinkNotFollowed : ErrorText("cannot open", errno);
      return -1;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *refused = true;
      *reason = kNotOrdinary;
      return -1;
    }
    return fd.Release();
  }
  *reason = "the name kept changing";
  return -1;
}

std::string LinkRefusal(Env& env, const char* path) {
  std::string real;
  if (!env.MapPath(path, &real)) return {};
  Place place;
  PathWalk walk;
  if (!walk.Resolve(real, false, &place)) return walk.refusal;
  if (place.exists && S_ISLNK(place.st.st_mode)) return kLinkNotFollowed;
  return {};
}

std::string WriteRefusal(Env& env, const char* path, AtLink links) {
  std::string real;
  if (!env.MapPath(path, &real)) return {};
  Place place;
  PathWalk walk;
  if (!walk.Resolve(real, links == AtLink::kFollow, &place)) return walk.refusal;
  return PlaceRefusal(place);
}

void FileWriter::CloseDirs() {
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
  if (keep_dir_ >= 0) close(keep_dir_);
  keep_dir_ = -1;
}

bool FileWriter::Create(Env& env, const char* path, Mode mode, AtLink links) {
  std::string real;
  if (!Start(env, path, mode, &real)) return false;
  Place place;
  PathWalk walk;
  if (!walk.Resolve(real, links == AtLink::kFollow, &place)) {
    if (!walk.refusal.empty()) {
      Refuse(walk.refusal);
    } else {
      Fail(WalkWhat(walk, "cannot create"), walk.err);
    }
    return false;
  }
  target_ = os::JoinPath(place.dir_path, place.name);
  if (std::string refusal = PlaceRefusal(place); !refusal.empty()) {
    Refuse(std::move(refusal));
    return false;
  }
  if (place.exists && (place.st.st_mode & 0222) == 0) {
    Fail("cannot replace a read-only file", EACCES);
    return false;
  }
  RemoveLeftovers(env, place.dir.get(), place.dir_path);

  const int fd = NewFileIn(place.dir.get(), &temp_);
  if (fd < 0) {
    Fail("cannot create", errno);
    temp_.clear();
    return false;
  }
  fd_ = fd;
  dir_ = place.dir.Release();
  name_ = place.name;
  mode_t perms = 0666;
  if (place.exists) {
    perms = place.st.st_mode & 07777;
    // The owner first: a change of owner clears the set-ID bits that the
    // mode then gives back.
    struct stat now;
    if (fstat(fd_, &now) == 0 && (now.st_uid != place.st.st_uid || now.st_gid != place.st.st_gid) &&
        fchown(fd_, place.st.st_uid, place.st.st_gid) != 0) {
      env.Say("\r\nWARNING! %s cannot keep its owner and group %u:%u (%s).", path,
              static_cast<unsigned>(place.st.st_uid), static_cast<unsigned>(place.st.st_gid),
              std::strerror(errno));
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    perms = 0666 & ~mask;
  }
  if (fchmod(fd_, perms) != 0) {
    env.Say("\r\nWARNING! %s cannot be given the mode %04o (%s).", path,
            static_cast<unsigned>(perms), std::strerror(errno));
  }
  return true;
}

bool FileWriter::Commit() {
  if (fd_ < 0) {
    if (reason_.empty()) reason_ = "no file was created";
    return false;
  }
  FlushBuffer();
  if (!failed_ && fsync(fd_) != 0) Fail("cannot flush to disk", errno);
  if (close(fd_) != 0 && !failed_) Fail("cannot close", errno);
  fd_ = -1;
  // The old file goes under a new name beside the kept one first, the new
  // file takes its name, and only then does the kept name change: each name
  // is whole at every moment, and a failed rename leaves both as they were.
  std::string kept;
  if (!failed_ && keep_dir_ >= 0) {
    struct stat st;
    if (fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        !KeepUnderNewName(dir_, name_, keep_dir_, KeepBy::kLinkOrCopy, &kept, &keep_fault_)) {
      kept.clear();
    }
  }
  if (!failed_ && renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
    Fail("cannot rename", errno);
  }
  if (failed_) {
    unlinkat(dir_, temp_.c_str(), 0);
    if (!kept.empty()) unlinkat(keep_dir_, kept.c_str(), 0);
    temp_.clear();
    CloseDirs();
    return false;
  }
  temp_.clear();
  if (!kept.empty()) {
    Place at;
    at.dir = Fd(fcntl(keep_dir_, F_DUPFD_CLOEXEC, 0));
    at.name = keep_name_;
    if (!LookAgain(&at) || !MayKeepAt(at)) {
      keep_fault_ = kNotOrdinary;
    } else if (renameat(keep_dir_, kept.c_str(), keep_dir_, keep_name_.c_str()) != 0) {
      keep_fault_ = ErrorText("cannot rename", errno);
    }
    // Where the kept name was already the old file, the rename did nothing.
    unlinkat(keep_dir_, kept.c_str(), 0);
    SyncDir(keep_dir_);
  }
  // Make the renames themselves durable.
  SyncDir(dir_);
  CloseDirs();
  return true;
}

void FileWriter::KeepOldAs(Env& env, const char* path) {
  keep_fault_.clear();
  if (keep_dir_ >= 0) close(keep_dir_);
  keep_dir_ = -1;
  std::string real;
  if (!env.MapPath(path, &real)) {
    keep_fault_ = writer::kDriveNotMapped;
    return;
  }
  Place place;
  PathWalk walk;
  if (!walk.Resolve(real, false, &place)) {
    keep_fault_ = WalkFault(walk, "cannot open the directory");
    return;
  }
  if (!MayKeepAt(place)) {
    keep_fault_ = kNotOrdinary;
    return;
  }
  keep_dir_ = place.dir.Release();
  keep_name_ = place.name;
}

void FileWriter::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty() && dir_ >= 0) unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
  buffer_.clear();
  CloseDirs();
}

}  // namespace zep
