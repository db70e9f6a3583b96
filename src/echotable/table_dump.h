// ZEP.DAT as the sysop inspects it: read whole and unrepaired, shown as
// aligned text, CSV or JSON, and checked for everything that would make zep
// refuse it or misread it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "echotable/echo_record.h"
#include "platform/env.h"

namespace zep {

// A ZEP.DAT as the file holds it.
struct DumpTable {
  std::vector<Data> records;  // every whole record in file order, record 0 the stamp
  std::size_t size = 0;       // bytes in the file, a trailing part record included
};

// Reads every whole record of `path` (a DOS path through ZEP_DRIVE_X, or a
// Linux path) exactly as stored: no text is ended, no flag cleared, and
// records past the table's 300 are kept too. Nothing is written. False when
// the file cannot be opened or read to its end; `reason` then says why.
bool ReadTable(Env& env, const char* path, DumpTable* table, std::string* reason);

// Every fault of the table, one sentence each: a size that is no multiple of
// 91 bytes, more than 300 records or none at all, a text field without its
// terminating zero, a record 0 that is no stamp (date MM-DD or 00-00, time
// HH:MM, year of four digits), and echo IDs that are not unique or not in
// ascending order by KeyCompare. Empty for a sound table.
std::vector<std::string> CheckTable(const DumpTable& table);

enum class DumpForm { kText, kCsv, kJson };
enum class DumpOrder { kFile, kByDays };

// The stamp (date, time, year) and one row per echo record with every field.
// kText aligns the columns for reading; kCsv is RFC 4180 with a header row,
// every text quoted and record 0 as the first row; kJson is one object with
// the stamp and an array of echos. Bytes outside printable ASCII show as
// \xHH in text, as U+0080 to U+00FF (UTF-8) in CSV and as \u00XX in JSON, so
// every byte can be told back. kByDays lists the echos from the highest day
// count down, ties in file order. `name` is the file as the sysop should see
// it named.
std::string FormatTable(const DumpTable& table, const std::string& name, DumpForm form,
                        DumpOrder order);

}  // namespace zep
