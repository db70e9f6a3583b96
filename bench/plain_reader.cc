// zep_bench_plain: the yardstick of a first run. A plain single-thread
// reader of a bagger log that does only what a first run of zep must do
// with each line, and nothing of the rest of a run:
//
//   zep_bench_plain GBAG.LOG ZEP.DAT
//
// It reads the log with read(2) in blocks of 1 MB; at each line start it
// keeps the lines that begin with a space or "1" and a digit, takes their
// first three tokens (date, time, word), found 8 bytes at a time, and only
// then looks for the line's end; it passes over the lines whose date (a date
// of 4 characters with a leading "0") has no "-" at index 2, closes a day at
// every new date (the counters of the echos: a plain array), and records
// the packets of each "UNPACK:" stretch, the echo found by a binary search
// of a plain sorted array of the echo IDs that ZEP.DAT holds (the table a
// run over the same log wrote). Prints what it counted. Plain code, as
// plain code reaches the floor: nothing zep could not do, so that a ratio
// against it says what zep's own rules and structure cost.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr int kMaxEchos = 300;

// What a byte is to a token: part of one, a blank between two, or the LF
// that ends the line (the lines handed to Line end in one).
enum Kind : unsigned char { kToken, kBlank, kEnd };
struct Kinds {
  Kind of[256];
  constexpr Kinds() : of() {
    for (int c = 0; c < 256; ++c)
      of[c] = c == '\n' ? kEnd : (c == ' ' || (c >= '\t' && c <= '\r')) ? kBlank : kToken;
  }
};
constexpr Kinds kKinds;

// The next token at p: blanks passed over, then the bytes up to the next
// blank or the line's LF. A token can end only at a byte of at most 0x20,
// so the bytes are taken 8 at a time (the buffer has room for a word past
// the last LF).
const char* Token(const char*& p, std::size_t* len) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  while (kKinds.of[static_cast<unsigned char>(*p)] == kBlank) ++p;
  const char* start = p;
  for (;;) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const std::uint64_t low = (w - kOnes * 0x21) & ~w & kHigh;
    if (low == 0) {
      p += sizeof w;
      continue;
    }
    p += std::countr_zero(low) / 8;
    if (kKinds.of[static_cast<unsigned char>(*p)] != kToken) break;
    ++p;
  }
  *len = static_cast<std::size_t>(p - start);
  return start;
}

bool SameNoCase(const char* a, std::size_t len, const char* word) {
  const std::size_t n = std::strlen(word);
  if (len != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

unsigned char Upper(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// An echo ID as a whole number, the first character in the top byte.
std::uint64_t IdKey(const char* id, std::size_t n) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8 && i < n && id[i] != '\0'; ++i) {
    key |= std::uint64_t{Upper(id[i])} << (56 - 8 * i);
  }
  return key;
}

struct Counts {
  long lines = 0;
  long dated = 0;
  long days = 0;
  long receipts = 0;
  long duplicates = 0;
};

struct Echos {
  std::vector<std::uint64_t> ids;  // sorted
  std::int16_t no_days[kMaxEchos] = {};
  unsigned char got[kMaxEchos] = {};
  char day[kMaxEchos][5] = {};
};

struct Reader {
  Echos echos;
  Counts counts;
  char last_date[8] = {};
  std::size_t last_len = 0;
  bool dated = false;
  bool unpacking = false;

  void CloseDay() {
    ++counts.days;
    const int n = static_cast<int>(echos.ids.size());
    for (int i = 0; i < n; ++i) {
      if (echos.got[i] != 0) {
        echos.no_days[i] = 0;
      } else if (echos.no_days[i] < INT16_MAX) {
        ++echos.no_days[i];
      }
      echos.got[i] = 0;
    }
  }

  void Receipt(const char* w, std::size_t len) {
    if (len < 12) return;
    // The echo ID E<10><11>/<5><6><7> as IdKey gives it.
    std::uint64_t key = std::uint64_t{'E'} << 56 | std::uint64_t{'/'} << 32;
    key |= std::uint64_t{Upper(w[10])} << 48 | std::uint64_t{Upper(w[11])} << 40;
    key |= std::uint64_t{Upper(w[5])} << 24 | std::uint64_t{Upper(w[6])} << 16 |
           std::uint64_t{Upper(w[7])} << 8;
    int low = 0;
    int high = static_cast<int>(echos.ids.size()) - 1;
    int i = -1;
    while (low <= high) {
      const int mid = (low + high) / 2;
      const std::uint64_t id = echos.ids[mid];
      if (id == key) {
        i = mid;
        break;
      }
      if (id < key) {
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    if (i < 0) return;
    if (echos.got[i] != 0) {
      ++counts.duplicates;
      return;
    }
    echos.got[i] = 1;
    std::memcpy(echos.day[i], w + 1, 4);
    ++counts.receipts;
  }

  // The line at p, which ends in a LF at or before `last`; gives that LF.
  const char* Line(const char* p, const char* last) {
    ++counts.lines;
    if ((p[0] != ' ' && p[0] != '1') || p[1] < '0' || p[1] > '9') {
      return static_cast<const char*>(std::memchr(p, '\n', last + 1 - p));
    }
    std::size_t dl, tl, wl;
    const char* d = Token(p, &dl);
    Token(p, &tl);
    const char* w = Token(p, &wl);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', last + 1 - p));
    // A date of 4 characters is read with a leading "0".
    const std::size_t dash = dl == 4 ? 1 : 2;
    if (dl <= dash || d[dash] != '-') return nl;
    ++counts.dated;
    if (dl > sizeof last_date) dl = sizeof last_date;
    if (!dated || dl != last_len || std::memcmp(d, last_date, dl) != 0) {
      if (dated) CloseDay();
      std::memcpy(last_date, d, dl);
      last_len = dl;
      dated = true;
    }
    if (wl == 0) return nl;
    if (w[0] == 'U' || w[0] == 'u') {
      if (SameNoCase(w, wl, "UNPACK:")) unpacking = true;
    } else if (w[0] == 'P' || w[0] == 'p') {
      if (SameNoCase(w, wl, "PACK:")) unpacking = false;
    } else if (unpacking && (w[0] == 'E' || w[0] == 'Q')) {
      Receipt(w, wl);
    }
    return nl;
  }
};

bool ReadIds(const char* path, std::vector<std::uint64_t>* ids) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char rec[91];
  bool first = true;
  while (std::fread(rec, 1, sizeof rec, f) == sizeof rec) {
    if (!first && ids->size() < kMaxEchos)
      ids->push_back(IdKey(reinterpret_cast<char*>(rec + 2), 8));
    first = false;
  }
  std::fclose(f);
  std::sort(ids->begin(), ids->end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zep_bench_plain GBAG.LOG ZEP.DAT\n");
    return 2;
  }
  static Reader reader;
  if (!ReadIds(argv[2], &reader.echos.ids)) {
    std::perror(argv[2]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  // Two blocks, and room for a word past the LF put after the last byte.
  std::vector<char> buf(kBlock * 2 + 16);
  std::size_t have = 0;  // the bytes of a line begun in the block before
  for (;;) {
    const ssize_t got = read(fd, buf.data() + have, kBlock);
    if (got < 0) {
      std::perror(argv[1]);
      return 2;
    }
    const char* p = buf.data();
    char* end = buf.data() + have + got;
    *end = '\n';  // no token runs past the bytes read
    if (got == 0) {
      if (p < end) reader.Line(p, end);  // the last line may have no LF of its own
      break;
    }
    if (const void* last = memrchr(p, '\n', end - p)) {
      while (p <= last) p = reader.Line(p, static_cast<const char*>(last)) + 1;
    }
    have = static_cast<std::size_t>(end - p);
    if (have >= kBlock) {  // a line of a megabyte or more: cut there
      reader.Line(p, end);
      have = 0;
    }
    std::memmove(buf.data(), p, have);
  }
  close(fd);
  const Counts& c = reader.counts;
  long silent = 0;
  for (std::size_t i = 0; i < reader.echos.ids.size(); ++i) silent += reader.echos.no_days[i];
  std::printf(
      "lines %ld, dated %ld, days %ld, receipts %ld (%ld further), echos %zu, days without mail "
      "%ld\n",
      c.lines, c.dated, c.days, c.receipts, c.duplicates, reader.echos.ids.size(), silent);
  return 0;
}
