// Finding the bytes that end a piece of DOS text: the scan shared by the
// text readers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zep {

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

// A piece in 16 bits: its length in the low 12 bits, then whether
// a CR LF ended it (the piece takes one byte more of the file than its
// length: the CR, read as LF, is its last character and the LF follows), and
// whether a zero byte lies inside it.
constexpr std::uint16_t kPieceLengthBits = 0x0fff;
constexpr std::uint16_t kPieceCrLf = 0x1000;
constexpr std::uint16_t kPieceZero = 0x2000;

enum class PieceCutResult { kPiece, kMore, kEnd };

struct PieceCut {
  std::uint16_t code = 0;
  std::size_t taken = 0;  // bytes of the file the piece takes up
  bool ctrlz = false;     // a Ctrl-Z follows it: the text ends there
  bool line_end = false;  // it ends with a line end (LF, or CR LF): a line starts after it
};

// The first piece of the `len` bytes at `b`, which start a piece, cut as
// FileReader::NextLine cuts it with room for `limit` characters. `end` says
// that no byte follows the `len` (the end of the file). kMore when the piece
// needs bytes beyond them; kEnd when there is no piece (no byte left, or a
// Ctrl-Z first). A CR LF that ends the piece becomes LF LF in `b`. May
// look at up to kScanOverrun bytes beyond the `len`.
inline PieceCutResult CutFirstPiece(char* b, std::size_t len, bool end, std::size_t limit,
                                    PieceCut* out) {
  std::size_t n = 0;
  bool zero = false;
  while (n < limit) {
    if (n >= len) {
      if (!end) return PieceCutResult::kMore;
      break;
    }
    const std::size_t span = len < limit ? len : limit;
    const std::size_t k = n + FindSpecial(b + n, span - n);
    if (k == span) {
      n = k;
      continue;
    }
    const char c = b[k];
    if (c == '\0') {
      zero = true;
      n = k + 1;
    } else if (c == '\n') {
      n = k + 1;
      out->line_end = true;
      break;
    } else if (c == '\x1a') {
      n = k;
      out->ctrlz = true;
      break;
    } else if (k + 1 >= len) {  // a CR whose next byte is not at hand
      if (!end) return PieceCutResult::kMore;
      n = k + 1;  // the last byte of the file: a lone CR stays
    } else if (b[k + 1] == '\n') {
      b[k] = '\n';
      out->code = kPieceCrLf;
      out->line_end = true;
      n = k + 1;
      break;
    } else {
      n = k + 1;  // a lone CR stays
    }
  }
  if (n == 0) return PieceCutResult::kEnd;
  out->code = static_cast<std::uint16_t>(out->code | n | (zero ? kPieceZero : 0));
  out->taken = n + ((out->code & kPieceCrLf) != 0 ? 1 : 0);
  return PieceCutResult::kPiece;
}

}  // namespace zep
