// The text reader and the DOS line cutter. What it reads comes through
// the system's own read at an offset (os_files.h); every rule of the
// cutting is here.
#include "platform/text_reader.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "platform/format.h"
#include "platform/os_files.h"

namespace zep {

namespace {

constexpr std::size_t kReadBuffer = 1 << 16;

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

// The last LF among the `n` bytes at `p`, or nullptr.
const char* LastLineFeed(const char* p, std::size_t n) {
  while (n > 0) {
    if (p[--n] == '\n') return p + n;
  }
  return nullptr;
}

}  // namespace

FileReader::~FileReader() { Close(); }

bool FileReader::Open(Env& env, const char* path, AtLink links) {
  Close();
  failed_ = false;
  eof_ = false;
  zero_lines_ = 0;
  reason_.clear();
  read_fault_ = 0;
  std::string real;
  const int fd = OpenOrdinaryFile(env, path, &reason_, &size_, &absent_, &real, links, &refused_);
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
  if (fd_ >= 0) os::CloseFile(fd_);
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
    Fail(ErrorText("read error", read_fault_).c_str());
    return -1;
  }
  int err = 0;
  const long got = os::ReadAt(fd_, dst, n, at, &err);
  if (got < 0) Fail(ErrorText("read error", err).c_str());
  return got;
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
    if (const char* lf = LastLineFeed(buf_, n)) {
      *start = low + static_cast<std::uint64_t>(lf - buf_) + 1;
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

}  // namespace zep
