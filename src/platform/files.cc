#include "platform/files.h"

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

namespace zep {

namespace {

constexpr std::size_t kReadBuffer = 1 << 16;
constexpr std::size_t kWriteBuffer = 1 << 16;

// GetLine's fast path, where the machine stores words little-endian.
// CopyPlain(p, dst) looks at the 8 bytes at `p` for the first control byte
// (any byte below 0x1B: a line end, a CR, a Ctrl-Z, a tab...), copies the
// bytes before it to `dst` and returns their number, 8 when there is none.
// The bytes of `dst` past those copied keep what they held, as fgets leaves
// them. Elsewhere kPlainChunk is 0 and every byte takes the plain path.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr int kPlainChunk = 8;
#else
constexpr int kPlainChunk = 0;
#endif

inline int CopyPlain(const char* p, char* dst) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint64_t w, old;
  std::memcpy(&w, p, 8);
  // The top bit of each byte below 0x1B. The first byte marked is always
  // one of them; a byte after it may be marked without being one.
  std::uint64_t control = (w - kOnes * 0x1B) & ~w & kHigh;
  if (control == 0) {
    std::memcpy(dst, &w, 8);
    return 8;
  }
  int plain = std::countr_zero(control) / 8;
  std::uint64_t keep = ~std::uint64_t{0} << (plain * 8);
  std::memcpy(&old, dst, 8);
  old = (old & keep) | (w & ~keep);
  std::memcpy(dst, &old, 8);
  return plain;
}

std::string Describe(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

}  // namespace

bool FileExists(Env& env, const char* path) {
  std::string real;
  if (!env.MapPath(path, &real)) return false;
  struct stat st;
  return stat(real.c_str(), &st) == 0;
}

bool IsRegularFile(Env& env, const char* path) {
  std::string real;
  if (!env.MapPath(path, &real)) return false;
  struct stat st;
  return stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---------------------------------------------------------------- reading

FileReader::~FileReader() { Close(); }

bool FileReader::Open(Env& env, const char* path) {
  Close();
  failed_ = false;
  eof_ = false;
  ctrlz_ = false;
  reason_.clear();
  std::string real;
  if (!env.MapPath(path, &real)) {
    reason_ = "drive not mapped";
    return false;
  }
  int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason_ = Describe("cannot open", errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason_ = "not an ordinary file";
    close(fd);
    return false;
  }
  fd_ = fd;
  buf_ = static_cast<char*>(std::malloc(kReadBuffer));
  if (buf_ == nullptr) {
    reason_ = "out of memory";
    Close();
    return false;
  }
  pos_ = len_ = 0;
  return true;
}

void FileReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::free(buf_);
  buf_ = nullptr;
  pos_ = len_ = 0;
}

bool FileReader::Fill() {
  if (fd_ < 0 || eof_ || failed_) return false;
  // Keep what has not been consumed yet at the front.
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  for (;;) {
    ssize_t n = read(fd_, buf_ + len_, kReadBuffer - len_);
    if (n > 0) {
      len_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    failed_ = true;
    reason_ = Describe("read error", errno);
    return false;
  }
}

bool FileReader::GetLine(char* buf, int size) {
  if (fd_ < 0 || size <= 0 || failed_) return false;
  if (size == 1) {
    buf[0] = '\0';
    return !ctrlz_ && (pos_ < len_ || Fill());
  }
  int out = 0;
  const int limit = size - 1;
  while (out < limit && !ctrlz_) {
    if (pos_ >= len_ && !Fill()) break;
    const char* p = buf_ + pos_;
    const char* end = buf_ + len_;
    bool line_done = false;
    while (p < end && out < limit) {
      // Ordinary bytes go a chunk at a time up to the first control byte,
      // which is taken byte by byte below.
      if constexpr (kPlainChunk > 0) {
        while (end - p >= kPlainChunk && limit - out >= kPlainChunk) {
          int plain = CopyPlain(p, buf + out);
          p += plain;
          out += plain;
          if (plain < kPlainChunk) break;
        }
        if (p >= end || out >= limit) break;
      }
      char c = *p;
      if (c == '\n') {
        buf[out++] = '\n';
        ++p;
        line_done = true;
        break;
      }
      if (c == '\x1a') {
        ctrlz_ = true;
        break;
      }
      if (c == '\r') {
        // CR LF reads as LF: look at the next byte, which may lie beyond
        // the buffer.
        if (p + 1 >= end) {
          pos_ = static_cast<std::size_t>(p - buf_);
          Fill();
          p = buf_ + pos_;
          end = buf_ + len_;
          if (p + 1 >= end) {  // the file ends with a CR
            if (failed_) break;
            buf[out++] = '\r';
            ++p;
            continue;
          }
        }
        if (p[1] == '\n') {
          buf[out++] = '\n';
          p += 2;
          line_done = true;
          break;
        }
        buf[out++] = '\r';
        ++p;
        continue;
      }
      buf[out++] = c;
      ++p;
    }
    pos_ = static_cast<std::size_t>(p - buf_);
    if (line_done || failed_) break;
  }
  if (failed_) return false;
  buf[out] = '\0';
  return out > 0;
}

std::size_t FileReader::Read(void* dst, std::size_t n) {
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
  std::string dir = ".";
  std::size_t slash = target_.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : target_.substr(0, slash);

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
  temp_ = dir + "/.zep-new-XXXXXX";
  int fd = mkostemp(temp_.data(), O_CLOEXEC);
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

void FileWriter::Raw(const char* data, std::size_t n) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(data, n);
  if (buffer_.size() >= kWriteBuffer) FlushBuffer();
}

void FileWriter::Write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  if (mode_ == Mode::kBinary) {
    Raw(p, n);
    return;
  }
  const char* end = p + n;
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (nl == nullptr) {
      Raw(p, static_cast<std::size_t>(end - p));
      break;
    }
    Raw(p, static_cast<std::size_t>(nl - p));
    Raw("\r\n", 2);
    p = nl + 1;
  }
}

void FileWriter::Print(const char* fmt, ...) {
  char small[512];
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(copy);
    Write(small, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, copy);
  va_end(copy);
  Write(big.data(), static_cast<std::size_t>(n));
}

bool FileWriter::FlushBuffer() {
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0 && !failed_) {
    ssize_t n = write(fd_, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      Fail("write error", n < 0 ? errno : ENOSPC);
    }
  }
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
  if (!failed_ && rename(temp_.c_str(), target_.c_str()) != 0) Fail("cannot rename", errno);
  if (failed_) {
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // Make the rename itself durable.
  std::size_t slash = target_.rfind('/');
  std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

void FileWriter::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

}  // namespace zep
