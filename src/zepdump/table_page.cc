#include "zepdump/table_page.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fixed_text.h"
#include "platform/format.h"
#include "zepdump/by_source.h"
#include "zepdump/rhythm.h"
#include "zepdump/silence.h"

namespace zep {

namespace {

// The characters that code page 437 shows for the bytes 0x80 to 0xFF.
constexpr std::uint16_t kCodePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// How far past the threshold an echo is: the bands of the bars' colours.
constexpr const char* kBandColours[] = {"#2e7d32", "#f9a825", "#ef6c00", "#c62828"};
constexpr int kBandCount = 4;

// Below the threshold, up to twice it, up to four times it, beyond.
int BandOf(int no_days, int days) {
  if (no_days < days) return 0;
  if (no_days < 2 * days) return 1;
  if (no_days < 4 * days) return 2;
  return 3;
}

std::string BandLabel(int band, int days) {
  auto range = [](int from, int to) {
    return from == to ? CountOf(from, "day")
                      : std::to_string(from) + " to " + std::to_string(to) + " days";
  };
  switch (band) {
    case 0:
      return "fewer than " + CountOf(days, "day");
    case 1:
      return range(days, 2 * days - 1);
    case 2:
      return range(2 * days, 4 * days - 1);
    default:
      return std::to_string(4 * days) + " days or more";
  }
}

constexpr int kBarWidth = 300;
constexpr int kBarHeight = 14;

std::string Svg(int width, int height, const std::string& inside) {
  return "<svg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\">" +
         inside + "</svg>";
}

std::string Rect(int width, int height, const char* colour) {
  return "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"" + colour + "\"/>";
}

// A bar of `no_days` on a scale whose full width is `scale` days: at least
// two pixels wide for a day or more, none for none.
std::string Bar(int no_days, int days, int scale) {
  int width = 0;
  if (no_days > 0) {
    width = static_cast<int>(static_cast<long long>(kBarWidth) * no_days / scale);
    width = std::clamp(width, 2, kBarWidth);
  }
  const std::string title =
      "<title>" + CountOf(std::max(no_days, 0), "day") + " without mail</title>";
  return Svg(
      kBarWidth, kBarHeight,
      title + (width > 0 ? Rect(width, kBarHeight, kBandColours[BandOf(no_days, days)]) : ""));
}

std::string Cell(const std::string& text, const char* cls = nullptr) {
  return std::string(cls == nullptr ? "<td>" : std::string("<td class=\"") + cls + "\">") + text +
         "</td>";
}

// Figures in tabular numbers, so that a column of day counts does not jump.
// On a narrow screen (a phone) an echo's row becomes a block of its own,
// the bar on a line of its own, so that nothing is wider than the screen.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-variant-numeric:tabular-nums;margin:1.5em;color:#222;"
    "background:#fff}\n"
    "table{border-collapse:collapse;margin-bottom:1.5em}\n"
    "th,td{padding:2px 8px;text-align:left;vertical-align:middle}\n"
    "th{border-bottom:1px solid #888}\n"
    "td{border-bottom:1px solid #eee}\n"
    "td.n{text-align:right}\n"
    "td.t{font-family:monospace;white-space:pre}\n"
    "code{overflow-wrap:anywhere}\n"
    ".down{border:2px solid #c62828;background:#fdecea;padding:0 1em;margin-bottom:1.5em}\n"
    "@media (max-width:40em){\n"
    "body{margin:0.5em}\n"
    ".down{padding:0 0.5em}\n"
    "table.echos,table.echos tbody,table.echos tr{display:block}\n"
    "table.echos tr:first-child{display:none}\n"
    "table.echos tr{border-bottom:1px solid #ccc;padding:4px 0}\n"
    "table.echos td{display:inline-block;border:0;padding:1px 8px 1px 0}\n"
    "table.echos td.b{display:block}\n"
    "svg{max-width:100%}\n"
    "}\n";

// ------------------------------------------------------- the strips

constexpr int kStripDays = 90;
constexpr int kSquare = 4;  // a day's square, and one pixel between squares

constexpr const char* kStripStyle =
    "tr.strip td{border-bottom:1px solid #ddd;padding-top:0}\n"
    "svg.strip{width:100%;max-width:450px;height:auto;vertical-align:middle}\n"
    ".beyond{color:#c62828;font-weight:bold;margin-left:0.5em}\n"
    "@media (max-width:40em){tr.strip td{display:block}}\n";

constexpr const char* kMailColour = "#1565c0";
constexpr const char* kNoMailColour = "#ef9a9a";
constexpr const char* kNotRunningColour = "#e0e0e0";

// The calendar day of a log day, as a count of days; false for a date that
// is no day of the calendar.
bool DayNumber(const LogDate& d, long* n) {
  const std::chrono::year_month_day ymd{std::chrono::year{d.year}, std::chrono::month{d.month},
                                        std::chrono::day{d.day}};
  if (!ymd.ok()) return false;
  *n = std::chrono::sys_days{ymd}.time_since_epoch().count();
  return true;
}

// What a square of the strip shows.
enum class DayKind { kUnknown, kMail, kNoMail, kNotRunning };

std::string Square(int slot, const char* colour) {
  return "<rect x=\"" + std::to_string(slot * (kSquare + 1)) + "\" width=\"" +
         std::to_string(kSquare) + "\" height=\"" + std::to_string(kSquare) + "\" fill=\"" +
         colour + "\"/>";
}

// The last 90 calendar days up to the open day, oldest on the left: a log
// day of the echo's known days is mail or no mail, a day that is no log
// day the host not running, and a day before the echo's first known day
// (or before the calendar's first) nothing.
std::string Strip(const Calendar& cal, const CalendarRow& row) {
  DayKind kinds[kStripDays] = {};
  long open = 0;
  if (cal.days > 0 && DayNumber(cal.date[0], &open)) {
    long oldest_known = open + 1;
    for (int k = 0; k < cal.days; ++k) {
      long n = 0;
      if (!DayNumber(cal.date[k], &n) || open - n >= kStripDays || n > open) continue;
      const bool known = k < row.known;
      kinds[open - n] =
          known ? (row.Mail(k) ? DayKind::kMail : DayKind::kNoMail) : DayKind::kUnknown;
      if (known) oldest_known = n;
    }
    // Between the echo's first known day and the open day, a day the log
    // does not hold is a day the host did not run.
    for (long n = oldest_known; n <= open; ++n) {
      if (open - n < kStripDays && kinds[open - n] == DayKind::kUnknown) {
        kinds[open - n] = DayKind::kNotRunning;
      }
    }
  }
  int counts[4] = {};
  std::string squares;
  for (int back = kStripDays - 1; back >= 0; --back) {
    const DayKind kind = kinds[back];
    ++counts[static_cast<int>(kind)];
    const int slot = kStripDays - 1 - back;
    if (kind == DayKind::kMail) squares += Square(slot, kMailColour);
    if (kind == DayKind::kNoMail) squares += Square(slot, kNoMailColour);
    if (kind == DayKind::kNotRunning) squares += Square(slot, kNotRunningColour);
  }
  const int width = kStripDays * (kSquare + 1) - 1;
  const std::string title = "<title>Last 90 days: " + std::to_string(counts[1]) + " with mail, " +
                            std::to_string(counts[2]) + " without, " + std::to_string(counts[3]) +
                            " host not running</title>";
  return "<svg class=\"strip\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(kSquare) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(kSquare) + "\">" + title + squares + "</svg>";
}

// The row under an echo's row: its strip, and the mark when it is beyond
// its usual silence.
std::string StripRow(const Calendar& cal, const Data& d) {
  const CalendarRow* row = FindRow(cal, FieldText(d.EchoID).c_str());
  if (row == nullptr) return "";
  const Rhythm r = RhythmOf(*row, d.NoDays);
  std::string mark;
  if (r.beyond_usual) {
    mark =
        "<span class=\"beyond\">beyond its usual (" + CountOf(r.usual_silence, "day") + ")</span>";
  }
  return "<tr class=\"strip\"><td colspan=\"6\">" + Strip(cal, *row) + mark + "</td></tr>\n";
}

// The echos beyond their usual silence.
std::size_t BeyondCount(const TableImage& table, const std::vector<std::size_t>& echos,
                        const Calendar& cal) {
  std::size_t n = 0;
  for (std::size_t i : echos) {
    const std::optional<Rhythm> r = RhythmOfEcho(&cal, table.records[i]);
    n += r && r->beyond_usual ? 1 : 0;
  }
  return n;
}

// The counts' row of the echos beyond their usual, and the strip's legend.
std::string BeyondCounts(const TableImage& table, const std::vector<std::size_t>& echos,
                         const Calendar& cal) {
  std::string out =
      "<tr><th>Beyond usual</th><td>silent longer than ever in their last 90 "
      "known days</td><td class=\"n\">" +
      std::to_string(BeyondCount(table, echos, cal)) + "</td></tr>\n";
  for (auto [colour, label] :
       {std::pair{kMailColour, "a day with mail"}, std::pair{kNoMailColour, "a day without mail"},
        std::pair{kNotRunningColour, "the host not running"}}) {
    out += "<tr><th>" + Svg(kBarHeight, kBarHeight, Rect(kBarHeight, kBarHeight, colour)) +
           "</th><td>" + label + "</td><td></td></tr>\n";
  }
  return out;
}

// The echo list's retired and renumbered echos: marked so in every run.
// (A retired echo that a packet of the same run brought holds that day
// instead, and stands under its source until the next run marks it again.)
bool Withdrawn(const Data& d) {
  const char* mark = DayMark(d);
  return mark != nullptr && (strcmp(mark, "RET ") == 0 || strcmp(mark, "REN ") == 0);
}

// The rows of the echos `records`, as the page lists them.
std::string EchoRows(const std::vector<const Data*>& records, int days, int scale,
                     const Calendar* cal) {
  std::string out =
      "<table class=\"echos\">\n<tr><th>Echo ID</th><th>Days</th><th>Without mail</th>"
      "<th>Description</th><th>Source</th><th>Last day</th></tr>\n";
  for (const Data* record : records) {
    const Data& d = *record;
    out += "<tr>" + Cell(EscapeHtml(FieldText(d.EchoID)), "t") +
           Cell(std::to_string(d.NoDays), "n") + Cell(Bar(d.NoDays, days, scale), "b") +
           Cell(EscapeHtml(FieldText(d.EchoName)), "t") +
           Cell(EscapeHtml(FieldText(d.Source)), "t") +
           Cell(EscapeHtml(FieldText(d.EchoDay)), "t") + "</tr>\n";
    if (cal != nullptr) out += StripRow(*cal, d);
  }
  return out + "</table>\n";
}

// The top line: the newest log day that the table holds (its stamp: the day
// and the time of that day's first line) and the run that read it, which
// the table knows by its year only.
std::string StampSentence(const TableImage& table) {
  if (table.records.empty()) return "The file holds no stamp.";
  const Data& s = table.records[0];
  const std::string year = EscapeHtml(FieldText(s.EchoDay));
  if (FieldText(s.EchoID) == "00-00") {
    return "The table holds no log day yet (a new table, year " + year + ").";
  }
  return "Newest log day <strong>" + EscapeHtml(FieldText(s.EchoID)) + "</strong> (first line at " +
         EscapeHtml(FieldText(s.Source)) + "), read by a run in <strong>" + year + "</strong>.";
}

// A source's heading on the page, and what its echos say.
std::string SourceHeading(const SourceSummary& s) {
  std::string name = EscapeHtml(s.source);
  if (s.kind == SourceKind::kSponsor) name += " (this system&#39;s own echos)";
  if (s.kind == SourceKind::kNone) name = "No source";
  if (s.looks_down) return name + ": " + LinkDownText(s, EscapeHtml);
  std::string line = name + ": " + CountOf(s.records.size(), "echo") + ", ";
  if (s.silent == 0) {
    line += "none silent";
  } else {
    line += std::to_string(s.silent) + " silent for " +
            (s.shortest == s.longest
                 ? std::to_string(s.shortest)
                 : std::to_string(s.shortest) + " to " + std::to_string(s.longest)) +
            (s.longest == 1 ? " day" : " days");
  }
  return line + ", latest receipt " + (s.latest_day.empty() ? "none" : EscapeHtml(s.latest_day));
}

// A source with its echos, from the most days without mail down.
std::string SourcePart(const TableImage& table, const SourceSummary& s, int days, int scale,
                       const Calendar* cal) {
  std::vector<const Data*> records;
  for (std::size_t i : s.records) records.push_back(&table.records[i]);
  std::stable_sort(records.begin(), records.end(),
                   [](const Data* a, const Data* b) { return a->NoDays > b->NoDays; });
  return "<h3>" + SourceHeading(s) + "</h3>\n" + EchoRows(records, days, scale, cal);
}

}  // namespace

std::string EscapeHtml(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    char ref[12];
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          out += static_cast<char>(c);
        } else {
          const unsigned code = c >= 0x80   ? kCodePage437[c - 0x80]
                                : c == 0x7f ? 0x2421
                                            : 0x2400 + c;
          FormatText(ref, "&#x%04X;", code);
          out += ref;
        }
    }
  }
  return out;
}

std::string FormatPage(const TableImage& table, const std::string& name, int days,
                       const Calendar* cal) {
  // The echos that the echo list retires or renumbers stand apart: they get
  // no mail by design and say nothing of their links, so every other part
  // of the page is made from the table without them.
  TableImage listed;
  std::vector<const Data*> withdrawn;
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    const Data& d = table.records[i];
    if (i > 0 && Withdrawn(d)) {
      withdrawn.push_back(&d);
    } else {
      listed.records.push_back(d);
    }
  }
  const std::vector<std::size_t> echos = EchoOrder(listed, DumpOrder::kByDays);
  int longest = 0;
  int counts[kBandCount] = {};
  for (std::size_t i : echos) {
    const int no_days = listed.records[i].NoDays;
    longest = std::max(longest, no_days);
    ++counts[BandOf(no_days, days)];
  }
  for (const Data* d : withdrawn) longest = std::max(longest, static_cast<int>(d->NoDays));
  // The scale reaches at least four times the threshold, so that a few days
  // do not fill the bar.
  const int scale = std::max(longest, 4 * days);
  std::size_t quiet = 0;
  for (std::size_t i : echos) quiet += Silent(listed.records[i], days) ? 1 : 0;

  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>ZEP: days without mail</title>\n<style>\n";
  out += kStyle;
  if (cal != nullptr) out += kStripStyle;
  out += "</style>\n</head>\n<body>\n<h1>Echos and their days without mail</h1>\n";
  out += "<p class=\"stamp\">" + StampSentence(table) + "</p>\n";
  out += "<p>Table <code>" + EscapeHtml(name) + "</code>, stamp " + StampLine(table, EscapeHtml) +
         ".</p>\n";
  out += "<p>An echo is quiet after " + CountOf(days, "day") + " without mail.</p>\n";

  out += "<h2>Counts</h2>\n<table class=\"counts\">\n";
  out += "<tr><th>Echos</th><td></td><td class=\"n\">" +
         std::to_string(echos.size() + withdrawn.size()) + "</td></tr>\n";
  out += "<tr><th>Quiet</th><td>" + CountOf(days, "day") +
         " or more without mail</td><td class=\"n\">" + std::to_string(quiet) + "</td></tr>\n";
  for (int band = 0; band < kBandCount; ++band) {
    out += "<tr><th>" +
           Svg(kBarHeight, kBarHeight, Rect(kBarHeight, kBarHeight, kBandColours[band])) +
           "</th><td>" + BandLabel(band, days) + " without mail</td><td class=\"n\">" +
           std::to_string(counts[band]) + "</td></tr>\n";
  }
  if (!withdrawn.empty()) {
    out += "<tr><th>Retired</th><td>or renumbered by the echo list</td><td class=\"n\">" +
           std::to_string(withdrawn.size()) + "</td></tr>\n";
  }
  const std::vector<SourceSummary> sources = SummarizeSources(listed, days);
  std::size_t down = 0;
  for (const SourceSummary& s : sources) down += s.looks_down ? 1 : 0;
  out += "<tr><th>Links</th><td>that look down</td><td class=\"n\">" + std::to_string(down) +
         "</td></tr>\n";
  if (cal != nullptr) out += BeyondCounts(listed, echos, *cal);
  out += "</table>\n";

  if (down > 0) {
    out += "<div class=\"down\">\n<h2>Links that look down</h2>\n";
    for (const SourceSummary& s : sources) {
      if (s.looks_down) out += SourcePart(listed, s, days, scale, cal);
    }
    out += "</div>\n";
  }
  out += "<h2>Echos by source</h2>\n";
  if (echos.empty()) {
    out += withdrawn.empty() ? "<p>The table holds no echo.</p>\n"
                             : "<p>Every echo of the table is retired or renumbered.</p>\n";
  }
  for (const SourceSummary& s : sources) {
    if (!s.looks_down) out += SourcePart(listed, s, days, scale, cal);
  }
  if (!withdrawn.empty()) {
    out +=
        "<h2>Echos the echo list retires or renumbers</h2>\n"
        "<p>ECHOLIST.BBS marks them RET (retired) or REN (renumbered): they get no mail by "
        "design, so they count for no link.</p>\n";
    out += EchoRows(withdrawn, days, scale, cal);
  }
  return out + "</body>\n</html>\n";
}

}  // namespace zep
