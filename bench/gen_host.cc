// zep_bench_gen: builds a large, realistic host on disk for the benchmark.
//
//   zep_bench_gen --out DIR [--seed N] [--log-bytes N] [--mailin N]
//
// DIR stands for the host's DOS drive (ZEP_DRIVE_C=DIR, GTPATH=C:\GT). It
// must not exist or be empty. The generator writes
//   DIR/GT/GT.CNF        the keys ZEP reads, among other host settings
//   DIR/GT/ROUTING.BBS   299 routed echos (ranges, single echos, sponsored
//                        echos, comment lines) in a routing instructions
//                        section that pulls in include files, and a message
//                        distribution section, partly in an include file
//   DIR/GT/*.RTE         the include files
//   DIR/GT/ECHOLIST.BBS  every routed echo and many that are not carried, in
//                        the list's fixed columns, a few retired, renumbered
//                        or down
//   DIR/GT/GBAG.LOG      nightly bagger sessions, day after day, until the log
//                        holds about --log-bytes bytes: an "UNPACK:" stretch
//                        with a packet for most echos, "PACK:" stretches, and
//                        lines that the log reader must pass over
//   DIR/MAILIN/          --mailin mail files, nearly all F files for carried
//                        echos, a few for unknown echos and a few other files
// Sizes accept the suffixes K, M and G (powers of 1000). The same seed and
// sizes give the same bytes.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// splitmix64: small, fast and the same on every platform (the standard
// distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
  // True with probability pct / 100.
  bool Chance(double pct) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 * 100.0 < pct; }

 private:
  uint64_t s_;
};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "zep_bench_gen: %s\n", what.c_str());
  std::exit(1);
}

// A file written through a large buffer.
class Out {
 public:
  explicit Out(const fs::path& path) : path_(path) {
    f_ = std::fopen(path.c_str(), "wb");
    if (f_ == nullptr) Die("cannot create " + path.string() + ": " + std::strerror(errno));
    buf_.reserve(kChunk + 4096);
  }
  ~Out() { Close(); }
  // One line, stored with a DOS line end.
  [[gnu::format(printf, 2, 3)]] void Line(const char* fmt, ...) {
    char tmp[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= static_cast<int>(sizeof tmp) - 2) Die("line too long");
    buf_.append(tmp, static_cast<std::size_t>(n));
    buf_.append("\r\n", 2);
    bytes_ += static_cast<uint64_t>(n) + 2;
    ++lines_;
    if (buf_.size() >= kChunk) Flush();
  }
  void Blank() { Line("%s", ""); }
  void Close() {
    if (f_ == nullptr) return;
    Flush();
    if (std::fclose(f_) != 0) Die("cannot write " + path_.string());
    f_ = nullptr;
  }
  uint64_t bytes() const { return bytes_; }
  uint64_t lines() const { return lines_; }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  void Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
      Die("cannot write " + path_.string() + ": " + std::strerror(errno));
    buf_.clear();
  }
  fs::path path_;
  std::FILE* f_ = nullptr;
  std::string buf_;
  uint64_t bytes_ = 0;
  uint64_t lines_ = 0;
};

uint64_t ParseSize(const char* s) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s, &end);
  if (errno != 0 || end == s || v < 0) Die(std::string("bad size: ") + s);
  switch (*end) {
    case '\0':
      break;
    case 'k':
    case 'K':
      v *= 1e3;
      ++end;
      break;
    case 'm':
    case 'M':
      v *= 1e6;
      ++end;
      break;
    case 'g':
    case 'G':
      v *= 1e9;
      ++end;
      break;
    default:
      Die(std::string("bad size: ") + s);
  }
  if (*end != '\0') Die(std::string("bad size: ") + s);
  return static_cast<uint64_t>(v);
}

// ------------------------------------------------------------------ echos

struct Echo {
  std::string group;  // the two characters between E and the slash
  int number = 0;     // 1 to 999
  bool routed = false;
  bool sponsored = false;
  std::string source;  // net/node the echo comes from, "123/456"
  std::string Id() const {
    char b[32];
    std::snprintf(b, sizeof b, "E%s/%03d", group.c_str(), number);
    return b;
  }
};

const char* const kWords[] = {
    "GENERAL",  "PROGRAMMING", "AMATEUR",  "RADIO",    "BUSINESS",  "CHAT",   "COOKING",
    "DOS",      "WINDOWS",     "OS/2",     "UNIX",     "MODEMS",    "GAMES",  "SCIENCE",
    "FICTION",  "MUSIC",       "POLITICS", "HISTORY",  "SPORTS",    "NEWS",   "HELP",
    "SYSOPS",   "TECHNICAL",   "HARDWARE", "SOFTWARE", "SHAREWARE", "PASCAL", "BASIC",
    "ASSEMBLY", "NETWORKS",    "WRITERS",  "FISHING",  "TRAVEL",    "LEGAL",  "HEALTH",
    "MOVIES",   "BOOKS",       "TRADING",  "AUTOS",    "PETS",      "GARDEN", "ASTRONOMY",
};
const char* const kFirst[] = {"A.", "B.", "C.", "D.", "E.", "F.", "G.", "H.", "J.",
                              "K.", "L.", "M.", "N.", "P.", "R.", "S.", "T.", "W."};
const char* const kLast[] = {"SMITH",  "JONES",  "MILLER",   "DAVIS",   "GARCIA", "WILSON",
                             "MOORE",  "TAYLOR", "BROWN",    "CLARK",   "LEWIS",  "WALKER",
                             "HALL",   "YOUNG",  "KING",     "WRIGHT",  "GREEN",  "BAKER",
                             "NELSON", "CARTER", "MITCHELL", "ROBERTS", "TURNER", "PHILLIPS"};

template <std::size_t N>
const char* Pick(Rng& rng, const char* const (&list)[N]) {
  return list[rng.Below(static_cast<uint32_t>(N))];
}

// A net/node address as the host's files write it: three digits, a slash,
// three digits.
std::string NetNode(Rng& rng) {
  char b[16];
  std::snprintf(b, sizeof b, "%03u/%03u", 100 + rng.Below(300), 100 + rng.Below(900));
  return b;
}

std::string Fit(std::string s, std::size_t width) {
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

// The echos of the host: `routed` carried ones in runs of consecutive
// numbers within a few groups, and others that only the echo list knows.
std::vector<Echo> MakeEchos(Rng& rng, int routed, int listed_only) {
  std::vector<std::string> groups;
  const char* const kGroupChars = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
  const std::size_t kGroupCharCount = std::strlen(kGroupChars);
  while (groups.size() < 9) {
    std::string g;
    if (rng.Chance(60)) {
      char b[4];
      std::snprintf(b, sizeof b, "%02u", rng.Below(100));
      g = b;
    } else {
      g += kGroupChars[rng.Below(static_cast<uint32_t>(kGroupCharCount))];
      g += kGroupChars[rng.Below(static_cast<uint32_t>(kGroupCharCount))];
    }
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
  }
  std::vector<Echo> echos;
  std::unordered_set<std::string> taken;
  auto add = [&](const std::string& group, int number, bool is_routed) {
    Echo e;
    e.group = group;
    e.number = number;
    e.routed = is_routed;
    if (!taken.insert(e.Id()).second) return false;
    echos.push_back(e);
    return true;
  };
  // Carried echos: runs of 1 to 40 consecutive numbers, with gaps between.
  int made = 0;
  std::vector<int> next(groups.size(), 1);
  while (made < routed) {
    std::size_t gi = rng.Below(static_cast<uint32_t>(groups.size()));
    int run = rng.Chance(35) ? 1 : 2 + static_cast<int>(rng.Below(39));
    run = std::min(run, routed - made);
    int start = next[gi] + static_cast<int>(rng.Below(12));
    if (start + run > 999) continue;
    for (int n = start; n < start + run; ++n)
      if (add(groups[gi], n, true)) ++made;
    next[gi] = start + run + 1 + static_cast<int>(rng.Below(6));
  }
  // Echos on the list that this host does not carry.
  for (int made_other = 0; made_other < listed_only;) {
    std::string g = groups[rng.Below(static_cast<uint32_t>(groups.size()))];
    if (add(g, 1 + static_cast<int>(rng.Below(999)), false)) ++made_other;
  }
  for (Echo& e : echos) {
    e.sponsored = e.routed && rng.Chance(4);
    e.source = NetNode(rng);
  }
  std::sort(echos.begin(), echos.end(),
            [](const Echo& a, const Echo& b) { return a.Id() < b.Id(); });
  return echos;
}

// ---------------------------------------------------------------- GT files

void WriteGtCnf(const fs::path& gt) {
  Out o(gt / "GT.CNF");
  o.Line("; GT host configuration");
  o.Line("SYSOP=THE SYSOP");
  o.Line("BBSNAME=BENCH HOST BBS");
  o.Line("BB=NONE");
  o.Line("LO=NONE");
  o.Line("DD=NONE");
  o.Line("MAXBAUD=14400");
  o.Line("NODE=1:123/456");
}

// One routing instruction for the echos a to b of a run (a == b: one echo).
std::string RoutingLine(Rng& rng, const std::vector<Echo>& run, std::size_t a, std::size_t b) {
  const Echo& first = run[a];
  char token[32];
  if (a == b) {
    if (rng.Chance(5))
      std::snprintf(token, sizeof token, "E%s/%03d-%03d", first.group.c_str(), first.number,
                    first.number);
    else
      std::snprintf(token, sizeof token, "E%s/%03d", first.group.c_str(), first.number);
  } else {
    std::snprintf(token, sizeof token, "E%s/%03d-%03d", first.group.c_str(), first.number,
                  run[b].number);
  }
  if (token[0] == 'E' && rng.Chance(3)) token[0] = 'e';
  char line[128];
  if (first.sponsored)
    std::snprintf(line, sizeof line, "ROUTE   %-14s $SPONSOR  000/000", token);
  else
    std::snprintf(line, sizeof line, "ROUTE   %-14s FROM      %s", token, first.source.c_str());
  return line;
}

struct RoutingFiles {
  std::vector<std::string> main_inst;  // lines of the routing section in ROUTING.BBS
  std::vector<std::vector<std::string>> includes;
};

void WriteRouting(Rng& rng, const fs::path& gt, std::vector<Echo>& echos) {
  // Consecutive carried echos of one group with the same source (or all
  // sponsored) form a run; a run becomes one range line or a few.
  std::vector<std::string> inst;
  std::vector<Echo> routed;
  for (const Echo& e : echos)
    if (e.routed) routed.push_back(e);
  // Echos of a run share their source, as a feed usually carries a block.
  for (std::size_t i = 1; i < routed.size(); ++i) {
    const Echo& p = routed[i - 1];
    Echo& e = routed[i];
    if (p.group == e.group && p.number + 1 == e.number && !rng.Chance(15)) {
      e.source = p.source;
      e.sponsored = p.sponsored;
    }
  }
  for (std::size_t i = 0; i < routed.size();) {
    std::size_t j = i;
    while (j + 1 < routed.size() && routed[j + 1].group == routed[i].group &&
           routed[j + 1].number == routed[j].number + 1 &&
           routed[j + 1].source == routed[i].source &&
           routed[j + 1].sponsored == routed[i].sponsored)
      ++j;
    // Sometimes a run is split, or written out echo by echo.
    std::size_t a = i;
    while (a <= j) {
      std::size_t b = j;
      if (rng.Chance(20))
        b = a;
      else if (b > a && rng.Chance(25))
        b = a + rng.Below(static_cast<uint32_t>(b - a + 1));
      inst.push_back(RoutingLine(rng, routed, a, b));
      a = b + 1;
    }
    i = j + 1;
  }
  // Copy the sources and sponsor marks back for the message distribution.
  for (Echo& e : echos)
    for (const Echo& r : routed)
      if (r.Id() == e.Id()) {
        e.source = r.source;
        e.sponsored = r.sponsored;
      }

  // Three include files take a share of the instructions each.
  const char* const kInc[] = {"REGION.RTE", "NATIONAL.RTE", "LOCAL.RTE"};
  std::vector<std::vector<std::string>> inc(3);
  std::vector<std::string> main_lines;
  for (const std::string& l : inst) {
    uint32_t r = rng.Below(10);
    if (r < 6)
      main_lines.push_back(l);
    else
      inc[r % 3].push_back(l);
  }
  for (int k = 0; k < 3; ++k) {
    Out o(gt / kInc[k]);
    o.Line("; %s: routing instructions kept apart", kInc[k]);
    for (std::size_t n = 0; n < inc[k].size(); ++n) {
      if (n % 25 == 24) o.Line(";");
      o.Line("%s", inc[k][n].c_str());
    }
  }

  Out o(gt / "ROUTING.BBS");
  o.Line(";  ROUTING.BBS of the bench host");
  o.Line(";  ------------------------------------------------------------");
  o.Line(";");
  o.Line("ROUTING INSTRUCTIONS");
  std::size_t per_include = main_lines.size() / 3 + 1;
  int next_include = 0;
  for (std::size_t n = 0; n < main_lines.size(); ++n) {
    if (n % 30 == 0) o.Line("; --- feeds, part %zu", n / 30 + 1);
    if (n > 0 && n % per_include == 0 && next_include < 3) {
      const char* name = kInc[next_include];
      o.Line(next_include == 1 ? "$%s" : "$ %s", name);
      ++next_include;
    }
    o.Line("%s", main_lines[n].c_str());
  }
  while (next_include < 3) o.Line("$ %s", kInc[next_include++]);
  o.Line("END");
  o.Blank();

  // The message distribution: every carried echo but two, one echo that is
  // not routed, the second half in an include file.
  std::vector<std::string> dist;
  std::vector<std::size_t> carried;
  for (std::size_t i = 0; i < echos.size(); ++i)
    if (echos[i].routed) carried.push_back(i);
  std::size_t skip1 = carried[rng.Below(static_cast<uint32_t>(carried.size()))];
  std::size_t skip2 = carried[rng.Below(static_cast<uint32_t>(carried.size()))];
  bool stray_done = false;
  for (std::size_t i = 0; i < echos.size(); ++i) {
    const Echo& e = echos[i];
    if (!e.routed) {
      if (!stray_done && rng.Chance(5)) {
        dist.push_back(e.Id() + "  100/100 100/200");
        stray_done = true;
      }
      continue;
    }
    if (i == skip1 || i == skip2) continue;
    std::string l = e.Id();
    int targets = 1 + static_cast<int>(rng.Below(4));
    for (int t = 0; t < targets; ++t) {
      l += ' ';
      l += NetNode(rng);
    }
    dist.push_back(l);
  }
  o.Line("MESSAGE DISTRIBUTION");
  std::size_t half = dist.size() / 2;
  for (std::size_t n = 0; n < half; ++n) o.Line("%s", dist[n].c_str());
  o.Line("$ DISTRIB.RTE");
  o.Line("END");
  o.Close();
  Out d(gt / "DISTRIB.RTE");
  d.Line("; message distribution, continued");
  for (std::size_t n = half; n < dist.size(); ++n) d.Line("%s", dist[n].c_str());
}

void WriteEchoList(Rng& rng, const fs::path& gt, const std::vector<Echo>& echos) {
  Out o(gt / "ECHOLIST.BBS");
  o.Line("ECHO ID  DESCRIPTION                  SPONSOR           NET/NODE STATUS");
  o.Line("======== ============================ ================= ======= =========");
  int retired = 0, renumbered = 0, down = 0;
  for (const Echo& e : echos) {
    std::string desc;
    int words = 2 + static_cast<int>(rng.Below(3));
    for (int w = 0; w < words; ++w) {
      if (w) desc += ' ';
      desc += Pick(rng, kWords);
    }
    std::string sponsor = std::string(Pick(rng, kFirst)) + " " + Pick(rng, kLast);
    std::string status;
    if (e.routed) {
      if (retired < 2 && rng.Chance(1)) {
        status = "RETIRED";
        ++retired;
      } else if (renumbered < 1 && rng.Chance(1)) {
        char b[16];
        std::snprintf(b, sizeof b, "->E%s/%03d", e.group.c_str(),
                      e.number < 999 ? e.number + 1 : 1);
        status = b;
        ++renumbered;
      } else if (down < 3 && rng.Chance(1)) {
        status = "DWN";
        ++down;
      }
    } else if (rng.Chance(20)) {
      status = "RET";
    }
    if (status.empty() && rng.Chance(30)) status = "ACTIVE";
    std::string id = e.Id();
    // Most lists are written with spaces, some fields with underscores.
    if (rng.Chance(10)) std::replace(desc.begin(), desc.end(), ' ', '_');
    std::string line = Fit(id, 8) + " " + Fit(desc, 28) + " " + Fit(sponsor, 17) + " " +
                       Fit(e.source, 7) + " " + status;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    o.Line("%s", line.c_str());
  }
  o.Blank();
  o.Line("; end of list");
}

// ------------------------------------------------------------------ the log

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Day {
  int month = 1, day = 1;
  void Advance() {
    if (++day > kMonthDays[month - 1]) {
      day = 1;
      if (++month > 12) month = 1;
    }
  }
};

// The clock of one session: minutes move on every few lines.
struct Clock {
  int minute_of_day = 0;
  int left = 0;
  void Tick(Rng& rng) {
    if (--left <= 0) {
      ++minute_of_day;
      left = 5 + static_cast<int>(rng.Below(30));
    }
  }
  int hour() const { return (minute_of_day / 60) % 24; }
  int minute() const { return minute_of_day % 60; }
};

const char* const kWeekDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthName[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct LogStats {
  uint64_t days = 0;
};

// A packet name for an echo: kind letter, receipt day, echo number, a dot,
// a sequence letter and the echo's group.
void PacketName(char (&out)[32], char kind, const Day& d, const Echo& e, char seq) {
  std::snprintf(out, sizeof out, "%c%02d%02d%03d.%c%s", kind, d.month, d.day, e.number, seq,
                e.group.c_str());
}

LogStats WriteLog(Rng& rng, const fs::path& gt, const std::vector<Echo>& echos, uint64_t target) {
  std::vector<const Echo*> carried, others;
  for (const Echo& e : echos) (e.routed ? carried : others).push_back(&e);
  Out o(gt / "GBAG.LOG");
  Day d;  // the log starts on the first of January
  LogStats st;
  int weekday = static_cast<int>(rng.Below(7));
  while (o.bytes() < target || st.days == 0) {
    // The date as the bagger writes it: the month padded with a space.
    char date[32];
    std::snprintf(date, sizeof date, "%2d-%02d", d.month, d.day);
    Clock c;
    c.minute_of_day = 60 + static_cast<int>(rng.Below(90));  // between 1:00 and 2:30
    c.left = 3;
    auto stamp = [&](char(&t)[16]) {
      std::snprintf(t, sizeof t, "%2d:%02d", c.hour(), c.minute());
      c.Tick(rng);
    };
    char t[16];
    o.Line("-------------  GBAG v2.30  %s %s %02d  -------------", kWeekDay[weekday],
           kMonthName[d.month - 1], d.day);
    stamp(t);
    o.Line("%s %s Begin, mail bagging session", date, t);
    o.Line("           Config C:\\GT\\GT.CNF, node 1:123/456");
    stamp(t);
    o.Line("%s %s Calling 1:%s", date, t,
           carried[rng.Below(static_cast<uint32_t>(carried.size()))]->source.c_str());
    stamp(t);
    o.Line("%s %s UNPACK: inbound from hub", date, t);
    // A packet for most echos, now and then a second one.
    for (const Echo* e : carried) {
      if (!rng.Chance(88)) continue;
      int packets = rng.Chance(6) ? 2 : 1;
      for (int p = 0; p < packets; ++p) {
        char name[32];
        PacketName(name, rng.Chance(3) ? 'Q' : 'E', d, *e, static_cast<char>('A' + p));
        stamp(t);
        o.Line("%s %s %s %6u bytes", date, t, name, 200 + rng.Below(60000));
      }
    }
    // A packet for an echo this host does not carry, a damaged one, noise.
    if (rng.Chance(30)) {
      char name[32];
      PacketName(name, 'E', d, *others[rng.Below(static_cast<uint32_t>(others.size()))], 'A');
      stamp(t);
      o.Line("%s %s %s %6u bytes", date, t, name, 200 + rng.Below(60000));
    }
    if (rng.Chance(10)) {
      stamp(t);
      o.Line("%s %s BAD.PKT skipped: bad header", date, t);
      o.Line("\t  packet moved to C:\\GT\\BAD");
    }
    stamp(t);
    o.Line("%s %s PACK: outbound", date, t);
    for (const Echo* e : carried) {
      if (!rng.Chance(25)) continue;
      char name[32];
      PacketName(name, 'E', d, *e, 'A');
      stamp(t);
      o.Line("%s %s %s %6u bytes", date, t, name, 200 + rng.Below(30000));
    }
    stamp(t);
    o.Line("%s %s End, %u packets", date, t, rng.Below(400));
    o.Blank();
    // An evening session on some days: a few late packets.
    if (rng.Chance(40)) {
      c.minute_of_day = 19 * 60 + static_cast<int>(rng.Below(180));
      stamp(t);
      o.Line("%s %s UNPACK: late mail", date, t);
      for (const Echo* e : carried) {
        if (!rng.Chance(8)) continue;
        char name[32];
        PacketName(name, 'E', d, *e, 'C');
        stamp(t);
        o.Line("%s %s %s %6u bytes", date, t, name, 200 + rng.Below(60000));
      }
      stamp(t);
      o.Line("%s %s PACK:", date, t);
      stamp(t);
      o.Line("%s %s End", date, t);
    }
    ++st.days;
    d.Advance();
    weekday = (weekday + 1) % 7;
  }
  o.Close();
  return st;
}

// ----------------------------------------------------------------- MAILIN

void Touch(const fs::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) Die("cannot create " + p.string() + ": " + std::strerror(errno));
  std::fclose(f);
}

void WriteMailin(Rng& rng, const fs::path& dir, const std::vector<Echo>& echos, uint64_t count) {
  std::vector<const Echo*> carried, others;
  for (const Echo& e : echos) (e.routed ? carried : others).push_back(&e);
  std::unordered_set<std::string> names;
  uint64_t unknown = 0;
  while (names.size() < count) {
    char name[32];
    if (rng.Chance(1)) {
      // Mail waiting that is no F file: outbound packets, a bundle.
      std::snprintf(name, sizeof name, "%08" PRIX32 ".%s",
                    static_cast<uint32_t>(rng.Next() & 0x7FFFFFFF), rng.Chance(50) ? "PKT" : "MO0");
    } else {
      const Echo* e;
      // A few for echos this host does not carry (kept well under what the
      // error report lists).
      if (unknown < 40 && rng.Chance(0.5)) {
        e = others[rng.Below(static_cast<uint32_t>(others.size()))];
        ++unknown;
      } else {
        e = carried[rng.Below(static_cast<uint32_t>(carried.size()))];
      }
      Day d;
      int days = static_cast<int>(rng.Below(365));
      for (int k = 0; k < days; ++k) d.Advance();
      PacketName(name, 'F', d, *e, static_cast<char>('A' + rng.Below(26)));
    }
    if (names.insert(name).second) Touch(dir / name);
  }
}

// ------------------------------------------------------------------- main

void Usage() {
  std::fprintf(stderr,
               "usage: zep_bench_gen --out DIR [--seed N] [--log-bytes N] [--mailin N]\n"
               "  builds DIR/GT and DIR/MAILIN; sizes take K, M, G (powers of 1000)\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  uint64_t seed = 1, log_bytes = 10'000'000, mailin = 1000;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) Usage();
    const char* v = argv[++i];
    if (a == "--out")
      out = v;
    else if (a == "--seed")
      seed = std::strtoull(v, nullptr, 0);
    else if (a == "--log-bytes")
      log_bytes = ParseSize(v);
    else if (a == "--mailin")
      mailin = ParseSize(v);
    else
      Usage();
  }
  if (out.empty()) Usage();
  fs::path root(out);
  std::error_code ec;
  if (fs::exists(root, ec) && !fs::is_empty(root, ec)) Die(out + " exists and is not empty");
  fs::path gt = root / "GT", mail = root / "MAILIN";
  fs::create_directories(gt, ec);
  if (ec) Die("cannot create " + gt.string() + ": " + ec.message());
  fs::create_directories(mail, ec);
  if (ec) Die("cannot create " + mail.string() + ": " + ec.message());

  // Each file has a generator of its own, so one size does not shift the
  // bytes of another file.
  Rng echo_rng(seed), route_rng(seed ^ 0x1111), list_rng(seed ^ 0x2222), log_rng(seed ^ 0x3333),
      mail_rng(seed ^ 0x4444);
  std::vector<Echo> echos = MakeEchos(echo_rng, 299, 180);
  WriteGtCnf(gt);
  WriteRouting(route_rng, gt, echos);
  WriteEchoList(list_rng, gt, echos);
  LogStats ls = WriteLog(log_rng, gt, echos, log_bytes);
  WriteMailin(mail_rng, mail, echos, mailin);
  std::printf("%s: %" PRIu64 " log days, %" PRIuMAX " log bytes, %" PRIu64 " MAILIN files\n",
              out.c_str(), ls.days, static_cast<uintmax_t>(fs::file_size(gt / "GBAG.LOG")), mailin);
  return 0;
}
