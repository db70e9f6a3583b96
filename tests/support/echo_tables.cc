/*
 * Builds echo records and tables for the tests and converts them to and from ZEP.DAT bytes and
 * one-line texts. The stamp is at index 0 and echos start at 1, so s1 is both the count of records
 * and the next free index. AppendEcho and AddEcho both make their record with EchoRecord; AddEcho
 * then looks it up again through EchoOf.
 */
#include "support/echo_tables.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "echotable/echo_record.h"
#include "platform/fixed_text.h"

namespace zep::testing {

Data EchoRecord(const EchoFields& echo) {
  Data d{};
  d.NoDays = static_cast<int16_t>(echo.no_days);
  SetText(d.EchoID, echo.id);
  SetText(d.EchoDay, echo.day);
  SetText(d.EchoName, echo.name);
  SetText(d.Source, echo.source);
  SetText(d.sysop, echo.sysop);
  SetText(d.NetNode, echo.net_node);
  d.ConMessDist = static_cast<int16_t>(echo.con_mess_dist);
  d.ConRec = static_cast<int16_t>(echo.con_rec);
  d.RecDup = static_cast<int16_t>(echo.rec_dup);
  d.Sponsor = static_cast<int16_t>(echo.sponsor);
  d.RoutCheck = static_cast<int16_t>(echo.rout_check);
  return d;
}

std::unique_ptr<EchoTable> NewTable() {
  auto table = std::make_unique<EchoTable>();
  table->NewStamp();
  table->s1 = 1;
  return table;
}

void SetStamp(EchoTable& table, const char* date, const char* time, const char* year) {
  table.SetStampDate(date);
  table.SetStampTime(time);
  table.SetStampYear(year);
}

// Goes through a table because the stamp setters belong to EchoTable; the record is returned by
// value, so it outlives that table.
Data StampRecord(const char* date, const char* time, const char* year) {
  auto table = NewTable();
  SetStamp(*table, date, time, year);
  return table->EchoData[0];
}

// Does not check for room, so s1 must be below the size of EchoData. The reference names a slot,
// not an echo: after a sort it may show another record.
Data& AppendEcho(EchoTable& table, const EchoFields& echo) {
  Data& d = table.EchoData[table.s1++];
  d = EchoRecord(echo);
  return d;
}

Data& AddEcho(EchoTable& table, const EchoFields& echo) {
  if (!table.Add(EchoRecord(echo))) throw std::runtime_error("the table is full");
  // The sort may have put the record anywhere among the echos, so it is searched for by its ID.
  return EchoOf(table, echo.id);
}

Data& EchoOf(EchoTable& table, const char* id) {
  int pos = 0;
  int found = 0;
  bSearch(table, id, &pos, &found);
  // pos is used only after this check, since it names the record only when one was found.
  if (found != 1) throw std::runtime_error(std::string("no record ") + id);
  return table.EchoData[pos];
}

std::vector<std::string> EchoIds(const EchoTable& table) {
  std::vector<std::string> ids;
  for (int i = 1; i < table.InUse(); ++i) ids.emplace_back(table.EchoData[i].EchoID);
  return ids;
}

std::string DataFileBytes(const std::vector<Data>& records) {
  std::string out;
  unsigned char bytes[kRecordSize];
  for (const Data& d : records) {
    EncodeRecord(d, bytes);
    // The length is given because the encoded bytes may contain zeros, which would end a plain C
    // string.
    out.append(reinterpret_cast<const char*>(bytes), kRecordSize);
  }
  return out;
}

std::string DataFileBytes(const EchoTable& table) {
  return DataFileBytes(std::vector<Data>(table.EchoData, table.EchoData + table.s1));
}

std::vector<Data> DataFileRecords(const std::string& bytes) {
  std::vector<Data> out;
  unsigned char record[kRecordSize];
  // Bytes shorter than one record give an empty result.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    std::memcpy(record, bytes.data() + at, kRecordSize);
    out.push_back(DecodeRecord(record));
  }
  return out;
}

std::string ShowRecord(const Data& d) {
  char buf[300];
  // An empty text leaves its bars side by side, as in "111/111|||0 0 0 0 1" for a record without
  // sysop and net node. The flags at the end are ConMessDist, ConRec, RecDup, Sponsor and
  // RoutCheck.
  std::snprintf(buf, sizeof buf, "%d|%s|%s|%s|%s|%s|%s|%d %d %d %d %d", static_cast<int>(d.NoDays),
                d.EchoID, d.EchoDay, d.EchoName, d.Source, d.sysop, d.NetNode,
                static_cast<int>(d.ConMessDist), static_cast<int>(d.ConRec),
                static_cast<int>(d.RecDup), static_cast<int>(d.Sponsor),
                static_cast<int>(d.RoutCheck));
  return buf;
}

std::string ShowTable(const EchoTable& table) {
  std::string out;
  // Starts at 0, so the stamp is shown too, unlike in EchoIds.
  for (int i = 0; i < table.s1; ++i) out += ShowRecord(table.EchoData[i]) + "\n";
  return out;
}

}  // namespace zep::testing
