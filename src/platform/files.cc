#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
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

// The directory of a Linux path: "." for a bare name.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links in the place of `path` to the file they end at,
// which need not exist yet; 0, or the error that stopped it (ELOOP for a
// loop).
int FollowLinks(std::string* path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(path->c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == to.size()) return ENAMETOOLONG;  // grew meanwhile
    to.resize(static_cast<std::size_t>(n));
    *path = to[0] == '/' ? to : DirectoryOf(*path) + "/" + to;
  }
  return ELOOP;
}

// The temporary files of FileWriter: ".zep-new-" and the six characters
// that mkostemp puts in place of XXXXXX.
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

// Removes the temporary files in `dir` that a run which did not finish
// (killed while writing) left there: ordinary files named as FileWriter
// names them and untouched for more than an hour, longer than any run
// lasts. Says each on the console.
void RemoveLeftovers(Env& env, const std::string& dir) {
  constexpr std::time_t kStale = std::time_t{60} * 60;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const struct dirent* e = readdir(d)) {
    if (!IsTempName(e->d_name)) continue;
    const std::string path = (dir == "/" ? "" : dir) + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime <= kStale) continue;
    if (unlink(path.c_str()) == 0) {
      env.Say("\r\nRemoved %s, left there by a run that did not finish.", path.c_str());
    }
  }
  closedir(d);
}

// A new file of no name yet taken in `dir`, made empty: its descriptor, or
// -1 with errno set.
int NewFileIn(const std::string& dir, std::string* name) {
  *name = dir + "/" + kTempPrefix + "XXXXXX";
  return mkostemp(name->data(), O_CLOEXEC);
}

// A hard link to `from` under a new name in `dir`. The name is taken by a
// new empty file first and the link put in its place, so that it is no name
// anything else uses.
bool LinkUnderNewName(const std::string& from, const std::string& dir, std::string* name) {
  for (int tries = 0; tries < 8; ++tries) {
    const int fd = NewFileIn(dir, name);
    if (fd < 0) return false;
    close(fd);
    unlink(name->c_str());
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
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

// A copy of `from`, with its permissions, flushed to disk under a new name
// in `dir`. False with `reason` and no new file left.
bool CopyUnderNewName(const std::string& from, const std::string& dir, std::string* name,
                      std::string* reason) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *reason = Describe("cannot open", errno);
    return false;
  }
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = "not an ordinary file";
    close(in);
    return false;
  }
  const int out = NewFileIn(dir, name);
  if (out < 0) {
    *reason = Describe("cannot create", errno);
    close(in);
    return false;
  }
  if (fchmod(out, st.st_mode & 07777) != 0) {
    // Not fatal: the copy is still made, with mkstemp's permissions.
  }
  static constexpr std::size_t kBlock = 1 << 16;
  std::string block(kBlock, '\0');
  const char* failed = nullptr;
  int err = 0;
  for (;;) {
    ssize_t n = read(in, block.data(), kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || !WriteAllTo(out, block.data(), static_cast<std::size_t>(n))) {
      failed = n < 0 ? "read error" : "write error";
      err = errno;
      break;
    }
  }
  if (failed == nullptr && fsync(out) != 0) {
    failed = "cannot flush to disk";
    err = errno;
  }
  if (close(out) != 0 && failed == nullptr) {
    failed = "cannot close";
    err = errno;
  }
  close(in);
  if (failed != nullptr) {
    *reason = Describe(failed, err);
    unlink(name->c_str());
    return false;
  }
  return true;
}

}  // namespace

bool KeepFileAs(const std::string& from, const std::string& keep, KeepBy by, std::string* reason) {
  struct stat st;
  if (lstat(keep.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *reason = "not an ordinary file";
    return false;
  }
  const std::string dir = DirectoryOf(keep);
  std::string name;
  const bool linked = by == KeepBy::kLinkOrCopy && LinkUnderNewName(from, dir, &name);
  if (!linked && !CopyUnderNewName(from, dir, &name, reason)) return false;
  if (rename(name.c_str(), keep.c_str()) != 0) {
    *reason = Describe("cannot rename", errno);
    unlink(name.c_str());
    return false;
  }
  // Where `keep` was already a link to `from`, the rename did nothing and
  // the new name is still there.
  unlink(name.c_str());
  return true;
}

bool IsAbsence(int err) { return err == ENOENT || err == ENOTDIR; }

namespace {

// stat, or the error Env::FileFault puts in its place (errno set).
int StatAt(Env& env, const std::string& real, struct stat* st) {
  if (const int fault = env.FileFault(real, Env::FileCall::kStat); fault != 0) {
    errno = fault;
    return -1;
  }
  return stat(real.c_str(), st);
}

// OpenOrdinaryFile, which also gives the Linux path of `path` in `real`.
int OpenMapped(Env& env, const char* path, std::string* real, std::string* reason,
               std::uint64_t* size, bool* absent) {
  *absent = false;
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
  if (StatAt(env, *real, &st) != 0) {
    *absent = IsAbsence(errno);
    *reason = Describe("cannot open", errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = "not an ordinary file";
    return -1;
  }
  const int fault = env.FileFault(*real, Env::FileCall::kOpen);
  const int fd =
      fault != 0 ? -1 : open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = fault != 0 ? fault : errno;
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

// ---------------------------------------------------------------- reading

int OpenOrdinaryFile(Env& env, const char* path, std::string* reason, std::uint64_t* size,
                     bool* absent) {
  bool none = false;
  std::string real;
  return OpenMapped(env, path, &real, reason, size, absent != nullptr ? absent : &none);
}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(Env& env, const char* path) {
  Close();
  failed_ = false;
  eof_ = false;
  zero_lines_ = 0;
  reason_.clear();
  read_fault_ = 0;
  std::string real;
  const int fd = OpenMapped(env, path, &real, &reason_, &size_, &absent_);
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

bool FileWriter::Create(Env& env, const char* path, Mode mode) {
  Discard();
  failed_ = false;
  reason_.clear();
  mode_ = mode;
  buffer_.clear();
  if (!env.MapPath(path, &target_)) {
    reason_ = "drive not mapped";
    failed_ = true;
    return false;
  }
  // A link in the file's place (a report linked into a bulletin directory)
  // stays: the file it ends at is the one replaced.
  if (const int err = FollowLinks(&target_); err != 0) {
    Fail("cannot follow the link", err);
    return false;
  }
  const std::string dir = DirectoryOf(target_);
  RemoveLeftovers(env, dir);
  keep_.clear();
  keep_fault_.clear();

  mode_t perms = 0666;
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Fail("cannot create", EISDIR);
      return false;
    }
    if ((st.st_mode & 0222) == 0) {
      Fail("cannot replace a read-only file", EACCES);
      return false;
    }
    perms = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    perms = 0666 & ~mask;
  }
  int fd = NewFileIn(dir, &temp_);
  if (fd < 0) {
    Fail("cannot create", errno);
    temp_.clear();
    return false;
  }
  if (fchmod(fd, perms) != 0) {
    // Not fatal: the file is still written, with mkstemp's permissions.
  }
  fd_ = fd;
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
  // The old file is kept before its name goes to the new one, so that it is
  // whole under one name or the other at every moment.
  struct stat st;
  if (!failed_ && !keep_.empty() && stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    KeepFileAs(target_, keep_, KeepBy::kLinkOrCopy, &keep_fault_);
  }
  if (!failed_ && rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot rename", errno);
  if (failed_) {
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // Make the renames themselves durable.
  int dfd = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

void FileWriter::KeepOldAs(Env& env, const char* path) {
  keep_fault_.clear();
  keep_.clear();
  if (!env.MapPath(path, &keep_)) {
    keep_.clear();
    keep_fault_ = "drive not mapped";
  }
}

void FileWriter::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

}  // namespace zep
