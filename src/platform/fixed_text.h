// Bounded writes into fixed character arrays.
//
// Every fixed text buffer of the program is written through these helpers.
// Each one takes the array itself, so it knows the size and can never write
// past it: a text that does not fit is cut at the buffer's width, and the
// result is always zero-terminated.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace zep {

// Copies `src` into `dst`, cut at the width of `dst`.
template <std::size_t N>
void SetText(char (&dst)[N], const char* src) {
  static_assert(N > 0);
  std::size_t n = std::strlen(src);
  if (n > N - 1) n = N - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

// Copies the `n` bytes at `src` to `dst` (they may overlap), reading and
// writing none beyond them. A short text (a token of a log line, say) moves
// in at most two loads and two stores, without a call.
inline void MoveBytes(char* dst, const char* src, std::size_t n) {
  const auto move = [&](auto word) {
    // Both ends are loaded before either is stored: overlapping is fine.
    decltype(word) head, tail;
    std::memcpy(&head, src, sizeof word);
    std::memcpy(&tail, src + n - sizeof word, sizeof word);
    std::memcpy(dst, &head, sizeof word);
    std::memcpy(dst + n - sizeof word, &tail, sizeof word);
  };
  if (n >= 8) {
    if (n <= 16) {
      move(std::uint64_t{});
    } else {
      std::memmove(dst, src, n);
    }
  } else if (n >= 4) {
    move(std::uint32_t{});
  } else if (n != 0) {
    const char first = src[0], middle = src[n / 2], last = src[n - 1];
    dst[0] = first;
    dst[n / 2] = middle;
    dst[n - 1] = last;
  }
}

// The `n` bytes (at most 8) at `src` as one word of this machine (little
// endian): the first in the lowest byte, zeros above the last. No byte
// beyond them is read.
inline std::uint64_t LowBytes(const char* src, std::size_t n) {
  const auto byte = [src](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(src[i])} << (8 * i);
  };
  if (n >= 4) {
    std::uint32_t head, tail;  // they overlap for fewer than 8: the same bytes
    std::memcpy(&head, src, sizeof head);
    std::memcpy(&tail, src + n - 4, sizeof tail);
    return head | std::uint64_t{tail} << (8 * (n - 4));
  }
  return n == 0 ? 0 : byte(0) | byte(n / 2) | byte(n - 1);
}

// Copies the characters of `text`, cut at the width of `dst` (for a token,
// whose length is known: no byte is looked at twice). In a field of 8 bytes
// or more, a text of fewer than 8 characters is written with zeros up to
// the field's 8th byte in one store: a reading of the field's first word
// (FieldKeyOrder) is then served by that store.
template <std::size_t N>
inline void SetText(char (&dst)[N], std::string_view text) {
  static_assert(N > 0);
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  if constexpr (N >= 8 && std::endian::native == std::endian::little) {
    if (n < 8) {
      const std::uint64_t word = LowBytes(text.data(), n);
      std::memcpy(dst, &word, sizeof word);
      return;
    }
  }
  MoveBytes(dst, text.data(), n);
  dst[n] = '\0';
}

// The same with the character `first` before the characters of `text`.
template <std::size_t N>
inline void SetText(char (&dst)[N], char first, std::string_view text) {
  static_assert(N > 1);
  const std::size_t n = text.size() < N - 2 ? text.size() : N - 2;
  if constexpr (N >= 8 && std::endian::native == std::endian::little) {
    if (n < 7) {
      const std::uint64_t word = static_cast<unsigned char>(first) | LowBytes(text.data(), n) << 8;
      std::memcpy(dst, &word, sizeof word);
      return;
    }
  }
  dst[0] = first;
  MoveBytes(dst + 1, text.data(), n);
  dst[n + 1] = '\0';
}

// Copies at most `count` characters of `src` (fewer if it ends first).
template <std::size_t N>
void SetTextN(char (&dst)[N], const char* src, std::size_t count) {
  static_assert(N > 0);
  std::size_t n = 0;
  while (n < count && n < N - 1 && src[n] != '\0') ++n;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

// Copies the whole of `src`, an array of the same width as `dst`, in one
// move: for a text known to fill its array up to the terminator (bytes
// after a terminator are copied as they are).
template <std::size_t N>
void CopyText(char (&dst)[N], const char (&src)[N]) {
  std::memcpy(dst, src, N);
}

// Appends `src` to the text in `dst`, cut at the width of `dst`.
template <std::size_t N>
void AppendText(char (&dst)[N], const char* src) {
  std::size_t used = strnlen(dst, N - 1);
  std::size_t n = std::strlen(src);
  if (n > N - 1 - used) n = N - 1 - used;
  std::memmove(dst + used, src, n);
  dst[used + n] = '\0';
}

// printf into `dst`, cut at its width. Returns the length the full text would
// have had, so a caller can tell that it was cut.
template <std::size_t N>
[[gnu::format(printf, 2, 3)]] int FormatText(char (&dst)[N], const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(dst, N, fmt, ap);
  va_end(ap);
  if (n < 0) dst[0] = '\0';
  return n;
}

// Length of the text in a fixed buffer, never reading past the buffer.
template <std::size_t N>
std::size_t TextLength(const char (&src)[N]) {
  return strnlen(src, N);
}

// Whether a fixed buffer holds its text's terminator within its width.
template <std::size_t N>
bool HasEnd(const char (&src)[N]) {
  return TextLength(src) < N;
}

}  // namespace zep
