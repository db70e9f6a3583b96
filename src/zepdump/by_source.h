// The echo table by source (zepdump --by-source): how many echos each
// source system feeds, how many of them are silent, and whether the link to
// it looks down, so that thirty silent echos are seen as one silent link.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zepdump/table_forms.h"

namespace zep {

enum class SourceKind {
  kLink,     // a net/node that the routing file names
  kSponsor,  // "SPONSOR": this system's own echos, never a link
  kNone,     // no source at all: no link either
};

// What the echos of one source say.
struct SourceSummary {
  std::string source;  // as the records hold it
  SourceKind kind = SourceKind::kLink;
  std::vector<std::size_t> records;  // its echo records, in file order
  std::size_t silent = 0;            // how many of them are silent
  int shortest = 0;                  // the shortest and longest silence among
  int longest = 0;                   //   the silent ones (when there are any)
  std::string latest_day;         // the receipt day of its echo received last; "" when none has one
  std::size_t on_latest_day = 0;  // how many of its echos were last received that day
  bool all_silent = false;        // it feeds echos, and every one is silent
  // The link looks down: a net/node source whose every echo is silent and
  // at least two of whose echos were last received on its latest receipt
  // day: it brought mail for them that day, and nothing for any echo
  // since. Echos never received ("None") or marked (RET, REN, DOWN, NA)
  // count among its echos and must be silent too, but tell no day.
  bool looks_down = false;
};

// One summary per source of `table` at the threshold `days`, in the order
// they are shown: the links that look down, then the other links whose
// every echo is silent, then the rest, each part from the most silent
// echos down and then by source in byte order; then SPONSOR, then the
// echos without a source. The latest receipt day is that of the echo with
// the fewest days without mail among those with a receipt day (of equal
// ones, the day that sorts last), so a year's end does not confuse it.
std::vector<SourceSummary> SummarizeSources(const TableImage& table, int days);

// The summaries with the file, its stamp and the threshold; in the text,
// CSV or JSON form.
std::string FormatBySource(const std::vector<SourceSummary>& sources, const TableImage& table,
                           const std::string& name, int days, DumpForm form);

// What the diff and the page say of a link that looks down, its day given
// through `escape`: "all 3 of its echos silent, none received since 0301"
// ("both of its echos" for two).
std::string LinkDownText(const SourceSummary& s, std::string (*escape)(std::string_view));

}  // namespace zep
