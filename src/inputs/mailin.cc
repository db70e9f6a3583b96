#include "inputs/mailin.h"

#include "inputs/packet_name.h"
#include "platform/ascii_text.h"
#include "platform/dir_search.h"
#include "platform/fixed_text.h"
#include "platform/format.h"

namespace zep {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  if (month == 2) return IsLeapYear(year) ? 29 : 28;
  return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

// A receipt day of four digits as a number (1230), or -1.
int DayNumber(const char* day) {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (day[i] < '0' || day[i] > '9') return -1;
    n = n * 10 + (day[i] - '0');
  }
  return day[4] == '\0' ? n : -1;
}

// The search for the mail files of the MAILIN directory `dir`.
std::string MailPattern(const std::string& dir) { return dir + "\\F*.*"; }

}  // namespace

int LatestReceiptDay(const DosDate& date) {
  const int year = date.da_year;
  int month = static_cast<unsigned char>(date.da_mon);
  int day = static_cast<unsigned char>(date.da_day);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  day += 7;
  if (day > DaysInMonth(year, month)) {
    day -= DaysInMonth(year, month);
    month = month == 12 ? 1 : month + 1;
  }
  return month * 100 + day;
}

bool ReceiptIsLater(const char* j, const char* echo_day, int latest) {
  const int file_day = DayNumber(j);
  const int last_day = DayNumber(echo_day);
  if (file_day < 0 || last_day < 0) return KeyCompare(j, echo_day) > 0;
  // A day later than `latest` in the year belongs to the year before.
  const int file_key = file_day + (file_day <= latest ? 10000 : 0);
  const int last_key = last_day + (last_day <= latest ? 10000 : 0);
  return file_key > last_key;
}

std::string MailinUnreadText(const RunState& rs) {
  return Format(
      "MAILIN is not read: the host directory %s lies in no ZEP_DRIVE_X directory. Set "
      "ZEP_DRIVE_C (or the variable of the host's drive) to the directory of that drive.",
      rs.gtpath);
}

std::string MailinDir(const RunState& rs) {
  const char drive = DriveLetter(rs.gtpath);
  return drive == 0 ? std::string() : Format("%c:\\MAILIN", drive);
}

int CountMailFiles(const RunState& rs, Env& env, std::string* reason) {
  const std::string pattern = MailPattern(MailinDir(rs));
  int count = 0;
  DirSearch search;
  char name[13];
  for (bool more = search.First(env, pattern.c_str(), name); more; more = search.Next(name)) {
    ++count;
  }
  if (!search.Failed()) return count;
  *reason = search.Reason();
  return -1;
}

void Getfiles(RunState& rs, Env& env) {
  rs.e7 = 0;
  const std::string dir = MailinDir(rs);
  if (dir.empty()) {
    env.Say("\r\nWARNING! %s", MailinUnreadText(rs).c_str());
    return;
  }
  const std::string pattern = MailPattern(dir);
  const char* f_filedir = pattern.c_str();
  env.Say("\r\nReading directory %s...", dir.c_str());
  env.Flush();  // shown while a large directory is read

  ListOverflow left_out;
  DirSearch search;
  char name[13];
  for (bool more = search.First(env, f_filedir, name); more; more = search.Next(name)) {
    Getfilesbreakdown(rs, name, &left_out);
  }
  // What was listed before the failure stands; the mail files that were not
  // listed wait for the next run.
  if (search.Failed()) {
    SayHostFileError(rs, env, "\r\nERROR! Cannot read directory %s (%s).", dir.c_str(),
                     search.Reason().c_str());
  }
  SayListFull(rs, env, left_out,
              "\r\nERROR! More than %d garbage F files in %s: %d left out of the error report.",
              kFfileSize, dir.c_str(), left_out.count);
}

void Getfilesbreakdown(RunState& rs, const char* f, ListOverflow* left_out) {
  char key[8];
  char j[5];
  int found = 0;
  int pos = 0;
  if (ReadPacketName(f, key, j)) bSearch(rs.table, key, &pos, &found);
  if (found == 1) {
    Data& rec = rs.table.EchoData[pos];
    if (ReceiptIsLater(j, rec.EchoDay, LatestReceiptDay(rs.date))) {
      rec.ConRec = 1;
      SetText(rec.EchoDay, j);
      rec.NoDays = 0;
    }
    return;
  }
  if (HasRoom(rs.e7, kFfileSize, *left_out, f)) {
    SetText(rs.Ffileprob[rs.e7], f);
    ++rs.e7;
  }
}

}  // namespace zep
