// Echo tables as zepdump reads them, made up from a line per echo.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/fixed_text.h"
#include "support/echo_tables.h"
#include "zepdump/table_forms.h"

namespace zep::testing {

struct TableEcho {
  const char* id;
  int days;
  const char* last_day;
  const char* source;
  const char* description = "AN ECHO";
  int sponsored = 0;
};

inline Data EchoRecord(const TableEcho& e) {
  Data d{};
  SetText(d.EchoID, e.id);
  d.NoDays = static_cast<int16_t>(e.days);
  SetText(d.EchoDay, e.last_day);
  SetText(d.EchoName, e.description);
  SetText(d.Source, e.source);
  SetText(d.sysop, "A. SYSOP");
  SetText(d.NetNode, "1/100");
  d.ConMessDist = 1;
  d.Sponsor = static_cast<int16_t>(e.sponsored);
  return d;
}

// The stamp of `date` (MM-DD), time 01:00, year 1994, then the echos.
inline TableImage MakeTable(const char* date, std::initializer_list<TableEcho> echos) {
  TableImage t;
  Data stamp{};
  SetText(stamp.EchoID, date);
  SetText(stamp.Source, "01:00");
  SetText(stamp.EchoDay, "1994");
  t.records.push_back(stamp);
  for (const TableEcho& e : echos) t.records.push_back(EchoRecord(e));
  t.size = t.records.size() * kRecordSize;
  return t;
}

// The file image of a table.
inline std::string TableBytes(const TableImage& t) { return DataFileBytes(t.records); }

}  // namespace zep::testing
