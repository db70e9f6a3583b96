#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/format.h"

namespace zep {

namespace {

constexpr std::size_t kReadBuffer = 1 << 16;
constexpr std::size_t kWriteBuffer = 1 << 16;

// The bytes after the last one scanned that a scan may load.
constexpr std::size_t kScanOverrun = 15;

// The index of the first LF, CR, Ctrl-Z or zero byte among the `n` bytes at
// `p`, or n when there is none. May look at up to kScanOverrun bytes beyond them.
inline std::size_t FindSpecial(const char* p, std::size_t n) {
#if defined(__SSE2__)
  // Every byte that can end a piece is at most Ctrl-Z (0x1a): one unsigned
  // comparison per block finds them, among the rarer other control bytes
  // (a tab, say), which are then passed over one by one.
  const __m128i top = _mm_set1_epi8('\x1a');
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    while (mask != 0) {
      const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (k >= n) return n;
      const char c = p[k];
      if (c == '\n' || c == '\r' || c == '\x1a' || c == '\0') return k;
      mask &= mask - 1;
    }
  }
  return n;
#else
  std::size_t k = n;
  for (char special : {'\n', '\r', '\x1a', '\0'}) {
    if (const void* hit = std::memchr(p, special, k)) {
      k = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
    }
  }
  return k;
#endif
}

// A scan may load a whole block at any byte of the read buffer.
static_assert(FileReader::kLineSlack > kScanOverrun);

std::string Describe(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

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

// "a/b" from "a" and "b"; the root is "".
std::string Join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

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

const char kNotOrdinary[] = "not an ordinary file";
const char kLinkNotFollowed[] = "a symbolic link, which is not followed here";
const char kLinkToNothing[] = "a symbolic link to nothing; no file is made through a link";

// Walks a Linux path one component at a time from descriptors, so that what
// it checked is what is used. A walk that fails gives either a system error
// (err) or a refusal (a link it may not follow).
class PathWalk {
 public:
  PathWalk() : root_(geteuid() == 0) {}

  // Resolves `path` to the directory of its last component and that name,
  // following links on the way, and at the name itself when `follow_last`.
  bool Resolve(const std::string& path, bool follow_last, Place* out) {
    Fd start(path[0] == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                            : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (start.get() < 0) return Error(errno);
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
        if (!FollowLink(here.get(), st, fd.get(), fd_path, Join(fd_path, part), &to)) return false;
        if (last) {
          to.via_link = true;
          *out = std::move(to);
          return true;
        }
        if (!to.exists) return Error(ENOENT);
        fd = Fd(
            openat(to.dir.get(), to.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) return Error(errno);
        fd_path = Join(to.dir_path, to.name);
        continue;
      }
      if (last) {
        *out = Place{std::move(fd), fd_path, part, true, false, st};
        return true;
      }
      if (!S_ISDIR(st.st_mode)) return Error(ENOTDIR);
      fd = Fd(openat(fd.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (fd.get() < 0) return Error(errno);
      fd_path = Join(fd_path, part);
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

// The text of a walk's failure: its refusal, or the system's error after
// `what`.
std::string WalkFault(const PathWalk& walk, const char* what) {
  if (!walk.refusal.empty()) return walk.refusal;
  return Describe(walk.err == ELOOP ? "cannot follow the link" : what, walk.err);
}

// Why a writer may not use the name that a walk reached, or "" when it may:
// something there that is no ordinary file (a link at the name that the
// walk did not follow among them), or a link followed to nothing.
std::string PlaceRefusal(const Place& place) {
  if (place.exists && S_ISLNK(place.st.st_mode)) return kLinkNotFollowed;
  if (place.exists && !S_ISREG(place.st.st_mode)) return kNotOrdinary;
  if (!place.exists && place.via_link) return kLinkToNothing;
  return {};
}

// The temporary files of FileWriter: ".zep-new-" and six letters or digits.
constexpr char kTempPrefix[] = ".zep-new-";
constexpr std::size_t kTempPrefixLength = sizeof kTempPrefix - 1;

bool IsTempName(const char* name) {
  if (std::strncmp(name, kTempPrefix, kTempPrefixLength) != 0) return false;
  const char* rest = name + kTempPrefixLength;
  for (int i = 0; i < 6; ++i) {
    const char c = rest[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return rest[6] == '\0';
}

// A temporary name that is likely free.
std::string TempName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No random bytes: the time and the process make a name as good.
    std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr)) * 1000003u +
                         static_cast<std::uint64_t>(getpid()) * 7919u +
                         static_cast<std::uint64_t>(clock());
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string name = kTempPrefix;
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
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
  constexpr std::time_t kStale = std::time_t{60} * 60;
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const struct dirent* e = readdir(d)) {
    if (!IsTempName(e->d_name)) continue;
    struct stat st;
    if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime <= kStale) continue;
    if (unlinkat(dir, e->d_name, 0) == 0) {
      env.Say("\r\nRemoved %s, left there by a run that did not finish.",
              Join(dir_path, e->d_name).c_str());
    }
  }
  closedir(d);
}

bool WriteAllTo(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0) errno = ENOSPC;
      return false;
    }
  }
  return true;
}

// A copy of the ordinary file `name` in `from_dir`, with its permissions,
// flushed to disk under a new name in `dir`. False with `reason` and no new
// file left.
bool CopyUnderNewName(int from_dir, const std::string& from, int dir, std::string* name,
                      std::string* reason) {
  Fd in(openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) {
    *reason = errno == ELOOP ? kNotOrdinary : Describe("cannot open", errno);
    return false;
  }
  struct stat st;
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = kNotOrdinary;
    return false;
  }
  Fd out(NewFileIn(dir, name));
  if (out.get() < 0) {
    *reason = Describe("cannot create", errno);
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
    if (n < 0 || !WriteAllTo(out.get(), block.data(), static_cast<std::size_t>(n))) {
      failed = n < 0 ? "read error" : "write error";
      err = errno;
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
    *reason = Describe(failed, err);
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

// Whether the name of `place` may take a file kept there: nothing or an
// ordinary file.
bool MayKeepAt(const Place& place) {
  struct stat st;
  if (fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  return S_ISREG(st.st_mode);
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
    *reason = Describe("cannot rename", errno);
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
    *reason = "drive not mapped";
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
    struct stat st;
    const bool exists = fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
      *reason = Describe("cannot open", errno);
      return -1;
    }
    place.exists = exists;
    if (exists) place.st = st;
    if (std::string refusal = PlaceRefusal(place); !refusal.empty()) {
      *refused = true;
      *reason = std::move(refusal);
      return -1;
    }
    // The name is opened only as the ordinary file just seen, or made anew:
    // a pipe or a link put there meanwhile is not opened.
    const int flags =
        O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL);
    Fd fd(openat(place.dir.get(), place.name.c_str(), flags, 0666));
    if (fd.get() < 0) {
      if (errno == EEXIST || errno == ENOENT) continue;  // changed meanwhile: look again
      *refused = errno == ELOOP;
      *reason = errno == ELOOP ? kLinkNotFollowed : Describe("cannot open", errno);
      return -1;
    }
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

bool IsAbsence(int err) { return err == ENOENT || err == ENOTDIR; }

namespace {

// stat (lstat with AtLink::kRefuse), or the error Env::FileFault puts in
// its place (errno set).
int StatAt(Env& env, const std::string& real, struct stat* st, AtLink links = AtLink::kFollow) {
  if (const int fault = env.FileFault(real, Env::FileCall::kStat); fault != 0) {
    errno = fault;
    return -1;
  }
  return links == AtLink::kFollow ? stat(real.c_str(), st) : lstat(real.c_str(), st);
}

// OpenOrdinaryFile, which also gives the Linux path of `path` in `real`,
// and with AtLink::kRefuse opens no symbolic link at the name (`refused`).
int OpenMapped(Env& env, const char* path, std::string* real, std::string* reason,
               std::uint64_t* size, bool* absent, AtLink links = AtLink::kFollow,
               bool* refused = nullptr) {
  *absent = false;
  if (refused != nullptr) *refused = false;
  auto refuse = [&] {
    *reason = kLinkNotFollowed;
    if (refused != nullptr) *refused = true;
    return -1;
  };
  if (!env.MapPath(path, real)) {
    *reason = "drive not mapped";
    *absent = true;
    return -1;
  }
  // A named pipe, a device or a socket in a file's place would block the
  // run (or answer in ways no file does): it is refused before it is
  // opened, and the open itself cannot wait, in case the path changes in
  // between.
  struct stat st;
  if (StatAt(env, *real, &st, links) != 0) {
    *absent = IsAbsence(errno);
    *reason = Describe("cannot open", errno);
    return -1;
  }
  if (S_ISLNK(st.st_mode)) return refuse();
  if (!S_ISREG(st.st_mode)) {
    *reason = "not an ordinary file";
    return -1;
  }
  // A link put at the name since the look is not opened either.
  const int fault = env.FileFault(*real, Env::FileCall::kOpen);
  const int fd = fault != 0 ? -1
                            : open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                                      (links == AtLink::kRefuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    const int err = fault != 0 ? fault : errno;
    // O_NOFOLLOW's ELOOP: a link put at the name since the look, unless a
    // look again finds none (a link loop on the way is an error).
    if (links == AtLink::kRefuse && err == ELOOP && lstat(real->c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
      return refuse();
    }
    *absent = IsAbsence(err);  // gone since the stat
    *reason = Describe("cannot open", err);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = "not an ordinary file";
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    *reason = Describe("cannot open", errno);
    close(fd);
    return -1;
  }
  if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

}  // namespace

Exists FileExists(Env& env, const char* path, std::string* reason) {
  std::string real;
  if (!env.MapPath(path, &real)) return Exists::kNo;
  struct stat st;
  if (StatAt(env, real, &st) == 0) return Exists::kYes;
  if (IsAbsence(errno)) return Exists::kNo;
  if (reason != nullptr) *reason = Describe("cannot open", errno);
  return Exists::kUnknown;
}

bool CanWriteFile(Env& env, const char* path, std::string* linux_path, std::string* reason) {
  if (!env.MapPath(path, linux_path)) {
    *reason = "drive not mapped";
    return false;
  }
  const std::size_t slash = linux_path->rfind('/');
  const std::string dir = slash == 0 ? "/" : linux_path->substr(0, slash);
  struct stat st;
  if (StatAt(env, dir, &st) != 0) {
    *reason = IsAbsence(errno) ? "its directory does not exist"
                               : "its directory: " + std::string(std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *reason = "its directory is not a directory";
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *reason = "its directory cannot be written: " + std::string(std::strerror(errno));
    return false;
  }
  if (StatAt(env, *linux_path, &st) == 0 && S_ISDIR(st.st_mode)) {
    *reason = "it is a directory";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- reading

int OpenOrdinaryFile(Env& env, const char* path, std::string* reason, std::uint64_t* size,
                     bool* absent) {
  bool none = false;
  std::string real;
  return OpenMapped(env, path, &real, reason, size, absent != nullptr ? absent : &none);
}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(Env& env, const char* path, AtLink links) {
  Close();
  failed_ = false;
  eof_ = false;
  zero_lines_ = 0;
  reason_.clear();
  read_fault_ = 0;
  std::string real;
  const int fd = OpenMapped(env, path, &real, &reason_, &size_, &absent_, links, &refused_);
  if (fd < 0) return false;
  fd_ = fd;
  read_fault_ = env.FileFault(real, Env::FileCall::kRead);
  if (!Reserve(kReadBuffer)) {
    Close();
    return false;
  }
  pos_ = len_ = 0;
  offset_ = 0;
  end_ = UINT64_MAX;
  return true;
}

void FileReader::Close() {
  terminated_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::free(buf_);
  buf_ = nullptr;
  room_ = 0;
  pos_ = len_ = 0;
  size_ = 0;
}

bool FileReader::Reserve(std::size_t room) {
  if (room <= room_) return true;
  char* grown = static_cast<char*>(std::realloc(buf_, room + kLineSlack));
  if (grown == nullptr) {
    Fail("out of memory");
    return false;
  }
  std::memset(grown + room_, 0, room + kLineSlack - room_);
  buf_ = grown;
  room_ = room;
  return true;
}

void FileReader::Fail(const char* reason) {
  if (!failed_) reason_ = reason;
  failed_ = true;
}

long FileReader::ReadAt(char* dst, std::size_t n, std::uint64_t at) {
  if (read_fault_ != 0) {
    Fail(Describe("read error", read_fault_).c_str());
    return -1;
  }
  for (;;) {
    const ssize_t got = pread(fd_, dst, n, static_cast<off_t>(at));
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    Fail(Describe("read error", errno).c_str());
    return -1;
  }
}

bool FileReader::Fill() {
  if (fd_ < 0 || eof_ || failed_) return false;
  // Keep what has not been consumed yet at the front.
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, len_ - pos_);
    len_ -= pos_;
    offset_ += pos_;
    pos_ = 0;
  }
  // A piece longer than the buffer (a caller's buffer of more than 64 KB)
  // gets the room it needs.
  if (len_ == room_ && !Reserve(2 * room_)) return false;
  const std::uint64_t at = offset_ + len_;
  std::size_t want = room_ - len_;
  if (end_ - at < want) want = static_cast<std::size_t>(end_ - at);
  const long got = want == 0 ? 0 : ReadAt(buf_ + len_, want, at);
  if (got < 0) return false;
  if (got == 0) {
    eof_ = true;
    // Short of where the text was to end: the file has shrunk.
    if (end_ != UINT64_MAX && at < end_) Fail("the file shrank while it was read");
    return false;
  }
  len_ += static_cast<std::size_t>(got);
  return true;
}

void FileReader::ReadRegion(std::uint64_t from, std::uint64_t end) {
  RestoreTerminated();
  offset_ = from;
  end_ = end;
  pos_ = len_ = 0;
  eof_ = from >= end;
}

bool FileReader::LineStartBefore(std::uint64_t at, std::uint64_t* start) {
  RestoreTerminated();
  pos_ = len_ = 0;
  eof_ = true;  // until the next ReadRegion
  if (fd_ < 0 || failed_) return false;
  // Blocks of a few KB: a line start is seldom far.
  constexpr std::size_t kBlock = 4096;
  static_assert(kBlock <= kReadBuffer);
  for (std::uint64_t high = at; high > 0;) {
    const std::size_t n = high < kBlock ? static_cast<std::size_t>(high) : kBlock;
    const std::uint64_t low = high - n;
    std::size_t got = 0;
    while (got < n) {
      const long r = ReadAt(buf_ + got, n - got, low + got);
      if (r < 0) return false;
      if (r == 0) {
        Fail("the file shrank while it was read");
        return false;
      }
      got += static_cast<std::size_t>(r);
    }
    if (const void* lf = memrchr(buf_, '\n', n)) {
      *start = low + static_cast<std::uint64_t>(static_cast<const char*>(lf) - buf_) + 1;
      return true;
    }
    high = low;
  }
  *start = 0;
  return true;
}

bool FileReader::GetLine(char* buf, int size) {
  const char* text = nullptr;
  std::size_t len = 0;
  if (!NextLine(size, &text, &len)) return false;
  std::memcpy(buf, text, len + 1);
  return true;
}

void FileReader::PassOverCtrlZ(std::size_t at) {
  std::size_t run = 1;
  while (at + run < len_ && buf_[at + run] == '\x1a') ++run;
  // The piece so far moves up over them: the bytes before pos_ are consumed.
  std::memmove(buf_ + pos_ + run, buf_ + pos_, at - pos_);
  pos_ += run;
}

bool FileReader::NextLine(int size, const char** text, std::size_t* len) {
  RestoreTerminated();
  if (fd_ < 0 || size <= 0 || failed_) return false;
  const std::size_t limit = static_cast<std::size_t>(size) - 1;
  if (len_ - pos_ > limit + 1) {
    // The common case, found in one scan: a piece that ends at a line end
    // (LF, or CR LF) or fills the room, with the byte after it at hand.
    // Anything else (a zero byte, a lone CR, a Ctrl-Z) is left to
    // NextPiece.
    char* piece = buf_ + pos_;
    std::size_t n = FindSpecial(piece, limit);
    std::size_t consumed = 0;  // bytes of the file the piece takes up
    if (n == limit) {
      consumed = n;
    } else if (piece[n] == '\n') {
      consumed = ++n;
    } else if (piece[n] == '\r' && piece[n + 1] == '\n') {
      piece[n] = '\n';
      consumed = ++n + 1;
    }
    if (consumed != 0) {
      DeliverPiece(piece, n, consumed, text, len);
      return true;  // n > 0: a piece of no byte is left to NextPiece
    }
  }
  return NextPiece(limit, text, len);
}

void FileReader::DeliverPiece(char* piece, std::size_t n, std::size_t consumed, const char** text,
                              std::size_t* len) {
  pos_ += consumed;
  // Within the buffer's slack even after its last byte.
  terminated_ = piece + n;
  under_terminator_ = *terminated_;
  *terminated_ = '\0';
  *text = piece;
  *len = n;
}

bool FileReader::NextPiece(std::size_t limit, const char** text, std::size_t* len) {
  if (pos_ >= len_ && !Fill()) return false;
  // The piece is the n bytes at pos_; they stay in the buffer, since Fill
  // keeps what has not been consumed.
  std::size_t n = 0;
  std::size_t consumed = 0;  // bytes of the file the piece takes up, once known
  bool has_zero = false;
  while (consumed == 0 && n < limit) {
    if (pos_ + n >= len_ && !Fill()) break;  // the end of the text
    const std::size_t span = len_ - pos_ < limit ? len_ - pos_ : limit;
    n += FindSpecial(buf_ + pos_ + n, span - n);
    if (n == span) continue;
    const char c = buf_[pos_ + n];
    if (c == '\0') {
      has_zero = true;
      ++n;
    } else if (c == '\n') {
      consumed = ++n;
    } else if (c == '\x1a') {
      PassOverCtrlZ(pos_ + n);
    } else {
      // A CR: CR LF reads as LF. The next byte that is no Ctrl-Z may lie
      // beyond the buffer.
      for (;;) {
        if (pos_ + n + 1 >= len_) Fill();
        if (pos_ + n + 1 >= len_ || buf_[pos_ + n + 1] != '\x1a') break;
        PassOverCtrlZ(pos_ + n + 1);
      }
      if (pos_ + n + 1 < len_ && buf_[pos_ + n + 1] == '\n') {
        buf_[pos_ + n] = '\n';
        ++n;
        consumed = n + 1;
      } else {
        ++n;  // a lone CR stays (the last byte of the text among them)
      }
    }
  }
  if (failed_) return false;
  if (consumed == 0) consumed = n;
  if (has_zero) ++zero_lines_;
  DeliverPiece(buf_ + pos_, n, consumed, text, len);
  return n > 0 || limit == 0;
}

std::size_t FileReader::Read(void* dst, std::size_t n) {
  RestoreTerminated();
  char* out = static_cast<char*>(dst);
  std::size_t got = 0;
  while (got < n) {
    if (pos_ >= len_ && !Fill()) break;
    std::size_t take = len_ - pos_;
    if (take > n - got) take = n - got;
    std::memcpy(out + got, buf_ + pos_, take);
    pos_ += take;
    got += take;
  }
  return got;
}

std::string ZeroLinesMessage(int zero_lines, const char* path, const char* level) {
  if (zero_lines == 0) return {};
  return Format(
      "\r\n%s! %d lines of %s hold zero bytes; each was read only up to its first zero byte.",
      level, zero_lines, path);
}

// ---------------------------------------------------------------- writing

FileWriter::~FileWriter() { Discard(); }

void FileWriter::Fail(const char* what, int err) {
  if (!failed_) reason_ = Describe(what, err);
  failed_ = true;
}

void FileWriter::Refuse(std::string reason) {
  reason_ = std::move(reason);
  refused_ = true;
  failed_ = true;
}

void FileWriter::CloseDirs() {
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
  if (keep_dir_ >= 0) close(keep_dir_);
  keep_dir_ = -1;
}

bool FileWriter::Create(Env& env, const char* path, Mode mode, AtLink links) {
  Discard();
  failed_ = false;
  refused_ = false;
  reason_.clear();
  mode_ = mode;
  buffer_.clear();
  keep_fault_.clear();
  std::string real;
  if (!env.MapPath(path, &real)) {
    reason_ = "drive not mapped";
    failed_ = true;
    return false;
  }
  Place place;
  PathWalk walk;
  if (!walk.Resolve(real, links == AtLink::kFollow, &place)) {
    if (!walk.refusal.empty()) {
      Refuse(walk.refusal);
    } else {
      Fail(walk.err == ELOOP ? "cannot follow the link" : "cannot create", walk.err);
    }
    return false;
  }
  target_ = Join(place.dir_path, place.name);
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

void FileWriter::AppendBytes(const char* data, std::size_t n) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(data, n);
  if (buffer_.size() >= kWriteBuffer) FlushBuffer();
}

void FileWriter::Write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  if (mode_ == Mode::kBinary) {
    AppendBytes(p, n);
    return;
  }
  const char* end = p + n;
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (nl == nullptr) {
      AppendBytes(p, static_cast<std::size_t>(end - p));
      break;
    }
    AppendBytes(p, static_cast<std::size_t>(nl - p));
    AppendBytes("\r\n", 2);
    p = nl + 1;
  }
}

void FileWriter::Print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = VFormat(fmt, ap);
  va_end(ap);
  Write(text.data(), text.size());
}

bool FileWriter::FlushBuffer() {
  if (!failed_ && !WriteAllTo(fd_, buffer_.data(), buffer_.size())) Fail("write error", errno);
  buffer_.clear();
  return !failed_;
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
    if (!MayKeepAt(at)) {
      keep_fault_ = kNotOrdinary;
    } else if (renameat(keep_dir_, kept.c_str(), keep_dir_, keep_name_.c_str()) != 0) {
      keep_fault_ = Describe("cannot rename", errno);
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
    keep_fault_ = "drive not mapped";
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
