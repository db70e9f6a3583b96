#include "zepdump/table_page.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/fixed_text.h"
#include "zepdump/by_source.h"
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
    return from == to ? CountOf(static_cast<std::size_t>(from), "day")
                      : std::to_string(from) + " to " + std::to_string(to) + " days";
  };
  switch (band) {
    case 0:
      return "fewer than " + CountOf(static_cast<std::size_t>(days), "day");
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
  const std::string title = "<title>" +
                            CountOf(static_cast<std::size_t>(std::max(no_days, 0)), "day") +
                            " without mail</title>";
  return Svg(
      kBarWidth, kBarHeight,
      title + (width > 0 ? Rect(width, kBarHeight, kBandColours[BandOf(no_days, days)]) : ""));
}

std::string Cell(const std::string& text, const char* cls = nullptr) {
  return std::string(cls == nullptr ? "<td>" : std::string("<td class=\"") + cls + "\">") + text +
         "</td>";
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}\n"
    "table{border-collapse:collapse;margin-bottom:1.5em}\n"
    "th,td{padding:2px 8px;text-align:left;vertical-align:middle}\n"
    "th{border-bottom:1px solid #888}\n"
    "td{border-bottom:1px solid #eee}\n"
    "td.n{text-align:right}\n"
    "td.t{font-family:monospace;white-space:pre}\n"
    ".down{border:2px solid #c62828;background:#fdecea;padding:0 1em;margin-bottom:1.5em}\n";

// The rows of the echos `records` of `table`, as the page lists them.
std::string EchoTable(const TableImage& table, const std::vector<std::size_t>& records, int days,
                      int scale) {
  std::string out =
      "<table class=\"echos\">\n<tr><th>Echo ID</th><th>Days</th><th>Without mail</th>"
      "<th>Description</th><th>Source</th><th>Last day</th></tr>\n";
  for (std::size_t i : records) {
    const Data& d = table.records[i];
    out += "<tr>" + Cell(EscapeHtml(FieldText(d.EchoID)), "t") +
           Cell(std::to_string(d.NoDays), "n") + Cell(Bar(d.NoDays, days, scale)) +
           Cell(EscapeHtml(FieldText(d.EchoName)), "t") +
           Cell(EscapeHtml(FieldText(d.Source)), "t") +
           Cell(EscapeHtml(FieldText(d.EchoDay)), "t") + "</tr>\n";
  }
  return out + "</table>\n";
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
std::string SourcePart(const TableImage& table, const SourceSummary& s, int days, int scale) {
  std::vector<std::size_t> records = s.records;
  std::stable_sort(records.begin(), records.end(), [&](std::size_t a, std::size_t b) {
    return table.records[a].NoDays > table.records[b].NoDays;
  });
  return "<h3>" + SourceHeading(s) + "</h3>\n" + EchoTable(table, records, days, scale);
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

std::string FormatPage(const TableImage& table, const std::string& name, int days) {
  const std::vector<std::size_t> echos = EchoOrder(table, DumpOrder::kByDays);
  int longest = 0;
  int counts[kBandCount] = {};
  for (std::size_t i : echos) {
    const int no_days = table.records[i].NoDays;
    longest = std::max(longest, no_days);
    ++counts[BandOf(no_days, days)];
  }
  // The scale reaches at least four times the threshold, so that a few days
  // do not fill the bar.
  const int scale = std::max(longest, 4 * days);
  std::size_t quiet = 0;
  for (std::size_t i : echos) quiet += Silent(table.records[i], days) ? 1 : 0;

  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>ZEP: days without mail</title>\n<style>\n";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>Echos and their days without mail</h1>\n";
  out += "<p>Table <code>" + EscapeHtml(name) + "</code>, stamp " + StampLine(table, EscapeHtml) +
         ".</p>\n";
  out += "<p>An echo is quiet after " + CountOf(static_cast<std::size_t>(days), "day") +
         " without mail.</p>\n";

  out += "<h2>Counts</h2>\n<table class=\"counts\">\n";
  out +=
      "<tr><th>Echos</th><td></td><td class=\"n\">" + std::to_string(echos.size()) + "</td></tr>\n";
  out += "<tr><th>Quiet</th><td>" + CountOf(static_cast<std::size_t>(days), "day") +
         " or more without mail</td><td class=\"n\">" + std::to_string(quiet) + "</td></tr>\n";
  for (int band = 0; band < kBandCount; ++band) {
    out += "<tr><th>" +
           Svg(kBarHeight, kBarHeight, Rect(kBarHeight, kBarHeight, kBandColours[band])) +
           "</th><td>" + BandLabel(band, days) + " without mail</td><td class=\"n\">" +
           std::to_string(counts[band]) + "</td></tr>\n";
  }
  const std::vector<SourceSummary> sources = SummarizeSources(table, days);
  std::size_t down = 0;
  for (const SourceSummary& s : sources) down += s.looks_down ? 1 : 0;
  out += "<tr><th>Links</th><td>that look down</td><td class=\"n\">" + std::to_string(down) +
         "</td></tr>\n";
  out += "</table>\n";

  if (down > 0) {
    out += "<div class=\"down\">\n<h2>Links that look down</h2>\n";
    for (const SourceSummary& s : sources) {
      if (s.looks_down) out += SourcePart(table, s, days, scale);
    }
    out += "</div>\n";
  }
  out += "<h2>Echos by source</h2>\n";
  if (echos.empty()) out += "<p>The table holds no echo.</p>\n";
  for (const SourceSummary& s : sources) {
    if (!s.looks_down) out += SourcePart(table, s, days, scale);
  }
  return out + "</body>\n</html>\n";
}

}  // namespace zep
