// The incoming mail directory MAILIN: mail files still waiting there count
// as receipts, and those of no tracked echo are listed.
#pragma once

#include <string>

#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// Why MAILIN is not read when the host directory is a Linux path outside
// every drive directory, and which variable mends it (one line, without its
// level).
std::string MailinUnreadText(const RunState& rs);

// The incoming mail directory, "X:\MAILIN" on the drive of the host
// directory; "" for a host directory without a drive letter.
std::string MailinDir(const RunState& rs);

// How many mail files (ordinary files matching F*.*) MailinDir holds now, 0
// when it does not exist; -1 when it cannot be opened or listed, with
// `reason` saying why.
int CountMailFiles(const RunState& rs, Env& env, std::string* reason);

// The phase: sets e7 to 0, says "Reading directory X:\MAILIN..." with the
// drive letter of gtpath, and hands every ordinary file matching
// "X:\MAILIN\F*.*" to Getfilesbreakdown. A host directory without a drive
// letter (a Linux path outside every drive directory) has no MAILIN: the
// console says so (MailinUnreadText) and nothing is scanned. Files beyond the
// capacity of Ffileprob are left out of it, and the console says so once.
void Getfiles(RunState& rs, Env& env);

// Handles one mail file name `f` by the packet-name rule: for an echo the
// table holds, a receipt day later than EchoDay (ReceiptIsLater, against the
// run's date) sets ConRec 1, EchoDay to that day and NoDays 0 (anything else
// changes nothing); a name of no tracked echo, or shorter than 12
// characters, goes into Ffileprob (e7), or is left out (`left_out`) when the
// list is full.
void Getfilesbreakdown(RunState& rs, const char* f, ListOverflow* left_out);

// The latest month-day (as 1230 for 12-30) that a mail file waiting at a
// run on `date` can carry: the date plus 7 days, so that a host clock a few
// days ahead changes nothing. 0 for a date that is no calendar date.
int LatestReceiptDay(const DosDate& date);

// True when the receipt day `j` of a mail file is later than `echo_day`.
// The days carry no year: when both are four digits, each belongs to the
// year of `latest` (LatestReceiptDay) when it is not later than `latest`,
// else to the year before, and (year, day) decides; so on 2 January a file
// of 0101 is later than 1230, and one of 1231 is not later than 0101.
// Otherwise (" NA ", "None", "RET ", "REN ", "DOWN") the text comparison
// decides, letter case ignored: " NA " is earlier than any day, the status
// words later.
bool ReceiptIsLater(const char* j, const char* echo_day, int latest);

}  // namespace zep
