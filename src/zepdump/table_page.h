// The echo table as one HTML page (zepdump --html): self-contained, with no
// script and nothing from outside, every echo a bar of its days without
// mail drawn in inline SVG.
#pragma once

#include <string>
#include <string_view>

#include "echotable/table_dump.h"

namespace zep {

// A text of the table as page text: '<', '>', '&', '"' and '\'' as
// character references, a byte above 127 as the character that DOS code
// page 437 shows for it, a control byte as its control picture (U+2400 on,
// U+2421 for DEL), each as a numeric character reference; printable ASCII
// as it is. So the page is plain ASCII, valid whatever the bytes, and shows
// a description as the host's screen shows it.
std::string EscapeHtml(std::string_view s);

// The page: the file and its stamp, a table of counts, and every echo from
// the most days without mail down (ties in file order) with a bar of its
// days, coloured by how far past the threshold `days` it is, its
// description, source and last day.
std::string FormatPage(const DumpTable& table, const std::string& name, int days);

}  // namespace zep
