#include "zepdump/rhythm.h"

#include <vector>

#include "platform/format.h"
#include "zepdump/silence.h"

namespace zep {

namespace {

// The figures of one echo as texts: the number, or `none` where the
// calendar gives nothing.
std::vector<std::string> Figures(const std::optional<Rhythm>& r, const char* none, const char* yes,
                                 const char* no) {
  if (!r) return {none, none, none, none, none, none};
  return {std::to_string(r->mail_7),
          std::to_string(r->mail_30),
          std::to_string(r->mail_90),
          std::to_string(r->mail_365),
          r->usual_silence < 0 ? none : std::to_string(r->usual_silence),
          r->beyond_usual ? yes : no};
}

}  // namespace

std::unique_ptr<Calendar> CalendarBeside(Env& env, const std::string& name, const TableImage& table,
                                         std::string* err, bool missing_said) {
  const std::size_t slash = name.find_last_of('/');
  const std::string path =
      (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + "ZEP.HIS";
  auto cal = std::make_unique<Calendar>();
  std::string reason;
  const char* said = nullptr;
  switch (ReadCalendar(env, path.c_str(), cal.get(), &reason)) {
    case CalendarLoad::kRead:
      // A calendar a run ahead of the table is rolled back to it, as the
      // next run takes it.
      if (!table.records.empty() && FitCalendar(*cal, table.records[0]) != CalendarFit::kOther) {
        return cal;
      }
      reason = "it was saved with another table (stamp " + std::string(cal->stamp_date) + " " +
               cal->stamp_time + ", year " + cal->stamp_year + ")";
      break;
    case CalendarLoad::kMissing:
      if (!missing_said) return nullptr;
      said = "no such file";
      break;
    case CalendarLoad::kUnreadable:
    case CalendarLoad::kDamaged:
      break;
  }
  *err += "zepdump: " + path + ": " + (said != nullptr ? said : reason) +
          "; the figures of the receipt calendar are not given\n";
  return nullptr;
}

std::optional<Rhythm> RhythmOfEcho(const Calendar* cal, const Data& d) {
  if (cal == nullptr) return std::nullopt;
  const CalendarRow* row = FindRow(*cal, FieldText(d.EchoID).c_str());
  if (row == nullptr) return std::nullopt;
  return RhythmOf(*row, d.NoDays);
}

std::string FormatRhythm(const TableImage& table, const Calendar* cal, int days, DumpForm form) {
  const std::vector<std::size_t> echos = EchoOrder(table, DumpOrder::kFile);
  std::string out;
  if (form == DumpForm::kCsv) {
    out = "echo,source,no_days,mail_7,mail_30,mail_90,mail_365,usual_silence,beyond_usual\n";
    for (std::size_t i : echos) {
      const Data& d = table.records[i];
      out += QuoteCsv(FieldText(d.EchoID)) + "," + QuoteCsv(FieldText(d.Source)) + "," +
             std::to_string(d.NoDays);
      for (const std::string& f : Figures(RhythmOfEcho(cal, d), "", "1", "0")) out += "," + f;
      out += '\n';
    }
    return out;
  }
  if (form == DumpForm::kJson) {
    constexpr const char* kKeys[] = {"mail_7",   "mail_30",       "mail_90",
                                     "mail_365", "usual_silence", "beyond_usual"};
    out = "[";
    for (std::size_t k = 0; k < echos.size(); ++k) {
      const Data& d = table.records[echos[k]];
      out += k == 0 ? "\n  {" : ",\n  {";
      out += "\"echo\": " + QuoteJson(FieldText(d.EchoID)) +
             ", \"source\": " + QuoteJson(FieldText(d.Source)) +
             ", \"no_days\": " + std::to_string(d.NoDays);
      const std::vector<std::string> f = Figures(RhythmOfEcho(cal, d), "null", "true", "false");
      for (std::size_t n = 0; n < f.size(); ++n)
        out += std::string(", \"") + kKeys[n] + "\": " + f[n];
      out += "}";
    }
    return out + (echos.empty() ? "]\n" : "\n]\n");
  }
  // The text form: three groups, each in table order.
  std::vector<std::size_t> groups[3];
  for (std::size_t i : echos) {
    const Data& d = table.records[i];
    const std::optional<Rhythm> r = RhythmOfEcho(cal, d);
    if (r && r->beyond_usual) {
      groups[0].push_back(i);
    } else if ((!r || r->usual_silence < 0) && Silent(d, days)) {
      groups[1].push_back(i);
    } else {
      groups[2].push_back(i);
    }
  }
  const std::string headings[3] = {
      "Beyond their usual silence",
      "No usual silence yet, silent " + CountOf(days, "day") + " or more", "The others"};
  const std::vector<bool> right = {false, false, true, true, true, true, true, true, false};
  for (int g = 0; g < 3; ++g) {
    out += (g == 0 ? "" : "\n") + headings[g] + ": " + std::to_string(groups[g].size()) + "\n";
    if (groups[g].empty()) continue;
    std::vector<std::vector<std::string>> lines = {
        {"Echo ID", "Source", "Days", "Mail 7", "30", "90", "365", "Usual", "Beyond"}};
    for (std::size_t i : groups[g]) {
      const Data& d = table.records[i];
      std::vector<std::string> line = {EscapeText(FieldText(d.EchoID)),
                                       EscapeText(FieldText(d.Source)), std::to_string(d.NoDays)};
      for (const std::string& f : Figures(RhythmOfEcho(cal, d), "-", "yes", "no"))
        line.push_back(f);
      lines.push_back(line);
    }
    out += AlignColumns(lines, right, "  ");
  }
  return out;
}

}  // namespace zep
