// ZEP.DAT as zepdump shows it: aligned text, CSV or JSON, and the escapers
// and pieces that every view of the table (the forms, the comparison, the
// summary by source, the page) shows its texts with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "echotable/table_image.h"

namespace zep {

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
std::string FormatTable(const TableImage& table, const std::string& name, DumpForm form,
                        DumpOrder order);

// ---- What every view of the table shows its texts with (EscapeText and
// FieldText are the table image's, for its checks name texts too).

// A text as the CSV form shows it: quoted, a quote doubled, a byte above 127
// as the character U+0080 to U+00FF of the same value (UTF-8).
std::string QuoteCsv(std::string_view s);
// A text as a JSON string: quotes and backslashes escaped, a byte outside
// printable ASCII as \u00XX (\n, \r, \t as such).
std::string QuoteJson(std::string_view s);

// The stamp as the text form shows it, "date MM-DD  time HH:MM  year YYYY"
// with each text given through `escape`, or what stands for a file without
// a record.
std::string StampLine(const TableImage& table, std::string (*escape)(std::string_view));
// The stamp as a JSON object with date, time and year, or null.
std::string StampJson(const TableImage& table);

// Lines of cells in aligned columns: each column as wide as its widest
// cell, columns one blank apart, the cells of a column `right` aligned to
// the right, each line begun with `indent`, cut of its trailing blanks and
// ended with LF. Every line has one cell for each entry of `right`.
std::string AlignColumns(const std::vector<std::vector<std::string>>& lines,
                         const std::vector<bool>& right, const std::string& indent = "");

// The numbers of the echo records (1 on) in the order a form lists them.
std::vector<std::size_t> EchoOrder(const TableImage& table, DumpOrder order);

}  // namespace zep
