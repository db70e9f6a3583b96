#include "driver/check.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/host_config.h"
#include "driver/zep.h"
#include "echotable/echo_table.h"
#include "inputs/gbag_log.h"
#include "inputs/mailin.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/format.h"
#include "reports/zep_bbs.h"
#include "reports/zep_err.h"

namespace zep {

namespace {

// The Env the phases run on in the check: the real one's variables, clock
// and start directory, its console held back for the check to sort.
class HeldEnv : public Env {
 public:
  explicit HeldEnv(Env& real) : real_(real) {}
  const char* GetEnv(const char* name) override { return real_.GetEnv(name); }
  DateTime Now() override { return real_.Now(); }
  std::string StartDir() override { return real_.StartDir(); }
  void ClearScreen() override {}
  void WriteBanner(std::string_view) override {}
  void OpenWindow() override {}
  void WriteConsole(std::string_view text) override { held_.append(text); }
  bool ConsoleIsTerminal() override { return false; }
  void Flush() override {}
  int FileFault(const std::string& path, FileCall call) override {
    return real_.FileFault(path, call);
  }
  std::string Take() { return std::exchange(held_, {}); }

 private:
  Env& real_;
  std::string held_;
};

// The lines of held console text that tell of a problem, as a run says
// them (its progress lines left out).
std::vector<std::string> Problems(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && line[0] == '\r') line.erase(0, 1);
    for (const char* start : {"WARNING!", "ERROR!", "Drive ", "Cannot read"}) {
      if (line.compare(0, std::strlen(start), start) == 0) {
        lines.push_back(line);
        break;
      }
    }
    at = end + 2;
  }
  return lines;
}

// One thing the check looks at: its names, and either its own finding or
// "ok" and what was found.
struct Item {
  std::string key;                // the name a run's messages give it
  std::string names;              // the DOS name and the Linux file it reaches
  std::string fault;              // "WARNING! ..." or "ERROR! ...", or "" for ok
  std::string detail;             // after "ok", when there is no fault
  std::vector<std::string> said;  // what the run says of it
};

class Check {
 public:
  Check(RunState& rs, Env& env) : rs_(rs), out_(env), held_(env) {}

  int Run(int argc, char** args);

 private:
  // The DOS name and, when it differs, the Linux path it maps to.
  std::string Names(const std::string& dos) {
    std::string real;
    if (!held_.MapPath(dos.c_str(), &real)) return dos;
    std::string bare = dos;
    if (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
    if (real == bare) return dos;
    return dos + " (" + real + ")";
  }
  Item& Add(const std::string& key, const std::string& names) {
    items_.push_back({key, names, {}, {}, {}});
    return items_.back();
  }
  Item& File(const std::string& dos) { return Add(dos, Names(dos)); }
  // A problem the run says, kept once however often it is said.
  void AddProblem(std::string line) {
    if (std::ranges::find(problems_, line) == problems_.end()) problems_.push_back(std::move(line));
  }
  // Problems the phases said since the last call.
  void Gather() {
    for (std::string& line : Problems(held_.Take())) AddProblem(std::move(line));
  }
  void Say(const std::string& line) {
    out_.Say(first_ ? "%s" : "\r\n%s", line.c_str());
    first_ = false;
  }
  void Report();
  void Options(int argc, char** args);
  void Table();
  void Log(const std::string& stamp_date, bool fresh);
  void Mailin();
  void Outputs();

  RunState& rs_;
  Env& out_;
  HeldEnv held_;
  std::deque<Item> items_;  // a reference to an item stays good as items are added
  std::vector<std::string> problems_;
  bool first_ = true;
  bool stops_ = false;
  bool write_fault_ = false;
  bool host_fault_ = false;
  std::string stamp_date_;
  bool fresh_ = true;
};

void Check::Options(int argc, char** args) {
  if (argc == 0) {
    Add("", "Options").detail = "none";
    return;
  }
  // Named as given: the option passes change the words in place.
  std::vector<std::size_t> at;
  for (int i = 0; i < argc; ++i) {
    at.push_back(items_.size());
    Add("", std::string("Option ") + args[i]);
  }
  // Both passes in the run's order, each word's messages its own.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < argc; ++i) {
      if (pass == 0) {
        CheckOptions(rs_, held_, args[i]);
      } else {
        CheckOptions2(rs_, held_, args[i]);
      }
      Item& item = items_[at[static_cast<std::size_t>(i)]];
      for (std::string& line : Problems(held_.Take())) item.said.push_back(std::move(line));
    }
  }
}

void Check::Table() {
  PathText table_path;
  FormatText(table_path, "%sZEP.DAT", rs_.gtpath);
  Item& item = File(table_path);
  const bool present = FileExists(held_, table_path) == Exists::kYes;
  const int errors_before = rs_.HostFileErrCount;
  if (!LoadTable(rs_, held_)) {
    for (std::string& line : Problems(held_.Take())) item.said.push_back(std::move(line));
    if (item.said.empty()) item.fault = "ERROR! cannot be used: a run stops.";
    stops_ = true;
  } else if (rs_.HostFileErrCount != errors_before) {
    for (std::string& line : Problems(held_.Take())) item.said.push_back(std::move(line));
  } else if (rs_.initfile != 0) {
    item.detail = present ? "no table in it: a run begins a new table"
                          : "not found: a run begins a new table";
  } else {
    const EchoTable& table = rs_.table;
    stamp_date_ = table.StampDate();
    fresh_ = table.FreshStamp();
    item.detail =
        std::to_string(table.InUse() - 1) + " echo records, " +
        (fresh_ ? std::string("no log day read yet")
                : "stamp " + stamp_date_ + " " + table.StampTime() + " " + table.StampYear());
  }
  Gather();
}

void Check::Log(const std::string& stamp_date, bool fresh) {
  PathText path;
  FormatText(path, "%sGBAG.LOG", rs_.gtpath);
  Item& item = File(path);
  if (FileExists(held_, path) != Exists::kYes) {
    item.fault = "ERROR! not found: a run stops.";
    return;
  }
  LogSurvey survey;
  std::string reason;
  if (!SurveyLog(held_, path, stamp_date.c_str(), &survey, &reason)) {
    item.fault = "ERROR! " + reason + ".";
    return;
  }
  if (!survey.dated) {
    item.detail = "no dated lines yet";
    return;
  }
  const std::string days = "days " + survey.first + " to " + survey.newest;
  if (fresh) {
    item.detail = days + "; the table has no stamp yet: a run reads the whole log";
  } else if (survey.holds_stamp) {
    item.detail = days + ", holds the table's stamp day " + stamp_date;
  } else {
    item.fault = "WARNING! does not hold the table's stamp day " + stamp_date + " (" + days + ").";
  }
}

void Check::Mailin() {
  const std::string dir = MailinDir(rs_);
  if (dir.empty()) return;  // the phase says why it reads none
  Item& item = File(dir);
  std::string reason;
  const int count = CountMailFiles(rs_, held_, &reason);
  if (count < 0) {
    item.fault = "ERROR! " + reason + ": the mail waiting there is not counted.";
    host_fault_ = true;
  } else if (FileExists(held_, dir.c_str()) != Exists::kYes) {
    item.detail = "not found: no mail waiting";
  } else {
    item.detail = CountOf(count, "mail file");
  }
}

void Check::Outputs() {
  PathText table_path;
  FormatText(table_path, "%sZEP.DAT", rs_.gtpath);
  for (const char* path :
       {static_cast<const char*>(rs_.ZEPfile), static_cast<const char*>(rs_.ZEPErrFile),
        static_cast<const char*>(table_path)}) {
    std::string real, reason;
    std::string line = Names(path) + ": ";
    // The writer's own rule: the table never through a link at its name, a
    // report through one only where it may be followed. A run refuses the
    // table before it writes anything, and a report as a host file error.
    const bool table = path == static_cast<const char*>(table_path);
    if (const std::string refusal =
            WriteRefusal(held_, path, table ? AtLink::kRefuse : AtLink::kFollow);
        !refusal.empty()) {
      line += "ERROR! may not be written: " + refusal + ".";
      (table ? stops_ : host_fault_) = true;
    } else if (CanWriteFile(held_, path, &real, &reason)) {
      line += "ok, can be written";
    } else {
      line += "ERROR! cannot be written: " + reason + ".";
      write_fault_ = true;
    }
    Say(line);
  }
}

void Check::Report() {
  // Each problem the run says goes with the first thing it names.
  std::vector<std::string> loose;  // problems that name no item
  for (const std::string& line : problems_) {
    Item* owner = nullptr;
    for (Item& item : items_) {
      if (!item.key.empty() && line.find(item.key) != std::string::npos) {
        owner = &item;
        break;
      }
    }
    if (owner != nullptr) {
      owner->said.push_back(line);
    } else {
      loose.push_back(line);
    }
  }
  for (const Item& item : items_) {
    if (!item.fault.empty()) {
      Say(item.names + ": " + item.fault);
    } else if (!item.said.empty()) {
      for (const std::string& line : item.said) Say(item.names + ": " + line);
    } else {
      Say(item.names + ": ok" + (item.detail.empty() ? "" : ", " + item.detail));
    }
  }
  for (const std::string& line : loose) Say(line);
}

int Check::Run(int argc, char** args) {
  GetDateTime(rs_, held_);
  Say("ZEP check of " + std::string(rs_.month) + "-" + rs_.day + "-" + rs_.year + " " + rs_.hour +
      ":" + rs_.min + ": nothing is written.");
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string root, fault;
    char var[] = "ZEP_DRIVE_X";
    var[sizeof var - 2] = drive;
    // Only the drives set here: where the system has drives of its own, the
    // others stand for themselves.
    if (held_.GetEnv(var) == nullptr || !held_.DriveRoot(drive, &root, &fault)) continue;
    const std::string setting = std::string(var) + "=" + held_.GetEnv(var);
    Item& item = Add(setting, setting);
    if (!fault.empty()) item.fault = "ERROR! " + fault + ".";
  }
  const char* gtpath_value = held_.GetEnv("GTPATH");
  if (gtpath_value == nullptr) {
    Add("", "GTPATH").fault = "ERROR! not set: a run stops.";
    stops_ = true;
  } else {
    SetHostDirectory(rs_, held_);
    Item& item = Add(
        "", "GTPATH=" + std::string(gtpath_value) + ": the host directory " + Names(rs_.gtpath));
    if (FileExists(held_, rs_.gtpath) != Exists::kYes) item.fault = "ERROR! not found.";
    Gather();
    PathText cnf;
    FormatText(cnf, "%sGT.CNF", rs_.gtpath);
    Item& config = File(cnf);
    if (FileExists(held_, cnf) != Exists::kYes)
      config.fault = "WARNING! not found: the reports go to the host directory.";
    SetFiles(rs_, held_);
    Gather();
    Options(argc, args);
    // The gate of the run: its messages are those of the files below.
    CheckFileAccess(rs_, held_);
    held_.Take();
    if (rs_.FileChecks != 0) stops_ = true;
    // The lock a run takes before it reads the table, as it would open it.
    PathText lock_path;
    FormatText(lock_path, "%sZEP.LCK", rs_.gtpath);
    if (const std::string refusal = WriteRefusal(held_, lock_path, AtLink::kRefuse);
        !refusal.empty()) {
      File(lock_path).fault = "ERROR! cannot be locked (" + refusal + "): a run stops.";
      stops_ = true;
    }
    Table();
    const std::string stamp_date = stamp_date_;
    const bool fresh = fresh_;
    // The run's reading phases, on this run state, where a run would come
    // to them; nothing is written.
    if (!stops_) ReadingPhases(rs_, held_);
    // Of what the reading phases say, the host file errors and the paths
    // that lead nowhere are the setup's; the places where the host's files
    // disagree are counted below, not shown.
    const std::string mailin = "WARNING! " + MailinUnreadText(rs_);
    for (std::string& line : Problems(held_.Take())) {
      bool setup = line.compare(0, 6, "Drive ") == 0 ||
                   line.compare(0, 17, "ERROR! ZEP_DRIVE_") == 0 || line == mailin;
      for (int i = 0; i < rs_.HostFileErrCount && i <= kHostFileErrSize; ++i) {
        setup = setup || line == rs_.HostFileErrs[i];
      }
      if (setup) AddProblem(std::move(line));
    }
    std::vector<std::string> routing = {rs_.RoutInstFile};
    if (std::strcmp(rs_.MessDistFile, rs_.RoutInstFile) != 0)
      routing.emplace_back(rs_.MessDistFile);
    for (const std::string& path : routing) {
      Item& file = File(path);
      if (FileExists(held_, path.c_str()) != Exists::kYes)
        file.fault = "ERROR! not found: a run stops.";
    }
    PathText list;
    FormatText(list, "%sECHOLIST.BBS", rs_.gtpath);
    if (FileExists(held_, list) != Exists::kYes)
      File(list).fault = "ERROR! not found: a run stops.";
    else
      File(list);
    Log(stamp_date, fresh);
    Mailin();
    if (rs_.HostFileErrCount != 0) host_fault_ = true;
  }
  Report();
  if (gtpath_value != nullptr) {
    CountMissingDist(rs_);
    const int disagree = ErrorLines(rs_);
    Say("ZEPERR.LOG would list " + CountOf(disagree, "place") +
        " where the host's files disagree (to mend in the host's files, no fault of the setup).");
    Outputs();
  }
  int status = kExitOk;
  const char* verdict = "the setup is sound";
  if (stops_) {
    status = kExitStopped;
    verdict = "a run would stop before writing anything";
  } else if (write_fault_) {
    status = kExitWriteFault;
    verdict = "a run could not write every file";
  } else if (host_fault_) {
    status = kExitHostFileFault;
    verdict = "a run would report host file errors";
  }
  Say("ZEP check done: " + std::string(verdict) + " (status " + std::to_string(status) + ").");
  out_.Flush();
  return status;
}

}  // namespace

bool IsCheckWord(const char* word) {
  return std::strcmp(word, "--check") == 0 || std::strcmp(word, "-t") == 0;
}

int RunCheck(RunState& rs, Env& env, int argc, char** args) {
  Check check(rs, env);
  return check.Run(argc, args);
}

}  // namespace zep
