#include "zepdump/by_source.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/ascii_text.h"
#include "platform/format.h"
#include "zepdump/silence.h"

namespace zep {

namespace {

SourceKind KindOf(const std::string& source) {
  if (source.empty()) return SourceKind::kNone;
  return source == "SPONSOR" ? SourceKind::kSponsor : SourceKind::kLink;
}

void Summarize(const TableImage& table, int days, SourceSummary* s) {
  int latest_no_days = 0;
  for (std::size_t i : s->records) {
    const Data& d = table.records[i];
    const int no_days = d.NoDays;
    if (Silent(d, days)) {
      s->shortest = s->silent == 0 ? no_days : std::min(s->shortest, no_days);
      s->longest = s->silent == 0 ? no_days : std::max(s->longest, no_days);
      ++s->silent;
    }
    if (!HasReceiptDay(d)) continue;
    const std::string day = FieldText(d.EchoDay);
    if (s->latest_day.empty() || no_days < latest_no_days ||
        (no_days == latest_no_days && KeyCompare(day.c_str(), s->latest_day.c_str()) > 0)) {
      s->latest_day = day;
      latest_no_days = no_days;
    }
  }
  for (std::size_t i : s->records) {
    const Data& d = table.records[i];
    if (HasReceiptDay(d) && KeyCompare(FieldText(d.EchoDay).c_str(), s->latest_day.c_str()) == 0) {
      ++s->on_latest_day;
    }
  }
  s->all_silent = !s->records.empty() && s->silent == s->records.size();
  s->looks_down = s->kind == SourceKind::kLink && s->all_silent && s->on_latest_day >= 2;
}

// Where a summary stands in the list: the part it belongs to first.
int Part(const SourceSummary& s) {
  if (s.kind == SourceKind::kSponsor) return 3;
  if (s.kind == SourceKind::kNone) return 4;
  if (s.looks_down) return 0;
  return s.all_silent ? 1 : 2;
}

// ---------------------------------------------------------------- forms

std::string Shown(const SourceSummary& s) {
  return s.kind == SourceKind::kNone ? "(no source)" : EscapeText(s.source);
}

std::string LinkWord(const SourceSummary& s) {
  if (s.looks_down) return "LOOKS DOWN";
  return s.all_silent && s.kind == SourceKind::kLink ? "all silent" : "";
}

std::string DownList(const std::vector<SourceSummary>& sources,
                     std::string (*show)(std::string_view), const char* sep) {
  std::string out;
  for (const SourceSummary& s : sources) {
    if (!s.looks_down) continue;
    if (!out.empty()) out += sep;
    out += show(s.source);
  }
  return out;
}

std::string TextForm(const std::vector<SourceSummary>& sources, const TableImage& table,
                     const std::string& name, int days) {
  std::string out = "File:   " + EscapeText(name) + "\n";
  out += "Stamp:  " + StampLine(table, EscapeText) + "\n";
  out += "Quiet:  at least " + CountOf(days, "day") + " without mail\n";
  if (sources.empty()) return out + "\nNo echo in the table.\n";
  std::vector<std::vector<std::string>> lines = {
      {"Source", "Echos", "Silent", "Shortest", "Longest", "Latest", "Link"}};
  for (const SourceSummary& s : sources) {
    const bool any = s.silent > 0;
    lines.push_back({Shown(s), std::to_string(s.records.size()), std::to_string(s.silent),
                     any ? std::to_string(s.shortest) : "-", any ? std::to_string(s.longest) : "-",
                     s.latest_day.empty() ? "None" : EscapeText(s.latest_day), LinkWord(s)});
  }
  out += '\n';
  out += AlignColumns(lines, {false, true, true, true, true, false, false});
  const std::string down = DownList(sources, EscapeText, ", ");
  out += "\nLinks that look down: " + (down.empty() ? std::string("none") : down) + "\n";
  return out;
}

std::string CsvForm(const std::vector<SourceSummary>& sources) {
  std::string out = "source,echos,silent,shortest,longest,latest_day,all_silent,looks_down\n";
  for (const SourceSummary& s : sources) {
    const bool any = s.silent > 0;
    out += QuoteCsv(s.source) + "," + std::to_string(s.records.size()) + "," +
           std::to_string(s.silent) + "," + (any ? std::to_string(s.shortest) : "") + "," +
           (any ? std::to_string(s.longest) : "") + "," + QuoteCsv(s.latest_day) + "," +
           (s.all_silent ? "1" : "0") + "," + (s.looks_down ? "1" : "0") + "\n";
  }
  return out;
}

std::string JsonForm(const std::vector<SourceSummary>& sources, const TableImage& table,
                     const std::string& name, int days) {
  std::string out = "{\n  \"file\": " + QuoteJson(name) + ",\n";
  out += "  \"stamp\": " + StampJson(table) + ",\n";
  out += "  \"days\": " + std::to_string(days) + ",\n";
  out += "  \"sources\": [";
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const SourceSummary& s = sources[k];
    const bool any = s.silent > 0;
    out += k == 0 ? "\n    {" : ",\n    {";
    out += "\"source\": " + QuoteJson(s.source) +
           ", \"echos\": " + std::to_string(s.records.size()) +
           ", \"silent\": " + std::to_string(s.silent) +
           ", \"shortest\": " + (any ? std::to_string(s.shortest) : "null") +
           ", \"longest\": " + (any ? std::to_string(s.longest) : "null") +
           ", \"latest_day\": " + (s.latest_day.empty() ? "null" : QuoteJson(s.latest_day)) +
           ", \"all_silent\": " + (s.all_silent ? "true" : "false") +
           ", \"looks_down\": " + (s.looks_down ? "true" : "false") + "}";
  }
  out += sources.empty() ? "],\n" : "\n  ],\n";
  out += "  \"looks_down\": [" + DownList(sources, QuoteJson, ", ") + "]\n}\n";
  return out;
}

}  // namespace

std::vector<SourceSummary> SummarizeSources(const TableImage& table, int days) {
  std::map<std::string, SourceSummary> by_source;
  for (std::size_t i : EchoOrder(table, DumpOrder::kFile)) {
    const std::string source = FieldText(table.records[i].Source);
    SourceSummary& s = by_source[source];
    s.source = source;
    s.kind = KindOf(source);
    s.records.push_back(i);
  }
  std::vector<SourceSummary> sources;
  for (auto& [source, s] : by_source) {
    Summarize(table, days, &s);
    sources.push_back(std::move(s));
  }
  // The map gave them in byte order of the source.
  std::stable_sort(sources.begin(), sources.end(),
                   [](const SourceSummary& a, const SourceSummary& b) {
                     if (Part(a) != Part(b)) return Part(a) < Part(b);
                     return a.silent > b.silent;
                   });
  return sources;
}

std::string FormatBySource(const std::vector<SourceSummary>& sources, const TableImage& table,
                           const std::string& name, int days, DumpForm form) {
  switch (form) {
    case DumpForm::kCsv:
      return CsvForm(sources);
    case DumpForm::kJson:
      return JsonForm(sources, table, name, days);
    case DumpForm::kText:
      break;
  }
  return TextForm(sources, table, name, days);
}

std::string LinkDownText(const SourceSummary& s, std::string (*escape)(std::string_view)) {
  const std::string all =
      s.records.size() == 2 ? "both" : "all " + std::to_string(s.records.size());
  return all + " of its echos silent, none received since " + escape(s.latest_day);
}

}  // namespace zep
