#include "zepdump/table_diff.h"

#include <algorithm>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/format.h"
#include "zepdump/rhythm.h"
#include "zepdump/silence.h"

namespace zep {

namespace {

struct Group {
  const char* heading;  // in the text form
  const char* key;      // in the CSV and JSON forms
  const char* counted;  // in the line of counts
};

constexpr Group kGroups[kChangeGroups] = {
    {"Added", "added", "added"},
    {"Dropped", "dropped", "dropped"},
    {"Gone quiet", "quiet", "gone quiet"},
    {"Beyond usual", "beyond_usual", "beyond usual"},
    {"Received again", "received_again", "received again"},
    {"Status changed", "status_changed", "status changed"},
};

std::vector<EchoChange>& In(TableDiff& diff, ChangeGroup g) {
  return diff.groups[static_cast<std::size_t>(g)];
}

// The echo records of a table in ascending echo ID, equal IDs in file
// order.
std::vector<std::size_t> ById(const TableImage& table, std::vector<std::string>* ids) {
  ids->assign(table.records.size(), std::string());
  for (std::size_t i = 1; i < table.records.size(); ++i) {
    (*ids)[i] = FieldText(table.records[i].EchoID);
  }
  std::vector<std::size_t> order = EchoOrder(table, DumpOrder::kFile);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return KeyCompare((*ids)[a].c_str(), (*ids)[b].c_str()) < 0;
  });
  return order;
}

std::string MarkText(const Data& d) {
  const char* mark = DayMark(d);
  return mark == nullptr ? "" : mark;
}

unsigned StatusChanges(const Data& b, const Data& a) {
  unsigned changed = 0;
  const std::string before = MarkText(b), after = MarkText(a);
  // A sponsored echo's day close writes " NA ", and a mail file for it a
  // receipt day: neither is news.
  const bool day_close =
      b.Sponsor != 0 && a.Sponsor != 0 &&
      ((before == " NA " && after.empty()) || (after == " NA " && before.empty()));
  if (before != after && !day_close) changed |= kMarkChanged;
  if (FieldText(b.Source) != FieldText(a.Source)) changed |= kSourceChanged;
  if (b.Sponsor != a.Sponsor) changed |= kSponsorChanged;
  return changed;
}

// The beyond-usual group is shown only when it holds an echo.
bool GroupShown(const TableDiff& diff, std::size_t g) {
  return static_cast<ChangeGroup>(g) != ChangeGroup::kBeyond || !diff.groups[g].empty();
}

void Compare(const Data& b, const Data& a, int days, const Calendar* cal, TableDiff* diff) {
  if (!Silent(b, days) && Silent(a, days)) In(*diff, ChangeGroup::kQuiet).push_back({&b, &a});
  if (const std::optional<Rhythm> r = RhythmOfEcho(cal, a); r && r->usual_silence >= 0) {
    if (b.NoDays <= r->usual_silence && r->beyond_usual) {
      In(*diff, ChangeGroup::kBeyond).push_back({&b, &a});
    }
  }
  if (b.NoDays >= 1 && a.NoDays == 0) In(*diff, ChangeGroup::kReceived).push_back({&b, &a});
  if (unsigned status = StatusChanges(b, a); status != 0) {
    In(*diff, ChangeGroup::kStatus).push_back({&b, &a, status});
  }
}

// ---------------------------------------------------------------- forms

std::size_t Echos(const TableImage& table) {
  return table.records.empty() ? 0 : table.records.size() - 1;
}

// The fields a change shows of each side, raw.
struct Shown {
  std::string days, last, source, sponsored;
};

Shown Show(const Data& d) {
  return {std::to_string(d.NoDays), FieldText(d.EchoDay), FieldText(d.Source),
          std::to_string(d.Sponsor)};
}

const Data& Current(const EchoChange& c) { return c.after != nullptr ? *c.after : *c.before; }

// A text cell: the value, or "before -> after" when it changed.
std::string Cell(const EchoChange& c, std::string Shown::*field, bool escape) {
  auto text = [&](const Data* d) {
    std::string v = Show(*d).*field;
    return escape ? EscapeText(v) : v;
  };
  if (c.before == nullptr) return text(c.after);
  if (c.after == nullptr) return text(c.before);
  std::string b = text(c.before), a = text(c.after);
  return b == a ? a : b + " -> " + a;
}

std::string TextDiff(const TableDiff& diff, const DiffSide& before, const DiffSide& after,
                     int days) {
  std::string out;
  auto side = [&](const char* label, const DiffSide& s) {
    out += label + EscapeText(s.name) + "\n";
    out += "        stamp " + StampLine(s.table, EscapeText) + "  (" +
           CountOf(Echos(s.table), "echo") + ")\n";
  };
  side("Before: ", before);
  side("After:  ", after);
  out += "Quiet:  at least " + CountOf(days, "day") + " without mail\n";
  const std::vector<bool> right = {false, true, false, false, true, false};
  for (std::size_t g = 0; g < kChangeGroups; ++g) {
    const std::vector<EchoChange>& changes = diff.groups[g];
    if (changes.empty()) continue;
    out += '\n';
    out += kGroups[g].heading;
    out += ": ";
    out += std::to_string(changes.size());
    out += '\n';
    if (static_cast<ChangeGroup>(g) == ChangeGroup::kQuiet) {
      for (const SourceSummary& link : diff.quiet_links) {
        out += "  Link " + EscapeText(link.source) +
               " looks down: " + LinkDownText(link, EscapeText) + "\n";
      }
    }
    std::vector<std::vector<std::string>> lines = {
        {"Echo ID", "Days", "Last", "Source", "Spon", "Description"}};
    for (const EchoChange& c : changes) {
      lines.push_back({EscapeText(FieldText(Current(c).EchoID)), Cell(c, &Shown::days, false),
                       Cell(c, &Shown::last, true), Cell(c, &Shown::source, true),
                       Cell(c, &Shown::sponsored, false),
                       EscapeText(FieldText(Current(c).EchoName))});
    }
    out += AlignColumns(lines, right, "  ");
  }
  out += "\nChanges:";
  for (std::size_t g = 0; g < kChangeGroups; ++g) {
    if (!GroupShown(diff, g)) continue;
    out += (g == 0 ? " " : ", ") + std::to_string(diff.groups[g].size()) + " " + kGroups[g].counted;
  }
  return out + "\n";
}

// The escaper LinkDownText takes for a CSV field, which QuoteCsv escapes
// whole afterwards.
std::string Unescaped(std::string_view s) { return std::string(s); }

std::string CsvDiff(const TableDiff& diff, const DiffSide& before, const DiffSide& after) {
  std::string out =
      "change,echo_id,days_before,days_after,last_day_before,last_day_after,source_before,"
      "source_after,sponsored_before,sponsored_after,description\n";
  // The stamp row: the years under days_*, the dates under last_day_*, the
  // times under source_*; nothing for a file without a record.
  std::string cells[2][3];
  const TableImage* tables[2] = {&before.table, &after.table};
  for (int k = 0; k < 2; ++k) {
    if (tables[k]->records.empty()) continue;
    const Data& s = tables[k]->records[0];
    cells[k][0] = QuoteCsv(FieldText(s.EchoDay));
    cells[k][1] = QuoteCsv(FieldText(s.EchoID));
    cells[k][2] = QuoteCsv(FieldText(s.Source));
  }
  out += "\"stamp\",\"\"";
  for (int f = 0; f < 3; ++f) out += "," + cells[0][f] + "," + cells[1][f];
  out += ",,,\"\"\n";
  for (std::size_t g = 0; g < kChangeGroups; ++g) {
    if (static_cast<ChangeGroup>(g) == ChangeGroup::kQuiet) {
      // A link that looks down: its source, its latest receipt day and what
      // is said of it.
      for (const SourceSummary& link : diff.quiet_links) {
        out += "\"link_down\",\"\",,,," + QuoteCsv(link.latest_day) + ",," + QuoteCsv(link.source) +
               ",,," + QuoteCsv(LinkDownText(link, Unescaped)) + "\n";
      }
    }
    for (const EchoChange& c : diff.groups[g]) {
      out += QuoteCsv(kGroups[g].key) + "," + QuoteCsv(FieldText(Current(c).EchoID));
      const Shown b = c.before != nullptr ? Show(*c.before) : Shown{};
      const Shown a = c.after != nullptr ? Show(*c.after) : Shown{};
      out += "," + b.days + "," + a.days;
      // A field before and after, each empty on the side without the echo.
      const auto sides = [&](const std::string& before, const std::string& after) {
        out += ',';
        if (c.before != nullptr) out += QuoteCsv(before);
        out += ',';
        if (c.after != nullptr) out += QuoteCsv(after);
      };
      sides(b.last, a.last);
      sides(b.source, a.source);
      out += "," + b.sponsored + "," + a.sponsored;
      out += ',';
      out += QuoteCsv(FieldText(Current(c).EchoName));
      out += '\n';
    }
  }
  return out;
}

std::string JsonSide(const Data* d) {
  if (d == nullptr) return "null";
  const Shown s = Show(*d);
  return "{\"days\": " + s.days + ", \"last_day\": " + QuoteJson(s.last) +
         ", \"source\": " + QuoteJson(s.source) + ", \"sponsored\": " + s.sponsored + "}";
}

std::string JsonDiff(const TableDiff& diff, const DiffSide& before, const DiffSide& after,
                     int days) {
  std::string out = "{\n";
  auto side = [&](const char* key, const DiffSide& s) {
    out += std::string("  \"") + key + "\": {\"file\": " + QuoteJson(s.name) +
           ", \"stamp\": " + StampJson(s.table) + ", \"echos\": " + std::to_string(Echos(s.table)) +
           "},\n";
  };
  side("before", before);
  side("after", after);
  out += "  \"days\": " + std::to_string(days) + ",\n";
  out += "  \"counts\": {";
  for (std::size_t g = 0; g < kChangeGroups; ++g) {
    if (!GroupShown(diff, g)) continue;
    out += std::string(g == 0 ? "" : ", ") + "\"" + kGroups[g].key +
           "\": " + std::to_string(diff.groups[g].size());
  }
  out += "}";
  for (std::size_t g = 0; g < kChangeGroups; ++g) {
    if (static_cast<ChangeGroup>(g) == ChangeGroup::kQuiet) {
      out += ",\n  \"links_down\": [";
      for (std::size_t k = 0; k < diff.quiet_links.size(); ++k) {
        const SourceSummary& link = diff.quiet_links[k];
        out += std::string(k == 0 ? "\n    {" : ",\n    {") +
               "\"source\": " + QuoteJson(link.source) +
               ", \"echos\": " + std::to_string(link.records.size()) +
               ", \"latest_day\": " + QuoteJson(link.latest_day) + "}";
      }
      out += diff.quiet_links.empty() ? "]" : "\n  ]";
    }
    if (!GroupShown(diff, g)) continue;
    out += std::string(",\n  \"") + kGroups[g].key + "\": [";
    const std::vector<EchoChange>& changes = diff.groups[g];
    for (std::size_t k = 0; k < changes.size(); ++k) {
      const EchoChange& c = changes[k];
      out += k == 0 ? "\n    {" : ",\n    {";
      out += "\"echo_id\": " + QuoteJson(FieldText(Current(c).EchoID)) +
             ", \"description\": " + QuoteJson(FieldText(Current(c).EchoName)) +
             ", \"before\": " + JsonSide(c.before) + ", \"after\": " + JsonSide(c.after);
      if (static_cast<ChangeGroup>(g) == ChangeGroup::kStatus) {
        out += ", \"changed\": [";
        const char* sep = "";
        for (auto [bit, name] :
             {std::pair{kMarkChanged, "status"}, std::pair{kSourceChanged, "source"},
              std::pair{kSponsorChanged, "sponsored"}}) {
          if ((c.status & bit) == 0) continue;
          out += std::string(sep) + "\"" + name + "\"";
          sep = ", ";
        }
        out += "]";
      }
      out += "}";
    }
    out += changes.empty() ? "]" : "\n  ]";
  }
  return out + "\n}\n";
}

}  // namespace

std::size_t TableDiff::Count() const {
  std::size_t n = 0;
  for (const auto& g : groups) n += g.size();
  return n;
}

TableDiff DiffTables(const TableImage& before, const TableImage& after, int days,
                     const Calendar* cal) {
  TableDiff diff;
  std::vector<std::string> before_ids, after_ids;
  const std::vector<std::size_t> b = ById(before, &before_ids);
  const std::vector<std::size_t> a = ById(after, &after_ids);
  std::size_t i = 0, j = 0;
  while (i < b.size() || j < a.size()) {
    int order = i == b.size()   ? 1
                : j == a.size() ? -1
                                : KeyCompare(before_ids[b[i]].c_str(), after_ids[a[j]].c_str());
    if (order < 0) {
      In(diff, ChangeGroup::kDropped).push_back({&before.records[b[i++]], nullptr});
    } else if (order > 0) {
      In(diff, ChangeGroup::kAdded).push_back({nullptr, &after.records[a[j++]]});
    } else {
      Compare(before.records[b[i++]], after.records[a[j++]], days, cal, &diff);
    }
  }
  // The quiet echos of a link that looks down go first, under its name,
  // and its echos beyond their usual with them.
  std::vector<EchoChange>& quiet = In(diff, ChangeGroup::kQuiet);
  std::vector<EchoChange>& beyond = In(diff, ChangeGroup::kBeyond);
  std::vector<EchoChange> rest = quiet;
  quiet.clear();
  const std::vector<SourceSummary> links = SummarizeSources(after, days);
  const auto on_down_link = [&](const EchoChange& c) {
    for (const SourceSummary& link : links) {
      if (link.looks_down && FieldText(c.after->Source) == link.source) return true;
    }
    return false;
  };
  for (const EchoChange& c : beyond) {
    const bool listed = std::any_of(rest.begin(), rest.end(),
                                    [&](const EchoChange& q) { return q.after == c.after; });
    if (on_down_link(c) && !listed) rest.push_back(c);
  }
  std::erase_if(beyond, on_down_link);
  // Elsewhere an echo's silence is news only beyond its usual.
  std::erase_if(rest, [&](const EchoChange& c) {
    if (on_down_link(c)) return false;
    const std::optional<Rhythm> r = RhythmOfEcho(cal, *c.after);
    return r && r->usual_silence >= 0;
  });
  std::stable_sort(rest.begin(), rest.end(), [](const EchoChange& x, const EchoChange& y) {
    return KeyCompare(FieldText(x.after->EchoID).c_str(), FieldText(y.after->EchoID).c_str()) < 0;
  });
  for (SourceSummary link : links) {
    if (!link.looks_down) continue;
    auto of_link = [&](const EchoChange& c) { return FieldText(c.after->Source) == link.source; };
    auto moved = std::stable_partition(rest.begin(), rest.end(), of_link);
    if (moved == rest.begin()) continue;
    quiet.insert(quiet.end(), rest.begin(), moved);
    rest.erase(rest.begin(), moved);
    diff.quiet_links.push_back(std::move(link));
  }
  quiet.insert(quiet.end(), rest.begin(), rest.end());
  return diff;
}

std::string FormatDiff(const TableDiff& diff, const DiffSide& before, const DiffSide& after,
                       int days, DumpForm form) {
  switch (form) {
    case DumpForm::kCsv:
      return CsvDiff(diff, before, after);
    case DumpForm::kJson:
      return JsonDiff(diff, before, after, days);
    case DumpForm::kText:
      break;
  }
  return TextDiff(diff, before, after, days);
}

}  // namespace zep
