#include "driver/zep.h"

#include <cstdint>
#include <string>
#include <vector>

#include "driver/host_config.h"
#include "echotable/calendar.h"
#include "echotable/data_file.h"
#include "echotable/echo_table.h"
#include "inputs/echo_list.h"
#include "inputs/gbag_log.h"
#include "inputs/mailin.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/format.h"
#include "platform/run_lock.h"
#include "reports/zep_bbs.h"
#include "reports/zep_err.h"
#include "routing/mess_dist.h"
#include "routing/rout_inst.h"
#include "routing/rout_update.h"

namespace zep {

void GetDateTime(RunState& rs, Env& env) {
  DateTime now = env.Now();
  rs.date.da_year = static_cast<int16_t>(now.year);
  rs.date.da_mon = static_cast<int8_t>(now.month);
  rs.date.da_day = static_cast<int8_t>(now.day);
  rs.time.ti_hour = static_cast<uint8_t>(now.hour);
  rs.time.ti_min = static_cast<uint8_t>(now.minute);
  FormatText(rs.year, "%d", rs.date.da_year);
  FormatText(rs.month, "%d", rs.date.da_mon);
  FormatText(rs.day, "%d", rs.date.da_day);
  FormatText(rs.hour, "%02d", rs.time.ti_hour);
  FormatText(rs.min, "%02d", rs.time.ti_min);
}

namespace {

// The name of a file without its directory; a path that names no file in
// its directory (a report's "/B:" given without a name) stands whole.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return *base != '\0' ? base : path;
}

// "A", "A and B", "A, B and C".
std::string NameList(const std::vector<const char*>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The line that ends a run that went through its phases: what it counted,
// and which files it wrote and which not.
void SayDone(RunState& rs, Env& env, bool bbs, bool err, bool dat, bool calendar) {
  const int s1 = rs.table.InUse();
  int listed = 0;
  for (int i = 1; i < s1; ++i) {
    if (IsListed(rs.table.EchoData[i], rs.Days)) ++listed;
  }
  std::vector<const char*> written, unwritten;
  (bbs ? written : unwritten).push_back(BaseName(rs.ZEPfile));
  (err ? written : unwritten).push_back(BaseName(rs.ZEPErrFile));
  (dat ? written : unwritten).push_back("ZEP.DAT");
  // The receipt calendar is named only when it could not be saved.
  if (!calendar) unwritten.push_back("ZEP.HIS");
  std::string files;
  if (!written.empty()) files = NameList(written) + " written";
  if (!unwritten.empty()) {
    if (!files.empty()) files += "; ";
    files += NameList(unwritten) + " NOT written";
  }
  std::string hosts;
  if (rs.HostFileErrCount != 0) {
    hosts = "; " +
            CountOf(rs.HostFileErrCount > kHostFileErrSize ? kHostFileErrSize : rs.HostFileErrCount,
                    "host file error") +
            (err ? ", listed in " + std::string(BaseName(rs.ZEPErrFile)) : "");
  }
  env.Say("\r\nZEP done: %s, %d not received for %s or more, %s; %s%s.",
          CountOf(s1 - 1, "echo").c_str(), listed, CountOf(rs.Days, "day").c_str(),
          CountOf(ErrorLines(rs), "error line").c_str(), files.c_str(), hosts.c_str());
}

}  // namespace

void Screen(RunState&, Env& env) { env.WriteBanner("Zeprolinewatcher - Version 1.10"); }

bool LoadTable(RunState& rs, Env& env) {
  PathText table_path;
  FormatText(table_path, "%sZEP.DAT", rs.gtpath);
  // The table, its backup and the receipt calendar are replaced only as
  // files of their own names:
  // a link there (which a root run would follow to any file) stops the run
  // before anything is written.
  PathText backup_path;
  FormatText(backup_path, "%sZEP.BAK", rs.gtpath);
  PathText calendar_path;
  FormatText(calendar_path, "%sZEP.HIS", rs.gtpath);
  for (const char* path :
       {static_cast<const char*>(table_path), static_cast<const char*>(backup_path),
        static_cast<const char*>(calendar_path)}) {
    if (const std::string refusal = LinkRefusal(env, path); !refusal.empty()) {
      SayHostFileError(rs, env, "\r\nERROR! Cannot use %s (%s). ZEP Terminated.", path,
                       refusal.c_str());
      return false;
    }
  }

  rs.initfile = 1;
  std::uint64_t table_size = 0;
  switch (GetData(rs.table, env, rs.gtpath, &table_size)) {
    case LoadResult::kLoaded:
      rs.initfile = 0;
      break;
    case LoadResult::kAbsent:
      break;
    case LoadResult::kNoRecord:
      rs.initfile = 2;
      // ZEP never saves less than the stamp: the file was cut short outside
      // any run of ZEP. The run goes on from a new table, as a first run
      // does; ZEP.BAK, the last whole table, is not replaced by this run.
      SayHostFileError(rs, env,
                       "\r\nERROR! %sZEP.DAT holds no whole record (%llu bytes): it is damaged. "
                       "A new table is begun; %sZEP.BAK is left as it is.",
                       rs.gtpath, static_cast<unsigned long long>(table_size), rs.gtpath);
      break;
    case LoadResult::kTooLarge:
    case LoadResult::kUnreadable:
    case LoadResult::kNotATable:
      return false;
  }
  if (rs.initfile != 0) rs.table.s1 = 1;
  return true;
}

void ReadingPhases(RunState& rs, Env& env) {
  RoutInstCheck(rs, env);
  SetFalse(rs, env);
  DeleteOldEchos(rs, env);
  sSort(rs.table);
  MessDistCheck(rs, env);
  EchoListCheck(rs, env);
  AlignCalendar(rs.calendar, rs.table);
  GetGbaginfo(rs, env);
  Getfiles(rs, env);
}

int RunZep(RunState& rs, Env& env, int argc, char** args, std::chrono::milliseconds lock_wait) {
  // Set-up.
  env.ClearScreen();
  GetDateTime(rs, env);
  Screen(rs, env);
  SetHostDirectory(rs, env);
  env.OpenWindow();
  // In a log that many runs append to, each run's first line says when.
  if (!env.ConsoleIsTerminal()) {
    env.Say("\r\nZEP run of %s-%s-%s %s:%s", rs.month, rs.day, rs.year, rs.hour, rs.min);
  }
  SetFiles(rs, env);
  for (int i = 0; i < argc; ++i) CheckOptions(rs, env, args[i]);
  for (int i = 0; i < argc; ++i) CheckOptions2(rs, env, args[i]);
  env.Flush();
  rs.table.s1 = 0;

  // The gate: nothing has been written yet.
  if (env.GetEnv("GTPATH") == nullptr) {
    env.Say("\r\n\rGTPATH not found!  Terminating ZEP!.");
    return kExitStopped;
  }
  CheckFileAccess(rs, env);
  if (rs.FileChecks != 0) return kExitStopped;

  // One run at a time on a host directory: a second run waits here, before
  // it has read the table, so it never saves over the first run's update.
  RunLock lock;
  PathText lock_path;
  FormatText(lock_path, "%sZEP.LCK", rs.gtpath);
  const int minutes = static_cast<int>(kLockWait.count());
  char waiting[120];
  FormatText(waiting,
             "\r\nAnother ZEP run is working on this host; waiting for it to finish (at most %d "
             "minutes)...",
             minutes);
  switch (lock.Acquire(env, lock_path, waiting, lock_wait)) {
    case RunLock::Result::kLocked:
    case RunLock::Result::kWaited:
      break;
    case RunLock::Result::kTimedOut:
      // A run that hangs holds the host; this one ends, writing nothing.
      env.Say("\r\nERROR! %s is still locked by another ZEP run after %d minutes. ZEP Terminated.",
              lock_path, minutes);
      return kExitStopped;
    case RunLock::Result::kNoLock:
      // Unlocked, two runs could save over each other's update.
      SayHostFileError(rs, env, "\r\nERROR! Cannot lock %s (%s). ZEP Terminated.", lock_path,
                       lock.Reason().c_str());
      return kExitStopped;
  }

  // Loading.
  if (!LoadTable(rs, env)) return kExitStopped;
  // The night the loaded table stands for: ZEP.BAK keeps the table of the
  // night before, so a second run in one night leaves it alone.
  const Data loaded_stamp = rs.table.EchoData[0];
  // False when ZEP.HIS exists but could not be read: it is then left as it
  // is.
  bool keep_calendar = true;
  GetCalendar(rs.calendar, env, rs.gtpath, rs.table, &keep_calendar);

  // The phases.
  ReadingPhases(rs, env);
  MarkReceived(rs.calendar, rs.table);
  // A report that could not be written sets WriteFault; one whose name was
  // refused is a host file error.
  const bool bbs_written = ReportZepbbs(rs, env);
  const bool err_written = ReportZepErr(rs, env);
  const bool new_night = rs.initfile == 0 && !SameStamp(loaded_stamp, rs.table);
  if (new_night) SetPriorStamp(rs.calendar, loaded_stamp);
  // The calendar is saved first: a run that ends before its table is saved
  // (killed, or the table's write failing) leaves a calendar a run ahead of
  // ZEP.DAT, which the next run rolls back to the table, where a calendar
  // behind its table could not know what it missed.
  const bool calendar_saved = !keep_calendar || SaveCalendar(rs.calendar, env, rs.gtpath, rs.table);
  if (!calendar_saved) rs.WriteFault = 1;
  const bool dat_saved = SaveData(rs.table, env, rs.gtpath, new_night);
  if (!dat_saved) rs.WriteFault = 1;
  SayDone(rs, env, bbs_written, err_written, dat_saved, calendar_saved);
  env.Flush();
  if (rs.WriteFault != 0) return kExitWriteFault;
  return rs.HostFileErrCount != 0 ? kExitHostFileFault : kExitOk;
}

}  // namespace zep
