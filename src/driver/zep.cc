#include "driver/zep.h"

#include <cstdint>

#include "driver/host_config.h"
#include "echotable/data_file.h"
#include "echotable/echo_table.h"
#include "inputs/echo_list.h"
#include "inputs/gbag_log.h"
#include "inputs/mailin.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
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

void Screen(RunState&, Env& env) { env.WriteBanner("Zeprolinewatcher - Version 1.10"); }

int RunZep(RunState& rs, Env& env, int argc, char** args, std::chrono::milliseconds lock_wait) {
  // Set-up.
  env.ClearScreen();
  GetDateTime(rs, env);
  Screen(rs, env);
  GetGTpath(rs, env);
  // A path of the host that names no drive ("BB=\\BULL") is on the host
  // directory's drive, as DOS takes it.
  if (const char letter = DriveLetter(rs.gtpath); letter != 0) env.SetDefaultDrive(letter);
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
      env.Say("\r\nWARNING! Cannot lock %s (%s); going on without the lock.", lock_path,
              lock.Reason().c_str());
      break;
  }

  // Loading.
  rs.initfile = 1;
  std::uint64_t table_size = 0;
  switch (GetData(rs.table, env, rs.gtpath, &table_size)) {
    case LoadResult::kLoaded:
      rs.initfile = 0;
      break;
    case LoadResult::kAbsent:
      break;
    case LoadResult::kNoRecord:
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
      return kExitStopped;
  }
  if (rs.initfile == 1) rs.table.s1 = 1;

  // The phases.
  RoutInstCheck(rs, env);
  SetFalse(rs, env);
  DeleteOldEchos(rs, env);
  sSort(rs.table);
  MessDistCheck(rs, env);
  EchoListCheck(rs, env);
  GetGbaginfo(rs, env);
  Getfiles(rs, env);
  ReportZepbbs(rs, env);
  ReportZepErr(rs, env);
  if (!SaveData(rs.table, env, rs.gtpath, rs.initfile == 0)) rs.WriteFault = 1;
  env.Flush();
  if (rs.WriteFault != 0) return kExitWriteFault;
  return rs.HostFileErrCount != 0 ? kExitHostFileFault : kExitOk;
}

}  // namespace zep
