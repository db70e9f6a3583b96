#include "echotable/table_image.h"

#include <algorithm>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

bool Digits(const std::string& s, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

int TwoDigits(const std::string& s, std::size_t from) {
  return (s[from] - '0') * 10 + (s[from + 1] - '0');
}

bool IsStampDate(const std::string& s) {
  if (s == "00-00") return true;
  if (s.size() != 5 || s[2] != '-' || !Digits(s, 0, 2) || !Digits(s, 3, 2)) return false;
  int month = TwoDigits(s, 0);
  int day = TwoDigits(s, 3);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsStampTime(const std::string& s) {
  if (s.size() != 5 || s[2] != ':' || !Digits(s, 0, 2) || !Digits(s, 3, 2)) return false;
  return TwoDigits(s, 0) <= 23 && TwoDigits(s, 3) <= 59;
}

bool IsStampYear(const std::string& s) { return s.size() == 4 && Digits(s, 0, 4); }

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  out += EscapeText(s);
  out += '"';
  return out;
}

void CheckTexts(const Data& d, std::size_t index, std::vector<std::string>* faults) {
  struct Text {
    const char* name;
    bool terminated;
    std::size_t width;
  };
  const Text texts[] = {
      {"EchoID", HasEnd(d.EchoID), sizeof d.EchoID},
      {"EchoDay", HasEnd(d.EchoDay), sizeof d.EchoDay},
      {"EchoName", HasEnd(d.EchoName), sizeof d.EchoName},
      {"Source", HasEnd(d.Source), sizeof d.Source},
      {"sysop", HasEnd(d.sysop), sizeof d.sysop},
      {"NetNode", HasEnd(d.NetNode), sizeof d.NetNode},
  };
  for (const Text& t : texts) {
    if (t.terminated) continue;
    faults->push_back("record " + std::to_string(index) + ": " + t.name +
                      " has no terminating zero within its " + std::to_string(t.width) + " bytes");
  }
}

void CheckStamp(const Data& stamp, std::vector<std::string>* faults) {
  std::string date = FieldText(stamp.EchoID);
  std::string time = FieldText(stamp.Source);
  std::string year = FieldText(stamp.EchoDay);
  if (!IsStampDate(date)) {
    faults->push_back("record 0: the stamp date " + Quoted(date) + " is not MM-DD or 00-00");
  }
  if (!IsStampTime(time)) {
    faults->push_back("record 0: the stamp time " + Quoted(time) + " is not HH:MM");
  }
  if (!IsStampYear(year)) {
    faults->push_back("record 0: the stamp year " + Quoted(year) + " is not four digits");
  }
}

std::string RecordList(const std::vector<std::size_t>& indexes) {
  std::string out = "records ";
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (i > 0) out += i + 1 == indexes.size() ? " and " : ", ";
    out += std::to_string(indexes[i]);
  }
  return out;
}

void CheckEchoIds(const TableImage& table, std::vector<std::string>* faults) {
  const std::size_t n = table.records.size();
  std::vector<std::string> ids(n);
  for (std::size_t i = 1; i < n; ++i) ids[i] = FieldText(table.records[i].EchoID);

  for (std::size_t i = 2; i < n; ++i) {
    if (KeyCompare(ids[i - 1].c_str(), ids[i].c_str()) > 0) {
      faults->push_back("record " + std::to_string(i) + ": echo ID " + Quoted(ids[i]) +
                        " is out of order: it sorts before " + Quoted(ids[i - 1]) + " of record " +
                        std::to_string(i - 1));
    }
  }

  // Equal IDs may stand apart (the order check above sees only neighbours),
  // so the records are grouped by ID first.
  std::vector<std::size_t> order;
  for (std::size_t i = 1; i < n; ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return KeyCompare(ids[a].c_str(), ids[b].c_str()) < 0;
  });
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < order.size();) {
    std::size_t end = k + 1;
    while (end < order.size() && KeyCompare(ids[order[k]].c_str(), ids[order[end]].c_str()) == 0) {
      ++end;
    }
    if (end - k > 1) {
      std::vector<std::size_t> group(order.begin() + static_cast<std::ptrdiff_t>(k),
                                     order.begin() + static_cast<std::ptrdiff_t>(end));
      std::sort(group.begin(), group.end());
      groups.push_back(group);
    }
    k = end;
  }
  std::sort(groups.begin(), groups.end());
  for (const auto& group : groups) {
    faults->push_back(RecordList(group) + ": echo ID " + Quoted(ids[group[0]]) + " occurs " +
                      std::to_string(group.size()) + " times");
  }
}

}  // namespace

std::string EscapeText(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      FormatText(hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string CountOf(std::size_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

bool ReadTableImage(Env& env, const char* path, TableImage* table, std::string* reason) {
  table->records.clear();
  table->size = 0;
  FileReader in;
  if (!in.Open(env, path)) {
    *reason = in.Reason();
    return false;
  }
  unsigned char bytes[kRecordSize];
  for (;;) {
    std::size_t got = in.Read(bytes, kRecordSize);
    table->size += got;
    if (got < kRecordSize) break;
    table->records.push_back(DecodeRecord(bytes));
  }
  if (in.Failed()) {
    *reason = in.Reason();
    return false;
  }
  return true;
}

std::vector<std::string> CheckTable(const TableImage& table) {
  std::vector<std::string> faults;
  const std::size_t n = table.records.size();
  if (table.size % kRecordSize != 0) {
    faults.push_back("the file is " + CountOf(table.size, "byte") + ", not a multiple of 91: " +
                     CountOf(table.size % kRecordSize, "byte") + " after the last whole record");
  }
  if (n == 0) {
    faults.push_back("the file holds no whole record, so no stamp record");
    return faults;
  }
  if (n > static_cast<std::size_t>(kMaxRecords)) {
    faults.push_back(std::to_string(n) + " records, more than the 300 that the table holds " +
                     "(the stamp and 299 echos)");
  }
  for (std::size_t i = 0; i < n; ++i) CheckTexts(table.records[i], i, &faults);
  CheckStamp(table.records[0], &faults);
  CheckEchoIds(table, &faults);
  return faults;
}

}  // namespace zep
