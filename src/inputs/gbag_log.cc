#include "inputs/gbag_log.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "inputs/packet_name.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/stretch_reader.h"

namespace zep {

namespace {

// The log may be hundreds of megabytes: the work per line is kept small.
// Nothing is allocated, every line is looked at once per pass, and a line
// that begins like the last dated line is known to carry its date.

// The line filter: a space or "1", then a digit.
inline bool IsConsidered(const char* g) {
  return (g[0] == ' ' || g[0] == '1') && g[1] >= '0' && g[1] <= '9';
}

// The index of the first byte (in memory order) of a word read from memory
// whose high bit is set.
inline int FirstMarkedByte(std::uint64_t marks) {
  const int bit = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                             : std::countl_zero(marks);
  return bit / 8;
}

// Byte `i` (in memory order) of a word read from memory.
inline char ByteOfWord(std::uint64_t word, int i) {
  const int shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
  return static_cast<char>(word >> shift);
}

// The high bit of every byte of `w` that is 0x20 or below (white space and
// the terminator among them); no carry crosses from one byte to the next.
inline std::uint64_t LowBytes(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = kOnes * 0x7f;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  return ~(((w & kLow7) + kOnes * (0x80 - 0x21)) | w) & kHigh;
}

// Whether a byte of 0x20 or below ends a token: white space or the
// terminator (bits 0, 9 to 13 and 32).
inline bool EndsToken(char low) {
  constexpr std::uint64_t kEnders = 1ULL | (0x1fULL << 9) | (1ULL << 32);
  return ((kEnders >> static_cast<unsigned char>(low)) & 1) != 0;
}

// Where the token that begins at `s` ends: at the first white space or the
// terminator. `limit` is the end of the buffer that holds the line, up to
// which whole words of 8 bytes may be looked at.
inline const char* TokenEnd(const char* s, const char* limit) {
  while (s + 8 <= limit) {
    std::uint64_t w;
    std::memcpy(&w, s, sizeof w);
    const std::uint64_t low = LowBytes(w);
    if (low == 0) {
      s += 8;
      continue;
    }
    // The byte taken from the word already read, not loaded again.
    const int at = FirstMarkedByte(low);
    const char c = ByteOfWord(w, at);
    s += at;
    if (EndsToken(c)) return s;
    ++s;  // a control character inside the token
  }
  while (*s != '\0' && !IsWhite(*s)) ++s;
  return s;
}

// The first byte at or after `s` that is no white space.
inline const char* SkipWhite(const char* s) {
  while (IsWhite(*s)) ++s;
  return s;
}

// Whether the token at `s` (no white space, in a buffer that may be read up
// to `limit`, at least 16 bytes on) has 12 characters or more.
inline bool HasTwelve(const char* s, const char* limit) {
  std::uint64_t w[2];
  std::memcpy(w, s, sizeof w);
  // Only the first 4 bytes of the second word count.
  constexpr std::uint64_t kFirstFour =
      std::endian::native == std::endian::little ? 0xffffffffULL : 0xffffffffULL << 32;
  if ((LowBytes(w[0]) | (LowBytes(w[1]) & kFirstFour)) == 0) return true;
  return TokenEnd(s, limit) - s >= 12;  // a control byte inside it, or a shorter token
}

// The next token of `*p` (the line held in a buffer that ends at `limit`):
// its start, and its length in `*len`; `*p` moves past it.
inline const char* NextToken(const char** p, std::size_t* len, const char* limit) {
  const char* s = SkipWhite(*p);
  const char* end = TokenEnd(s, limit);
  *len = static_cast<std::size_t>(end - s);
  *p = end;
  return s;
}

// The same for a zero-terminated text that may end its buffer.
inline const char* NextToken(const char** p, std::size_t* len) { return NextToken(p, len, *p); }

// A date or time token in its normal form: one of exactly 4 characters gets
// a leading "0".
template <std::size_t N>
void Normalise(char (&out)[N], const char* token, std::size_t len) {
  static_assert(N > 5);
  if (len == 4) {
    out[0] = '0';
    std::memcpy(out + 1, token, 4);
    out[5] = '\0';
  } else {
    SetTextN(out, token, len);
  }
}

// A date or time as the stamp holds it: at most 7 characters (a longer one
// is cut, and compared as cut, so that the stamp holds what was compared).
// The characters are kept in one word, the first in the lowest byte and
// zero bytes after the last, so that equal words are equal texts.
class Text8 {
 public:
  // From a token of `len` characters, in its normal form: a token of exactly
  // 4 characters gets a leading "0". `limit` is the end of the buffer that
  // holds the token, up to which a whole word of 8 bytes may be read.
  void SetToken(const char* token, std::size_t len, const char* limit) {
    if constexpr (std::endian::native == std::endian::little) {
      if (token + 8 <= limit) {
        // The characters in one read, the first in the lowest byte.
        std::uint64_t w;
        std::memcpy(&w, token, sizeof w);
        if (len == 4) {
          bits_ = '0' | (w & 0xffffffffULL) << 8;
        } else {
          const std::size_t kept = len < 7 ? len : 7;
          bits_ = w & ((std::uint64_t{1} << (8 * kept)) - 1);
        }
        return;
      }
    }
    SetToken(token, len);
  }
  void SetToken(const char* token, std::size_t len) {
    bits_ = 0;
    int at = 0;
    if (len == 4) bits_ = '0', at = 1;
    for (std::size_t i = 0; i < len && at < 7; ++i, ++at) bits_ |= Byte(token[i]) << (8 * at);
  }
  // From a zero-terminated text.
  void Set(const char* src) {
    bits_ = 0;
    for (int at = 0; at < 7 && src[at] != '\0'; ++at) bits_ |= Byte(src[at]) << (8 * at);
  }
  char At(int i) const { return static_cast<char>(bits_ >> (8 * i)); }
  // Dated: "-" at index 2.
  bool IsDate() const { return At(2) == '-' && At(0) != '\0' && At(1) != '\0'; }
  // A time that begins with "24" begins with "00" instead.
  void MidnightAs00() {
    if ((bits_ & 0xffff) == ('2' | ('4' << 8))) bits_ = (bits_ & ~std::uint64_t{0xffff}) | 0x3030;
  }
  // The text, zero-terminated.
  void Get(char (&out)[8]) const {
    for (int i = 0; i < 8; ++i) out[i] = At(i);
  }
  bool operator==(const Text8& other) const { return bits_ == other.bits_; }
  // The characters as one word, and back.
  std::uint64_t Bits() const { return bits_; }
  static Text8 FromBits(std::uint64_t bits) {
    Text8 text;
    text.bits_ = bits;
    return text;
  }
  // A number whose order is the key order of the texts: the letters a to z
  // folded to A to Z, the first character in the highest byte.
  std::uint64_t OrderKey() const {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLow7 = kOnes * 0x7f;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    // The high bit of each byte from 'a' to 'z' (no carry crosses a byte).
    const std::uint64_t low7 = bits_ & kLow7;
    const std::uint64_t at_least_a = (low7 + kOnes * (0x80 - 'a')) & ~bits_ & kHigh;
    const std::uint64_t above_z = (low7 + kOnes * (0x80 - 'z' - 1)) & ~bits_ & kHigh;
    const std::uint64_t folded = bits_ - ((at_least_a & ~above_z) >> 2);  // 0x80 >> 2 = 0x20
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) key |= ((folded >> (8 * i)) & 0xff) << (8 * (7 - i));
    return key;
  }

 private:
  static std::uint64_t Byte(char c) { return static_cast<unsigned char>(c); }
  std::uint64_t bits_ = 0;
};

// The key comparison of two such texts (letters a to z as A to Z, bytes
// unsigned, the text that ends first the smaller), on whole words: with the
// letters folded and the first character made the most significant byte,
// text order is number order.
inline int Compare(const Text8& x, const Text8& y) {
  if (x == y) return 0;
  const std::uint64_t a = x.OrderKey();
  const std::uint64_t b = y.OrderKey();
  return (a > b) - (a < b);
}

// The leading number of a text (an optional sign, then digits), or
// `fallback` when it has no digit.
int ParseNumber(const char* text, int fallback) {
  int sign = 1;
  if (*text == '-' || *text == '+') sign = *text++ == '-' ? -1 : 1;
  if (*text < '0' || *text > '9') return fallback;
  long value = 0;
  for (; *text >= '0' && *text <= '9' && value < 100000; ++text) value = value * 10 + (*text - '0');
  return static_cast<int>(sign * value);
}

// The run's own day, from the run-state texts.
struct RunDay {
  int year = 0;
  Text8 md;  // mm-dd
};

RunDay RunDayOf(const RunState& rs) {
  RunDay run;
  run.year = ParseNumber(rs.year, 0);
  char md[8];
  FormatText(md, "%02d-%02d", ParseNumber(rs.month, 0) % 100, ParseNumber(rs.day, 0) % 100);
  run.md.Set(md);
  return run;
}

// A word read from memory with its first `n` bytes (1 to 8, in memory
// order) kept: the bits to keep.
inline std::uint64_t HeadMask(std::size_t n) {
  const std::uint64_t low = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
  if constexpr (std::endian::native == std::endian::little) return low;
  return n >= 8 ? low : ~(~std::uint64_t{0} >> (8 * n));
}

// The dates of the considered lines of a stretch, one line after the other;
// a line that begins with the same bytes as the last dated line, up to and
// including the one after its date token, is known to carry its date.
class DateReader {
 public:
  struct Line {
    bool same;         // the same date as the last dated line, read off its first bytes
    const char* rest;  // the line after its date token
  };

  // For a considered line `g` (zero-terminated, in a buffer that may be
  // read up to `limit`, at least 8 bytes): false when it is not dated;
  // otherwise true, with the line's date in date().
  bool Read(const char* g, const char* limit, Line* line) {
    std::uint64_t head;
    std::memcpy(&head, g, sizeof head);
    if (mask_ != 0 && (head & mask_) == head_) {
      *line = Line{true, g + token_end_};
      return true;
    }
    const char* p = g;
    std::size_t len;
    const char* token = NextToken(&p, &len, limit);
    Text8 date;
    date.SetToken(token, len);
    if (!date.IsDate()) return false;
    date_ = date;
    token_end_ = static_cast<std::size_t>(p - g);
    mask_ = 0;
    if (token_end_ + 1 <= sizeof head) {
      mask_ = HeadMask(token_end_ + 1);
      head_ = head & mask_;
    }
    *line = Line{false, p};
    return true;
  }

  const Text8& date() const { return date_; }

 private:
  Text8 date_;
  std::uint64_t head_ = 0;
  std::uint64_t mask_ = 0;
  std::size_t token_end_ = 0;
};

// The years of the dated lines, one line after the other, counted from the
// first (year 0): each time the month-day goes down from one dated line to
// the next, a new year begins.
class YearCount {
 public:
  // Takes the date of the next dated line: true when it is the date of the
  // dated line before it (nothing changes then); otherwise `*opens` says
  // whether the line is the first of a year.
  bool Take(const Text8& date, bool* opens) {
    if (dated_ && date == date_) return true;
    *opens = !dated_ || Compare(date, date_) < 0;
    if (dated_ && *opens) ++year_;
    dated_ = true;
    date_ = date;
    return false;
  }
  bool Take(const Text8& date) {
    bool opens;
    return Take(date, &opens);
  }
  // Goes on as if the dated line before the next one had been of `year`
  // and nothing more were known of it.
  void StartAt(int year) {
    dated_ = false;
    year_ = year;
  }
  bool dated() const { return dated_; }
  int year() const { return year_; }
  const Text8& date() const { return date_; }

 private:
  bool dated_ = false;
  int year_ = 0;
  Text8 date_;
};

// The time of the last dated line whose time was read, and the bytes it
// begins with up to and including the one after the time token (when they
// are at most 16): a line of the same date that begins with the same bytes
// has the same time, and its rest starts at the same place.
class TimeReader {
 public:
  // For the line `g` (zero-terminated, in a buffer that may be read up to
  // `limit`, at least 16 bytes), whose date token ends at `rest`: its time
  // (as the stamp holds it, "24" read as "00") and its key; `*rest` moves
  // past the time token. `same_date` says whether the line has the date of
  // the line before it that was handed here.
  void Read(const char* g, const char* limit, bool same_date, const char** rest) {
    std::uint64_t head[2];
    std::memcpy(head, g, sizeof head);
    if (same_date && end_ != 0 && (head[0] & mask_[0]) == bytes_[0] &&
        (head[1] & mask_[1]) == bytes_[1]) {
      *rest = g + end_ - 1;
      return;
    }
    std::size_t len;
    const char* token = NextToken(rest, &len, limit);
    time_.SetToken(token, len, limit);
    time_.MidnightAs00();
    key_ = time_.OrderKey();
    end_ = static_cast<std::size_t>(*rest - g) + 1;
    if (end_ > sizeof head) {
      end_ = 0;
      return;
    }
    mask_[0] = HeadMask(end_ < 8 ? end_ : 8);
    mask_[1] = end_ > 8 ? HeadMask(end_ - 8) : 0;
    bytes_[0] = head[0] & mask_[0];
    bytes_[1] = head[1] & mask_[1];
  }
  const Text8& time() const { return time_; }
  std::uint64_t key() const { return key_; }

 private:
  Text8 time_;
  std::uint64_t key_ = 0;
  std::size_t end_ = 0;  // the number of bytes in bytes_, 0 for none
  std::uint64_t bytes_[2] = {};
  std::uint64_t mask_[2] = {};
};

// The year of the log's first dated line, from the date of its last dated
// line and its year count: the last line belongs to the run year, or to the
// year before when its month-day is later than the run's.
int FirstYear(const RunDay& run, int years, const Text8& last_date) {
  int last_year = run.year;
  if (Compare(last_date, run.md) > 0) --last_year;
  return last_year - years;
}

// The echo of a packet name, found by bSearch; false when the table holds
// none (or the name is too short to carry one).
bool FindPacketEcho(const RunState& rs, const char* name, std::size_t len, int* pos) {
  char key[8];
  char day[5];
  if (!ReadPacketName(name, len, key, day)) return false;
  int found = 0;
  bSearch(rs.table, key, pos, &found);
  return found == 1;
}

// A receipt for the echo record `rec`, of a packet whose receipt day (the
// characters 1 to 4 of its name) is `day`.
void Receipt(Data& rec, const char (&day)[4]) {
  if (rec.ConRec != 0) {
    rec.RecDup = 1;
    return;
  }
  rec.ConRec = 1;
  std::memcpy(rec.EchoDay, day, 4);  // four characters and the terminator
  rec.EchoDay[4] = '\0';
  static_assert(sizeof rec.EchoDay == 5);
  rec.NoDays = 0;
}

// Where a line a reader gave (`len` characters at `g`) may be read up to, in
// words.
inline const char* LineLimit(const char* g, std::size_t len) {
  static_assert(StretchReader::kLineSlack >= 16);
  return g + len + 16;
}

// ------------------------------------------------------------ first pass

// Where reading can start in one year of the log: at its first dated line
// on or after the stamp date or, when the year has none, at the first dated
// line of the next year.
struct YearStart {
  int year = -1;  // the year this entry stands for
  bool set = false;
  std::uint64_t offset = 0;
  int line_year = 0;  // the year of the line at `offset`
};

// Only the last years can hold the stamp, since the stamp is never later
// than the run that wrote it; for an older stamp reading starts at the top.
constexpr int kYearsKept = 64;

struct LogShape {
  YearCount dates;
  std::uint64_t end = 0;  // where the reading ended
  YearStart starts[kYearsKept];
};

// A worker's reading of the first pass: for each dated line whose date is
// not that of the dated line before it, two units: the line's offset and its
// date (a Text8 word).
class DateWork : public StretchReader::Work {
 public:
  void Begin() override {
    dates_ = DateReader{};
    have_ = false;
  }
  bool Piece(const char* g, std::size_t len, std::uint64_t offset,
             StretchReader::Units& out) override {
    if (!out.Room(2)) return false;
    DateReader::Line line;
    if (!IsConsidered(g) || !dates_.Read(g, LineLimit(g, len), &line) || line.same) return true;
    if (have_ && dates_.date() == last_) return true;
    have_ = true;
    last_ = dates_.date();
    out.Push(offset);
    out.Push(last_.Bits());
    return true;
  }

 private:
  DateReader dates_;
  bool have_ = false;
  Text8 last_;
};

// Reads the log once through for the dates of its dated lines. False on a
// read error.
bool ScanYears(StretchReader& in, const Text8& stamp_date, LogShape* shape) {
  const StretchReader::Unit* units;
  std::size_t count;
  while (in.Next(&units, &count)) {
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      const std::uint64_t offset = units[i];
      const Text8 date = Text8::FromBits(units[i + 1]);
      bool opens;
      if (shape->dates.Take(date, &opens)) continue;
      const int year = shape->dates.year();
      if (opens) {
        if (year > 0) {
          YearStart& before = shape->starts[(year - 1) % kYearsKept];
          if (before.year == year - 1 && !before.set)
            before = YearStart{year - 1, true, offset, year};
        }
        shape->starts[year % kYearsKept] = YearStart{year, false, 0, 0};
      }
      YearStart& here = shape->starts[year % kYearsKept];
      if (!here.set && Compare(date, stamp_date) >= 0) here = YearStart{year, true, offset, year};
    }
  }
  shape->end = in.End();
  return !in.Failed();
}

// ------------------------------------------------------------ second pass

// The second pass (the only one with a fresh stamp) reads the log on a few
// worker threads, each taking a stretch of it. What a line holds is read off
// on the worker; the reader then goes through the lines in order, with the
// stamp, the years, the day closes and the receipts, which depend on every
// line before. A worker puts for each dated line one unit:
//
//   bit 0       kNewDateTime: the date and the time (Text8 words) follow in
//               the next two units (they differ from the line before)
//   bits 1-2    the word: kOther, kUnpack ("UNPACK:"), kPack ("PACK:") or
//               kPacket (E or Q and at least 12 characters)
//   bits 16-31  for a packet, the echo's place in the table, kNoEcho, or
//               kAsk: the search would look at record 0, which changes while
//               the log is read, so the reader searches itself, with the
//               characters 4 to 11 of the name in one more unit
//   bits 32-63  for a packet, its receipt day (the characters 1 to 4)
using Unit = StretchReader::Unit;
constexpr Unit kNewDateTime = 1;
enum Word : unsigned { kOther = 0, kUnpack = 1, kPack = 2, kPacket = 3 };
constexpr std::int16_t kNoEcho = -1;
constexpr std::int16_t kAsk = -3;
// A line of the date and time of the line before, a packet of an echo the
// table holds: its unit has only the word and a place of 0 or more.
constexpr Unit kShortWayMask = 0xff | Unit{0x8000} << 16;
constexpr Unit kShortWay = kPacket << 1;

// The echo places of packet names as a worker finds them: bSearch's search
// over a copy of the echo IDs, which do not change while the log is read,
// but for record 0's (the stamp): a search that would look at record 0 is
// left to the reader (kAsk). Each key is searched once and its place
// remembered, the key being the characters 5, 6, 7, 10 and 11 of the name,
// all that the packet-name rule takes for the echo ID (not the dot or the
// letter between them, which vary from packet to packet of one echo).
class EchoFinder {
 public:
  explicit EchoFinder(const RunState& rs) {
    count_ = rs.table.s1 < kMaxRecords ? rs.table.s1 : kMaxRecords;
    for (int i = 0; i < count_; ++i) std::memcpy(ids_[i], rs.table.EchoData[i].EchoID, 8);
    for (std::int16_t& p : pos_) p = kUnused;
  }
  // For a name of at least 12 characters: its place, kNoEcho or kAsk.
  std::int16_t Find(const char* name) {
    const std::uint64_t key = EchoKey(name);
    std::size_t at = (key * 0x9e3779b97f4a7c15ULL) >> (64 - kBits);
    for (int probe = 0; probe < kProbes; ++probe, at = (at + 1) % kSlots) {
      if (pos_[at] == kUnused) {
        keys_[at] = key;
        pos_[at] = Search(name);
      } else if (keys_[at] != key) {
        continue;
      }
      return pos_[at];
    }
    return Search(name);
  }

 private:
  // Characters 4 to 11 of a name, with 4, 8 and 9 masked off: what the
  // packet-name rule takes for the echo ID.
  static std::uint64_t EchoKey(const char* name) {
    static constexpr unsigned char kEchoChars[8] = {0, 0xff, 0xff, 0xff, 0, 0, 0xff, 0xff};
    std::uint64_t mask;
    std::memcpy(&mask, kEchoChars, sizeof mask);
    std::uint64_t key;
    std::memcpy(&key, name + 4, sizeof key);
    return key & mask;
  }

  // bSearch's probes, on the copy; kAsk as soon as one would be record 0.
  std::int16_t Search(const char* name) const {
    char key[8];
    char day[5];
    ReadPacketName(name, 12, key, day);
    int high = count_ - 1;
    int low = 0;
    while (high >= low) {
      const int pos = (high + low) / 2;
      if (pos == 0) return kAsk;
      const int i = KeyCompare(key, ids_[pos]);
      if (i == 0) return static_cast<std::int16_t>(pos);
      if (i < 0) {
        high = pos - 1;
      } else {
        low = pos + 1;
      }
    }
    return kNoEcho;
  }

  static constexpr int kBits = 10;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  static constexpr int kProbes = 8;
  static constexpr std::int16_t kUnused = -2;
  int count_ = 0;
  char ids_[kMaxRecords][8] = {};
  std::uint64_t keys_[kSlots] = {};
  std::int16_t pos_[kSlots] = {};  // kUnused, set by the constructor
};

// A worker's reading of the lines of its stretches.
class LineWork : public StretchReader::Work {
 public:
  explicit LineWork(const RunState& rs) : finder_(rs) {}

  void Begin() override {
    dates_ = DateReader{};
    times_ = TimeReader{};
    have_ = false;
  }

  bool Piece(const char* g, std::size_t len, std::uint64_t /*offset*/,
             StretchReader::Units& out) override {
    if (!out.Room(4)) return false;
    if (!IsConsidered(g)) return true;
    const char* const limit = LineLimit(g, len);
    DateReader::Line line;
    if (!dates_.Read(g, limit, &line)) return true;
    const char* p = line.rest;
    times_.Read(g, limit, line.same, &p);
    Unit unit = 0;
    std::uint64_t name_chars = 0;
    const char* token = SkipWhite(p);
    const char first = token[0];
    if (first == 'E' || first == 'Q') {
      if (HasTwelve(token, limit)) {
        const std::int16_t pos = finder_.Find(token);
        std::uint32_t day;
        std::memcpy(&day, token + 1, 4);
        unit = kPacket << 1 | Unit{static_cast<std::uint16_t>(pos)} << 16 | Unit{day} << 32;
        if (pos == kAsk) std::memcpy(&name_chars, token + 4, 8);
      }
    } else if (first == 'U' || first == 'u' || first == 'P' || first == 'p') {
      std::size_t word_len;
      token = NextToken(&p, &word_len, limit);
      char c[80];
      SetTextN(c, token, word_len);
      if (KeyCompare(c, "UNPACK:") == 0) unit = kUnpack << 1;
      if (KeyCompare(c, "PACK:") == 0) unit = kPack << 1;
    }
    const bool new_date_time = !have_ || !(dates_.date() == date_) || !(times_.time() == time_);
    if (new_date_time) {
      have_ = true;
      date_ = dates_.date();
      time_ = times_.time();
      out.Push(unit | kNewDateTime);
      out.Push(date_.Bits());
      out.Push(time_.Bits());
    } else {
      out.Push(unit);
    }
    if ((unit >> 1 & 3) == kPacket && static_cast<std::int16_t>(unit >> 16) == kAsk)
      out.Push(name_chars);
    return true;
  }

 private:
  EchoFinder finder_;
  DateReader dates_;
  TimeReader times_;
  bool have_ = false;  // date_ and time_ hold the last line's
  Text8 date_;
  Text8 time_;
};

struct Reading {
  YearCount years;     // of the lines read in this pass
  bool fresh = false;  // the stamp is still fresh
  int stamp_year = 0;  // the stamp's year, counted as YearCount counts
  bool moved = false;  // the stamp has moved
  bool check = false;  // the unpacking flag
};

// Says that a day is closed: "EchoDayAdd..." with the stamp time and date
// (written out here, not formatted: a long log closes tens of thousands of
// days).
void SayDayClose(const RunState& rs, Env& env) {
  const Data& stamp = rs.table.EchoData[0];
  char line[15 + sizeof stamp.Source + 1 + sizeof stamp.EchoID];
  std::size_t n = 0;
  const auto put = [&](const char* text, std::size_t len) {
    std::memcpy(line + n, text, len);
    n += len;
  };
  put("\r\nEchoDayAdd...", 15);
  put(stamp.Source, strnlen(stamp.Source, sizeof stamp.Source));
  put(" ", 1);
  put(stamp.EchoID, strnlen(stamp.EchoID, sizeof stamp.EchoID));
  env.WriteConsole(std::string_view(line, n));
}

// NoDays and ConRec of the records, held apart in two arrays while the log
// is read, so that a day close (thousands of them in a long log) is a pass
// over two small arrays rather than over the records; the receipts of the
// lines go to them too. Store() puts them back.
class DayCounts {
 public:
  explicit DayCounts(const RunState& rs) {
    n_ = rs.table.s1 < kMaxRecords ? rs.table.s1 : kMaxRecords;
    for (int i = 0; i < kMaxRecords; ++i) {
      no_days_[i] = rs.table.EchoData[i].NoDays;
      con_rec_[i] = rs.table.EchoData[i].ConRec;
      keep_[i] = -1;
    }
    for (int i = 1; i < n_; ++i) {
      if (rs.table.EchoData[i].Sponsor != 1) continue;
      keep_[i] = 0;
      sponsored_[sponsored_count_++] = static_cast<std::int16_t>(i);
    }
  }

  void Store(RunState& rs) const {
    for (int i = 0; i < kMaxRecords; ++i) {
      rs.table.EchoData[i].NoDays = no_days_[i];
      rs.table.EchoData[i].ConRec = con_rec_[i];
    }
  }

  // EchoDayAdd, on the arrays.
  void Close(RunState& rs, Env& env) {
    SayDayClose(rs, env);
    for (int i = 1; i < n_; ++i) {
      const std::int16_t days = no_days_[i];
      const std::int16_t raised = days < INT16_MAX ? static_cast<std::int16_t>(days + 1) : days;
      no_days_[i] = static_cast<std::int16_t>((con_rec_[i] == 1 ? 0 : raised) & keep_[i]);
      con_rec_[i] = 0;
    }
    for (int k = 0; k < sponsored_count_; ++k)
      SetText(rs.table.EchoData[sponsored_[k]].EchoDay, " NA ");
  }

  // A receipt for record `pos` of a packet whose receipt day (characters 1
  // to 4 of its name) is `day`, as Receipt gives it; unbranched, since a log
  // gives first and further packets at random.
  void Receive(RunState& rs, int pos, std::uint32_t day) {
    Data& rec = rs.table.EchoData[pos];
    const bool further = con_rec_[pos] != 0;
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>(further);
    const auto pick = [keep](std::int16_t old, std::int16_t fresh) {
      return static_cast<std::int16_t>((static_cast<std::uint16_t>(old) & keep) |
                                       (static_cast<std::uint16_t>(fresh) & ~keep));
    };
    rec.RecDup = pick(1, rec.RecDup);
    con_rec_[pos] = pick(con_rec_[pos], 1);
    no_days_[pos] = pick(no_days_[pos], 0);
    std::uint32_t old_day;
    std::memcpy(&old_day, rec.EchoDay, 4);
    const std::uint32_t chosen = (old_day & keep) | (day & ~keep);
    std::memcpy(rec.EchoDay, &chosen, 4);
    rec.EchoDay[4] = static_cast<char>(rec.EchoDay[4] & static_cast<char>(keep));
    static_assert(sizeof rec.EchoDay == 5);
  }

 private:
  int n_ = 0;
  std::int16_t no_days_[kMaxRecords];
  std::int16_t con_rec_[kMaxRecords];
  std::int16_t keep_[kMaxRecords];  // 0 for a sponsored echo (NoDays 0 at every close), else -1
  std::int16_t sponsored_[kMaxRecords];
  int sponsored_count_ = 0;
};

// The word of an examined line: a receipt, or the unpacking flag set or
// cleared.
void Examine(RunState& rs, Reading* r, DayCounts& counts, Unit unit, std::uint64_t name_chars) {
  const auto word = static_cast<Word>(unit >> 1 & 3);
  if (word == kUnpack) {
    r->check = true;
  } else if (word == kPack) {
    r->check = false;
  } else if (word == kPacket && r->check) {
    const auto day = static_cast<std::uint32_t>(unit >> 32);
    int at = static_cast<std::int16_t>(unit >> 16);
    if (at == kAsk) {
      // The name again, as far as the search reads it.
      char name[13] = {'E'};
      std::memcpy(name + 1, &day, 4);
      std::memcpy(name + 4, &name_chars, 8);
      if (!FindPacketEcho(rs, name, 12, &at)) return;
    } else if (at < 0) {
      return;
    }
    counts.Receive(rs, at, day);
  }
}

// Goes through the lines `in` gives, closing days and recording receipts.
// False on a read error.
bool ReadDays(RunState& rs, Env& env, StretchReader& in, Reading* r) {
  Data& stamp = rs.table.EchoData[0];
  Text8 stamp_date;
  Text8 stamp_time;
  stamp_date.Set(stamp.EchoID);
  stamp_time.Set(stamp.Source);
  // Compare(time, stamp_time) >= 0 is time.OrderKey() >= this key; the
  // stamp's part is worked out once per day.
  std::uint64_t stamp_time_key = stamp_time.OrderKey();
  DayCounts counts(rs);
  Text8 date;
  Text8 time;
  std::uint64_t time_key = 0;
  int order = 0;  // of the last dated line's day against the stamp after it
  const Unit* units;
  std::size_t count;
  // Whether a packet line with the date and time of the line before would be
  // examined with the unpacking flag set: such lines, most of the log, take
  // the short way (a receipt, or nothing).
  bool receiving = false;
  while (in.Next(&units, &count)) {
    for (std::size_t i = 0; i < count; ++i) {
      const Unit unit = units[i];
      if ((unit & kShortWayMask) == kShortWay) {
        if (receiving)
          counts.Receive(rs, static_cast<std::int16_t>(unit >> 16),
                         static_cast<std::uint32_t>(unit >> 32));
        continue;
      }
      if ((unit & kNewDateTime) != 0) {
        date = Text8::FromBits(units[i + 1]);
        time = Text8::FromBits(units[i + 2]);
        time_key = time.OrderKey();
        i += 2;
      }
      const auto word = static_cast<Word>(unit >> 1 & 3);
      const auto pos = static_cast<std::int16_t>(unit >> 16);
      std::uint64_t name_chars = 0;
      if (word == kPacket && pos == kAsk) name_chars = units[++i];

      // The line's day against the stamp as it stands before this line.
      if (r->years.Take(date)) {
        if (order > 0) order = 0;  // that day became the stamp
      } else if (r->fresh) {
        order = 1;
      } else {
        order = r->years.year() - r->stamp_year;
        if (order == 0) order = Compare(date, stamp_date);
      }
      if (order >= 0) {
        const bool examined = order > 0 || time_key >= stamp_time_key;
        if (order > 0) {
          counts.Close(rs, env);
          char text[8];
          stamp_date = date;
          stamp_date.Get(text);
          SetText(stamp.EchoID, text);
          stamp_time = time;
          stamp_time_key = time_key;
          stamp_time.Get(text);
          SetText(stamp.Source, text);
          r->stamp_year = r->years.year();
          r->fresh = false;
          r->moved = true;
        }
        if (examined) Examine(rs, r, counts, unit, name_chars);
        // A line of the same date after this one finds the stamp on this
        // day if it moved here, as this one left it otherwise.
        if (order > 0) order = 0;
      }
      receiving = order == 0 && time_key >= stamp_time_key && r->check;
    }
  }
  counts.Store(rs);
  return !in.Failed();
}

void SayUnread(RunState& rs, Env& env, const char* path, const std::string& reason) {
  SayHostFileError(rs, env, "\r\nERROR! Cannot read %s (%s). Days and receipts not counted.", path,
                   reason.c_str());
}

// Reads the log (GetGbaginfo below); the number of its lines that hold zero
// bytes.
int ReadLog(RunState& rs, Env& env, const char* path) {
  const RunDay run = RunDayOf(rs);
  Data& stamp = rs.table.EchoData[0];
  Reading r;
  r.fresh = std::strcmp(stamp.EchoID, "00-00") == 0;
  std::uint64_t start = 0;
  std::uint64_t end = UINT64_MAX;
  int first_year = 0;  // the year of the log's first dated line, once known
  int zero_lines = 0;

  if (!r.fresh) {
    // Learn the years first, then read from the first line that is not
    // earlier than the stamp.
    StretchReader in;
    if (!in.Open(
            env, path, kGbagLine, 0, UINT64_MAX, [] { return std::make_unique<DateWork>(); },
            StretchReader::DefaultThreads())) {
      SayUnread(rs, env, path, in.Reason());
      return 0;
    }
    LogShape shape;
    Text8 stamp_date;
    stamp_date.Set(stamp.EchoID);
    const bool scanned = ScanYears(in, stamp_date, &shape);
    zero_lines = in.ZeroLines();
    if (!scanned) {
      SayUnread(rs, env, path, in.Reason());
      return zero_lines;
    }
    if (!shape.dates.dated()) return zero_lines;
    first_year = FirstYear(run, shape.dates.year(), shape.dates.date());
    const int stamp_year = ParseNumber(stamp.EchoDay, run.year) - first_year;
    if (stamp_year > shape.dates.year()) return zero_lines;  // every line is earlier than the stamp
    if (stamp_year >= 0) {
      const YearStart& at = shape.starts[stamp_year % kYearsKept];
      if (at.year == stamp_year) {
        if (!at.set) return zero_lines;  // the last year has no line on or after the stamp date
        start = at.offset;
        r.years.StartAt(at.line_year);
      }
    }
    r.stamp_year = stamp_year;
    end = shape.end;
  }

  // The log may be hundreds of megabytes: it is read, cut into lines and
  // the lines read off on worker threads.
  StretchReader in;
  if (!in.Open(
          env, path, kGbagLine, start, end, [&rs] { return std::make_unique<LineWork>(rs); },
          StretchReader::DefaultThreads())) {
    SayUnread(rs, env, path, in.Reason());
    return zero_lines;
  }
  if (!ReadDays(rs, env, in, &r)) {
    SayHostFileError(rs, env,
                     "\r\nERROR! Reading %s stopped (%s); the lines after it were not read.", path,
                     in.Reason().c_str());
  }
  // The lines of a second pass were all counted in the first.
  if (end == UINT64_MAX) zero_lines = in.ZeroLines();
  if (r.moved) {
    // With a fresh stamp the years are known only now, from the last line.
    if (end == UINT64_MAX) first_year = FirstYear(run, r.years.year(), r.years.date());
    FormatText(stamp.EchoDay, "%d", first_year + r.stamp_year);
  }
  return zero_lines;
}

}  // namespace

void GetGbaginfo(RunState& rs, Env& env) {
  pathbuf path;
  FormatText(path, "%sGBAG.LOG", rs.gtpath);
  env.Say("\r\nReading %s...", path);
  env.Flush();  // shown while a long log is read
  SayHostZeroLines(rs, env, ReadLog(rs, env, path), path, "WARNING");
}

void GetlineBreakdown(const char* get, char (&a)[80], char (&b)[80], char (&c)[80]) {
  const char* p = get;
  std::size_t len;
  const char* token = NextToken(&p, &len);
  Normalise(a, token, len);
  token = NextToken(&p, &len);
  Normalise(b, token, len);
  if (b[0] == '2' && b[1] == '4') {
    b[0] = '0';
    b[1] = '0';
  }
  token = NextToken(&p, &len);
  SetTextN(c, token, len);
}

void GbaglogData(RunState& rs, const char* c) {
  int pos = 0;
  if (FindPacketEcho(rs, c, std::strlen(c), &pos)) {
    char day[4];
    std::memcpy(day, c + 1, 4);  // a name of at least 12 characters
    Receipt(rs.table.EchoData[pos], day);
  }
}

void EchoDayAdd(RunState& rs, Env& env) {
  SayDayClose(rs, env);
  const int n = rs.table.s1 < kMaxRecords ? rs.table.s1 : kMaxRecords;
  // Each record on its own: the day's count, then the reset for the next day.
  // Which echos came in a day is as good as random: the new count is chosen
  // without a branch on it.
  for (int i = 1; i < n; ++i) {
    Data& rec = rs.table.EchoData[i];
    const std::int16_t days = rec.NoDays;
    const std::int16_t raised = days < INT16_MAX ? static_cast<std::int16_t>(days + 1) : days;
    rec.NoDays = rec.ConRec == 1 ? std::int16_t{0} : raised;
    rec.ConRec = 0;
    if (rec.Sponsor == 1) {
      rec.NoDays = 0;
      SetText(rec.EchoDay, " NA ");
    }
  }
}

}  // namespace zep
