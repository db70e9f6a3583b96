// ZEP.DAT as the sysop inspects it: read whole and unrepaired, and checked
// for everything that would make zep refuse it or misread it.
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
struct TableImage {
  std::vector<Data> records;  // every whole record in file order, record 0 the stamp
  std::size_t size = 0;       // bytes in the file, a trailing part record included
};

// Reads every whole record of `path` (a DOS path through ZEP_DRIVE_X, or a
// Linux path) exactly as stored: no text is ended, no flag cleared, and
// records past the table's 300 are kept too. Nothing is written. False when
// the file cannot be opened or read to its end; `reason` then says why.
bool ReadTableImage(Env& env, const char* path, TableImage* table, std::string* reason);

// Every fault of the table, one sentence each: a size that is no multiple of
// 91 bytes, more than 300 records or none at all, a text field without its
// terminating zero, a record 0 that is no stamp (date MM-DD or 00-00, time
// HH:MM, year of four digits), and echo IDs that are not unique or not in
// ascending order by KeyCompare. Empty for a sound table.
std::vector<std::string> CheckTable(const TableImage& table);

// The text of a field up to its terminator, or the whole field when it has
// none.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, TextLength(field));
}

// A text as a fault names it, and as the table's text form shows it: a byte
// outside printable ASCII as \xHH, a backslash as two.
std::string EscapeText(std::string_view s);

}  // namespace zep
