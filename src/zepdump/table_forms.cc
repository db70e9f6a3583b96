#include "zepdump/table_forms.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/fixed_text.h"

namespace zep {

namespace {

struct Row {
  std::size_t index;
  const Data* d;
};

std::vector<Row> EchoRows(const TableImage& table, DumpOrder order) {
  std::vector<Row> rows;
  for (std::size_t i : EchoOrder(table, order)) rows.push_back({i, &table.records[i]});
  return rows;
}

// The columns of a record in every form: what the text heading and the
// CSV header and JSON keys call them, and whether they are numbers.
struct Column {
  const char* heading;
  const char* key;
  bool numeric;
};

constexpr Column kColumns[] = {
    {"Rec", "record", true},
    {"Days", "days", true},
    {"Echo ID", "echo_id", false},
    {"Last", "last_day", false},
    {"Description", "description", false},
    {"Source", "source", false},
    {"Sponsor", "sponsor", false},
    {"Net/Node", "net_node", false},
    {"Dist", "distributed", true},
    {"Rcvd", "received", true},
    {"Dup", "received_again", true},
    {"Spon", "sponsored", true},
    {"Rout", "routed", true},
};
constexpr std::size_t kColumnCount = std::size(kColumns);

// The cells of a record in the order of kColumns: numbers in decimal, texts
// raw.
std::vector<std::string> Cells(std::size_t index, const Data& d) {
  return {std::to_string(index),      std::to_string(d.NoDays), FieldText(d.EchoID),
          FieldText(d.EchoDay),       FieldText(d.EchoName),    FieldText(d.Source),
          FieldText(d.sysop),         FieldText(d.NetNode),     std::to_string(d.ConMessDist),
          std::to_string(d.ConRec),   std::to_string(d.RecDup), std::to_string(d.Sponsor),
          std::to_string(d.RoutCheck)};
}

std::string TextForm(const TableImage& table, const std::string& name, DumpOrder order) {
  std::string out = "File:   " + EscapeText(name) + "\n";
  out += "Stamp:  " + StampLine(table, EscapeText) + "\n";
  std::vector<Row> rows = EchoRows(table, order);
  out += "Echos:  " + std::to_string(rows.size()) + "\n";
  if (rows.empty()) return out;

  std::vector<std::vector<std::string>> lines;
  lines.emplace_back();
  std::vector<bool> right;
  for (const Column& c : kColumns) {
    lines.back().emplace_back(c.heading);
    right.push_back(c.numeric);
  }
  for (const Row& r : rows) {
    std::vector<std::string> cells = Cells(r.index, *r.d);
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (!kColumns[c].numeric) cells[c] = EscapeText(cells[c]);
    }
    lines.push_back(cells);
  }
  return out + "\n" + AlignColumns(lines, right);
}

std::string CsvForm(const TableImage& table, DumpOrder order) {
  std::string out;
  for (const Column& c : kColumns) out.append(&c == kColumns ? "" : ",").append(c.key);
  out += "\n";
  std::vector<Row> rows;
  if (!table.records.empty()) rows.push_back({0, &table.records[0]});
  for (const Row& r : EchoRows(table, order)) rows.push_back(r);
  for (const Row& r : rows) {
    std::vector<std::string> cells = Cells(r.index, *r.d);
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (c > 0) out += ',';
      out += kColumns[c].numeric ? cells[c] : QuoteCsv(cells[c]);
    }
    out += "\n";
  }
  return out;
}

std::string JsonForm(const TableImage& table, const std::string& name, DumpOrder order) {
  std::string out = "{\n  \"file\": " + QuoteJson(name) + ",\n";
  out += "  \"records\": " + std::to_string(table.records.size()) + ",\n";
  out += "  \"stamp\": " + StampJson(table) + ",\n";
  std::vector<Row> rows = EchoRows(table, order);
  out += "  \"echos\": [";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::vector<std::string> cells = Cells(rows[k].index, *rows[k].d);
    out += k == 0 ? "\n    {" : ",\n    {";
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (c > 0) out += ", ";
      out.append("\"").append(kColumns[c].key).append("\": ");
      out += kColumns[c].numeric ? cells[c] : QuoteJson(cells[c]);
    }
    out += "}";
  }
  out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace

std::string QuoteCsv(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"') {
      out += "\"\"";
    } else if (c >= 0x80) {  // the byte as the code point of the same value
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string QuoteJson(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c >= 0x20 && c < 0x7f) {
          out += static_cast<char>(c);
        } else {
          char hex[7];
          FormatText(hex, "\\u%04x", c);
          out += hex;
        }
    }
  }
  out += '"';
  return out;
}

std::string StampLine(const TableImage& table, std::string (*escape)(std::string_view)) {
  if (table.records.empty()) return "none (the file holds no whole record)";
  const Data& s = table.records[0];
  return "date " + escape(FieldText(s.EchoID)) + "  time " + escape(FieldText(s.Source)) +
         "  year " + escape(FieldText(s.EchoDay));
}

std::string StampJson(const TableImage& table) {
  if (table.records.empty()) return "null";
  const Data& s = table.records[0];
  return "{\"date\": " + QuoteJson(FieldText(s.EchoID)) +
         ", \"time\": " + QuoteJson(FieldText(s.Source)) +
         ", \"year\": " + QuoteJson(FieldText(s.EchoDay)) + "}";
}

std::string AlignColumns(const std::vector<std::vector<std::string>>& lines,
                         const std::vector<bool>& right, const std::string& indent) {
  std::vector<std::size_t> width(right.size(), 0);
  for (const auto& cells : lines) {
    for (std::size_t c = 0; c < right.size(); ++c) width[c] = std::max(width[c], cells[c].size());
  }
  std::string out;
  for (const auto& cells : lines) {
    std::string line = indent;
    for (std::size_t c = 0; c < right.size(); ++c) {
      if (c > 0) line += ' ';
      std::string pad(width[c] - cells[c].size(), ' ');
      line += right[c] ? pad + cells[c] : cells[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::vector<std::size_t> EchoOrder(const TableImage& table, DumpOrder order) {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 1; i < table.records.size(); ++i) indexes.push_back(i);
  if (order == DumpOrder::kByDays) {
    std::stable_sort(indexes.begin(), indexes.end(), [&](std::size_t a, std::size_t b) {
      return table.records[a].NoDays > table.records[b].NoDays;
    });
  }
  return indexes;
}

std::string FormatTable(const TableImage& table, const std::string& name, DumpForm form,
                        DumpOrder order) {
  switch (form) {
    case DumpForm::kCsv:
      return CsvForm(table, order);
    case DumpForm::kJson:
      return JsonForm(table, name, order);
    case DumpForm::kText:
      break;
  }
  return TextForm(table, name, order);
}

}  // namespace zep
