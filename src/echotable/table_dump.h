// ZEP.DAT as the sysop inspects it: read whole and unrepaired, shown as
// aligned text, CSV or JSON, and checked for everything that would make zep
// refuse it or misread it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "echotable/echo_record.h"
#include "platform/env.h"
#include "platform/fixed_text.h"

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

// ---- What every view of the table shows its texts with.

// The text of a field up to its terminator, or the whole field when it has
// none.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, TextLength(field));
}

// A text as the text form shows it: a byte outside printable ASCII as \xHH,
// a backslash as two.
std::string EscapeText(std::string_view s);
// A text as the CSV form shows it: quoted, a quote doubled, a byte above 127
// as the character U+0080 to U+00FF of the same value (UTF-8).
std::string QuoteCsv(std::string_view s);
// A text as a JSON string: quotes and backslashes escaped, a byte outside
// printable ASCII as \u00XX (\n, \r, \t as such).
std::string QuoteJson(std::string_view s);

// "1 echo", "2 echos": a count and its thing, in the plural but for one.
std::string CountOf(std::size_t n, const char* thing);

// The stamp as the text form shows it, "date MM-DD  time HH:MM  year YYYY"
// with each text given through `escape`, or what stands for a file without
// a record.
std::string StampLine(const DumpTable& table, std::string (*escape)(std::string_view));
// The stamp as a JSON object with date, time and year, or null.
std::string StampJson(const DumpTable& table);

// Lines of cells in aligned columns: each column as wide as its widest
// cell, columns one blank apart, the cells of a column `right` aligned to
// the right, each line begun with `indent`, cut of its trailing blanks and
// ended with LF. Every line has one cell for each entry of `right`.
std::string AlignColumns(const std::vector<std::vector<std::string>>& lines,
                         const std::vector<bool>& right, const std::string& indent = "");

// The numbers of the echo records (1 on) in the order a form lists them.
std::vector<std::size_t> EchoOrder(const DumpTable& table, DumpOrder order);

}  // namespace zep
