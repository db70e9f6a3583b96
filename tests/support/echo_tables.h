// Echo tables built by hand: the one way the tests write a stamp and an
// echo record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "echotable/echo_table.h"

namespace zep::testing {

// An echo record as a test wants it, the fields in record order. What is
// not given has the value that the routing update gives a new echo in a
// first run (the placeholder texts, every flag 0).
struct EchoFields {
  const char* id;
  int no_days = 0;
  const char* day = "None";
  const char* name = "NOT IN ECHOLIST.BBS         ";
  const char* source = "123/456";
  const char* sysop = "SYSOP            ";
  const char* net_node = "None";
  int con_mess_dist = 0;
  int con_rec = 0;
  int rec_dup = 0;
  int sponsor = 0;
  int rout_check = 0;
};

// The record of `echo`.
Data EchoRecord(const EchoFields& echo);

// A table on the heap (it is large) with a fresh stamp and no echo: s1 1.
std::unique_ptr<EchoTable> NewTable();

void SetStamp(EchoTable& table, const char* date, const char* time = "00:00",
              const char* year = "0000");

// A stamp record as a new table holds it, with this date, time and year.
Data StampRecord(const char* date, const char* time, const char* year);

// Puts the record at index s1 and raises s1, without sorting: the table as
// a load of a file in that order leaves it.
Data& AppendEcho(EchoTable& table, const EchoFields& echo);

// Adds the record and sorts the table, as the routing update adds a new
// echo; the record in its place. Throws when the table is full.
Data& AddEcho(EchoTable& table, const EchoFields& echo);

// The record of `id`, found by the table's own search. Throws when there is
// none (a test then fails with the message).
Data& EchoOf(EchoTable& table, const char* id);

// The echo IDs of records 1 to s1 - 1, in table order.
std::vector<std::string> EchoIds(const EchoTable& table);

// The bytes of a ZEP.DAT that holds `records` in this order.
std::string DataFileBytes(const std::vector<Data>& records);
// The bytes of a ZEP.DAT that holds records 0 to s1 - 1 of `table`.
std::string DataFileBytes(const EchoTable& table);
// The whole records of ZEP.DAT bytes, in file order (bytes after the last
// whole record are left out).
std::vector<Data> DataFileRecords(const std::string& bytes);

// Every field of a record on one line, the fields in record order and
// separated by "|" (the five flags by blanks), for comparing whole records
// and showing them in a failure message.
std::string ShowRecord(const Data& d);
// ShowRecord of records 0 to s1 - 1, one a line.
std::string ShowTable(const EchoTable& table);

}  // namespace zep::testing
