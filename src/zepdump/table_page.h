// The echo table as one HTML page (zepdump --html): self-contained, with no
// script and nothing from outside, every echo a bar of its days without
// mail drawn in inline SVG.
#pragma once

#include <string>
#include <string_view>

#include "echotable/calendar.h"
#include "zepdump/table_forms.h"

namespace zep {

// A text of the table as page text: '<', '>', '&', '"' and '\'' as
// character references, a byte above 127 as the character that DOS code
// page 437 shows for it, a control byte as its control picture (U+2400 on,
// U+2421 for DEL), each as a numeric character reference; printable ASCII
// as it is. So the page is plain ASCII, valid whatever the bytes, and shows
// a description as the host's screen shows it.
std::string EscapeHtml(std::string_view s);

// The page: the file and its stamp, a table of counts, then the echos
// grouped under their sources in the order of SummarizeSources, each source
// with a line of what its echos say and its echos from the most days
// without mail down (ties in file order): a bar of the days, coloured by
// how far past the threshold `days` it is, the description, source and last
// day. The links that look down stand apart at the top. With `cal`, the
// receipt calendar of the table, each echo has under its row a strip of
// its last 90 calendar days (mail, no mail, host not running) and the mark
// of an echo beyond its usual silence, and the counts say how many are.
std::string FormatPage(const TableImage& table, const std::string& name, int days,
                       const Calendar* cal = nullptr);

}  // namespace zep
