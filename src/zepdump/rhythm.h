// Each echo's rhythm (zepdump --rhythm): its days with mail over its
// newest known days, its usual silence and whether it is beyond it, from
// the receipt calendar beside the table.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "echotable/calendar.h"
#include "platform/env.h"
#include "zepdump/table_forms.h"

namespace zep {

// The calendar beside the table file `name` (ZEP.HIS in its directory),
// when it can be read and was saved with the table's stamp; nullptr
// otherwise, with a line for standard error in `err` that says why (none
// for a missing file when `missing_said` is false).
std::unique_ptr<Calendar> CalendarBeside(Env& env, const std::string& name, const TableImage& table,
                                         std::string* err, bool missing_said = true);

// The rhythm of echo record `d` by `cal`, or nullopt when the calendar
// gives none (no calendar, or no row of the echo).
std::optional<Rhythm> RhythmOfEcho(const Calendar* cal, const Data& d);

// Every echo with its figures: in table order in the CSV and JSON forms;
// in the text form those beyond their usual silence first, then those
// without a usual silence that are silent `days` days or more, then the
// others.
std::string FormatRhythm(const TableImage& table, const Calendar* cal, int days, DumpForm form);

}  // namespace zep
