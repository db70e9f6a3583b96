// What changed from one echo table to the next (zepdump --diff): the echos
// added and dropped, the ones that went quiet or were received again, and
// the ones whose status, source or sponsor flag changed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "echotable/calendar.h"
#include "zepdump/by_source.h"
#include "zepdump/table_forms.h"

namespace zep {

// The groups of changes, in the order they are shown.
enum class ChangeGroup { kAdded, kDropped, kQuiet, kBeyond, kReceived, kStatus };
constexpr std::size_t kChangeGroups = 6;

// What changed of an echo in the status group (bits).
constexpr unsigned kMarkChanged = 1;     // its last day came to or left a mark (RET, REN, DOWN, NA)
constexpr unsigned kSourceChanged = 2;   // its source
constexpr unsigned kSponsorChanged = 4;  // its sponsor flag

// One echo in one group: its record before and after (nullptr for an echo
// added or dropped), and for the status group what changed.
struct EchoChange {
  const Data* before = nullptr;
  const Data* after = nullptr;
  unsigned status = 0;
};

struct TableDiff {
  // Each in ascending echo ID, but for the quiet group: there the echos of
  // each link in `quiet_links` come first, link after link.
  std::vector<EchoChange> groups[kChangeGroups];
  // The links of the new table that look down (SummarizeSources) and had
  // an echo go quiet: the news is one silent link, not so many echos.
  std::vector<SourceSummary> quiet_links;
  std::size_t Count() const;  // the entries of every group
};

// The changes from `before` to `after`, echos paired by echo ID (compared
// as KeyCompare compares them; an ID that a faulty table holds twice is
// paired in the order of its records). For an echo in both tables:
// - quiet: its day count went from below `days` to `days` or more;
// - received again: its day count went from 1 or more back to 0;
// - status: its last day came to, left or changed a mark ("RET ", "REN ",
//   "DOWN", " NA "), its source changed or its sponsor flag did. A
//   sponsored echo whose last day goes between " NA " and a receipt day has
//   only had a day close or a mail file, and no status change.
// - beyond usual: with `cal`, the receipt calendar of `after`, its day
//   count went from at most its usual silence to more than it.
// Day counts that stay on one side of the threshold, descriptions, sponsor
// names and the stamp are no changes; nor is the quiet of an echo that has
// a usual silence: it is news only once beyond it. An echo may stand in
// several groups. A link that looks down in `after`, with an echo gone
// quiet or beyond its usual, is named once above its echos in the quiet
// group, and those echos stand there.
TableDiff DiffTables(const TableImage& before, const TableImage& after, int days,
                     const Calendar* cal = nullptr);

// One of the two tables, and the file as the sysop should see it named.
struct DiffSide {
  const TableImage& table;
  const std::string& name;
};

// The stamps before and after, every group that has an echo, and the count
// of each group (of the beyond-usual group only when it has an echo); in
// the text, CSV or JSON form.
std::string FormatDiff(const TableDiff& diff, const DiffSide& before, const DiffSide& after,
                       int days, DumpForm form);

}  // namespace zep
