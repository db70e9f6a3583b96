#include "zepdump/zepdump.h"

#include <cstring>
#include <optional>

#include "echotable/table_image.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/format.h"
#include "zepdump/by_source.h"
#include "zepdump/rhythm.h"
#include "zepdump/table_diff.h"
#include "zepdump/table_forms.h"
#include "zepdump/table_page.h"

#ifndef ZEP_VERSION
#define ZEP_VERSION "1.10"
#endif

namespace zep {

namespace {

constexpr const char* kHelp =
    "Usage: zepdump [OPTION]... [FILE]\n"
    "  or:  zepdump --diff [OPTION]... [OLD NEW]\n"
    "Show the echo table that zep keeps in ZEP.DAT, check it, compare it with\n"
    "the table of the night before, sum it up by source, or make a page of it.\n"
    "\n"
    "FILE is a Linux path or a DOS path such as C:\\GT\\ZEP.DAT (its drive found\n"
    "through ZEP_DRIVE_C, as zep finds it). Without FILE, zepdump reads ZEP.DAT in\n"
    "the host directory that GTPATH names. It never writes a file.\n"
    "\n"
    "      --csv       comma-separated values: a header row, then one row per\n"
    "                    record, the stamp (record 0) first\n"
    "      --json      one JSON object: the stamp and an array of echos\n"
    "      --by-days   list the echos from the most days without mail down\n"
    "                    (default: in file order, which is echo ID order)\n"
    "      --check     check the file and list every fault; show no table\n"
    "      --diff      what changed from OLD to NEW (default: ZEP.BAK and ZEP.DAT\n"
    "                    of the host directory): echos added, dropped, gone\n"
    "                    quiet, received again, of another status\n"
    "      --by-source one row per source system: its echos, how many are\n"
    "                    silent, and whether the link to it looks down\n"
    "      --html      one HTML page: the echos by source, each as a bar of its\n"
    "                    days without mail, links that look down first\n"
    "      --rhythm    each echo's days with mail over its last 7, 30, 90 and\n"
    "                    365 known days, its usual silence and whether it is\n"
    "                    beyond it, from the receipt calendar ZEP.HIS\n"
    "      --days=N    an echo is quiet after N days without mail (default 1,\n"
    "                    as zep's /D:; 0 counts every echo; 3 for --rhythm);\n"
    "                    for --diff, --by-source, --html and --rhythm\n"
    "      --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "Exit status:\n"
    " 0  the table was shown, --check found the file sound, or --diff found no\n"
    "      change\n"
    " 1  --check found faults, or --diff found changes\n"
    " 2  a file cannot be read, or the command line is wrong\n"
    "\n"
    "See zepdump(1) for the columns, the checks and the changes.\n";

constexpr const char* kVersion = "zepdump (ZEP) " ZEP_VERSION "\n";

constexpr const char* kTry = "Try 'zepdump --help' for more information.\n";

enum class Option {
  kCsv,
  kJson,
  kByDays,
  kCheck,
  kDiff,
  kBySource,
  kHtml,
  kRhythm,
  kDays,
  kHelp,
  kVersion
};

struct LongOption {
  const char* name;
  Option option;
  bool takes_value;  // "--name=VALUE" or "--name VALUE"
};

constexpr LongOption kOptions[] = {
    {"csv", Option::kCsv, false},         {"json", Option::kJson, false},
    {"by-days", Option::kByDays, false},  {"check", Option::kCheck, false},
    {"diff", Option::kDiff, false},       {"by-source", Option::kBySource, false},
    {"html", Option::kHtml, false},       {"rhythm", Option::kRhythm, false},
    {"days", Option::kDays, true},        {"help", Option::kHelp, false},
    {"version", Option::kVersion, false},
};

int Usage(std::string* err, const std::string& message) {
  *err += "zepdump: " + message + "\n" + kTry;
  return kDumpUnreadable;
}

// The option a "--name" word stands for: its full name or, as GNU tools
// take it, a start that fits one option only. False with a message in
// `error` otherwise. The value after an "=" goes to `value` (set to
// nullopt without one), for an option that takes a value.
bool FindOption(const std::string& word, const LongOption** found,
                std::optional<std::string>* value, std::string* error) {
  std::string name = word.substr(2);
  std::size_t eq = name.find('=');
  if (eq != std::string::npos) name.resize(eq);
  std::vector<const LongOption*> fits;
  for (const LongOption& o : kOptions) {
    if (name == o.name) {
      fits = {&o};
      break;
    }
    if (!name.empty() && std::strncmp(o.name, name.c_str(), name.size()) == 0) fits.push_back(&o);
  }
  if (fits.empty()) {
    *error = "unrecognized option '" + word + "'";
    return false;
  }
  if (fits.size() > 1) {
    *error = "option '" + word + "' is ambiguous; possibilities:";
    for (const LongOption* o : fits) *error += std::string(" '--") + o->name + "'";
    return false;
  }
  if (eq != std::string::npos && !fits[0]->takes_value) {
    *error = std::string("option '--") + fits[0]->name + "' doesn't allow an argument";
    return false;
  }
  *found = fits[0];
  *value = std::nullopt;
  if (eq != std::string::npos) *value = word.substr(2 + eq + 1);
  return true;
}

// The threshold in days: a whole number from 0 to 32767 (0, as zep's /D:0,
// counts every echo).
bool ParseDays(const std::string& text, int* days) {
  if (text.empty() || text.size() > 5) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > 32767) return false;
  *days = n;
  return true;
}

// A file in the host directory, composed as zep composes it: GTPATH with a
// closing backslash, in upper case, followed by the file name.
std::string HostFilePath(const char* gtpath, const char* file) {
  PathText dir;
  SetDirectory(dir, gtpath);
  return std::string(dir) + file;
}

// Reads the table at `path` into `table`; `name` becomes the file as the
// sysop finds it on Linux. False with the message in `err` when it cannot
// be read.
bool LoadTable(Env& env, const std::string& path, TableImage* table, std::string* name,
               std::string* err) {
  if (!env.MapPath(path.c_str(), name)) {
    const char drive = DriveLetter(path.c_str());
    *err += "zepdump: " + path + ": drive " + drive + ": is not mapped: set ZEP_DRIVE_" + drive +
            " to the directory that stands for " + drive + ":\n";
    return false;
  }
  std::string reason;
  if (!ReadTableImage(env, path.c_str(), table, &reason)) {
    *err += "zepdump: " + *name + ": " + reason + "\n";
    return false;
  }
  return true;
}

// The word on standard error for a table shown although it has faults.
void SayFaults(const TableImage& table, const std::string& name, std::string* err) {
  const std::size_t faults = CheckTable(table).size();
  if (faults > 0) {
    *err += "zepdump: " + name + ": " + CountOf(faults, "fault") + "; zepdump --check lists them\n";
  }
}

// What the command line asks for: the options given, the threshold in
// days and the files.
struct Request {
  bool csv = false;
  bool json = false;
  bool by_days = false;
  bool check = false;
  bool diff = false;
  bool by_source = false;
  bool html = false;
  bool rhythm = false;
  bool days_given = false;
  int days = 1;
  std::vector<std::string> files;

  DumpForm Form() const { return csv ? DumpForm::kCsv : json ? DumpForm::kJson : DumpForm::kText; }
  DumpOrder Order() const { return by_days ? DumpOrder::kByDays : DumpOrder::kFile; }
};

// What ends the run before any file is read: --help or --version (the exit
// status kDumpOk) or a wrong command line (kDumpUnreadable, said in `err`).
using Ending = std::optional<int>;

// The words of the command line, in order: a word that ends the run ends
// it at once, as GNU tools take it.
Ending ReadWords(const std::vector<std::string>& args, Request* request, std::string* out,
                 std::string* err) {
  bool options_done = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& word = args[k];
    if (options_done || word == "-" || word.empty() || word[0] != '-') {
      request->files.push_back(word);
      continue;
    }
    if (word == "--") {
      options_done = true;
      continue;
    }
    if (word[1] != '-') return Usage(err, std::string("invalid option -- '") + word[1] + "'");
    const LongOption* option = nullptr;
    std::optional<std::string> value;
    std::string error;
    if (!FindOption(word, &option, &value, &error)) return Usage(err, error);
    if (option->takes_value && !value) {
      if (k + 1 == args.size()) {
        return Usage(err, std::string("option '--") + option->name + "' requires an argument");
      }
      value = args[++k];
    }
    switch (option->option) {
      case Option::kHelp:
        *out += kHelp;
        return kDumpOk;
      case Option::kVersion:
        *out += kVersion;
        return kDumpOk;
      case Option::kCsv:
        request->csv = true;
        break;
      case Option::kJson:
        request->json = true;
        break;
      case Option::kByDays:
        request->by_days = true;
        break;
      case Option::kCheck:
        request->check = true;
        break;
      case Option::kDiff:
        request->diff = true;
        break;
      case Option::kBySource:
        request->by_source = true;
        break;
      case Option::kHtml:
        request->html = true;
        break;
      case Option::kRhythm:
        request->rhythm = true;
        break;
      case Option::kDays:
        if (!ParseDays(*value, &request->days)) {
          return Usage(err, "invalid number of days: '" + *value + "' (from 0 to 32767)");
        }
        request->days_given = true;
        break;
    }
  }
  return std::nullopt;
}

// The options that cannot go together, and the count of the operands.
Ending RefuseMisfits(const Request& r, std::string* err) {
  const bool table_options = r.csv || r.json || r.by_days;
  if (r.csv && r.json) return Usage(err, "--csv and --json cannot be used together");
  if (r.check && table_options) {
    return Usage(err, "--check shows no table: it cannot be used with --csv, --json or --by-days");
  }
  if (static_cast<int>(r.check) + static_cast<int>(r.diff) + static_cast<int>(r.by_source) +
          static_cast<int>(r.html) >
      1) {
    return Usage(err, "--check, --diff, --by-source and --html cannot be used together");
  }
  if (r.rhythm && (r.check || r.diff || r.by_source || r.html)) {
    return Usage(err, "--rhythm cannot be used with --check, --diff, --by-source or --html");
  }
  if (r.html && table_options) {
    return Usage(err, "--html makes a page: it cannot be used with --csv, --json or --by-days");
  }
  if ((r.diff || r.by_source) && r.by_days) {
    return Usage(err, "--by-days orders a table: it cannot be used with --diff or --by-source");
  }
  if (r.rhythm && r.by_days) {
    return Usage(err, "--by-days orders a table: it cannot be used with --rhythm");
  }
  if (r.days_given && !r.diff && !r.by_source && !r.html && !r.rhythm) {
    return Usage(err, "--days goes with --diff, --by-source, --html or --rhythm");
  }
  const std::size_t operands = r.diff ? 2 : 1;
  if (r.files.size() > operands) return Usage(err, "extra operand '" + r.files[operands] + "'");
  if (r.diff && r.files.size() == 1)
    return Usage(err, "--diff takes two files, OLD and NEW, or none");
  return std::nullopt;
}

// Without FILE words, the tables of the host directory.
Ending TakeHostFiles(Env& env, Request* request, std::string* err) {
  if (!request->files.empty()) return std::nullopt;
  const char* gtpath = env.GetEnv("GTPATH");
  if (gtpath == nullptr) return Usage(err, "no FILE given, and GTPATH is not set");
  if (request->diff) request->files.push_back(HostFilePath(gtpath, "ZEP.BAK"));
  request->files.push_back(HostFilePath(gtpath, "ZEP.DAT"));
  return std::nullopt;
}

int Diff(Env& env, const Request& r, std::string* out, std::string* err) {
  TableImage before, after;
  std::string before_name, after_name;
  if (!LoadTable(env, r.files[0], &before, &before_name, err) ||
      !LoadTable(env, r.files[1], &after, &after_name, err)) {
    return kDumpUnreadable;
  }
  const std::unique_ptr<Calendar> cal = CalendarBeside(env, after_name, after, err, false);
  const TableDiff changes = DiffTables(before, after, r.days, cal.get());
  *out += FormatDiff(changes, {before, before_name}, {after, after_name}, r.days, r.Form());
  SayFaults(before, before_name, err);
  SayFaults(after, after_name, err);
  return changes.Count() > 0 ? kDumpChanges : kDumpOk;
}

int Check(const TableImage& table, const std::string& name, std::string* out) {
  const std::vector<std::string> faults = CheckTable(table);
  auto say = [&](const std::string& text) { out->append(name).append(": ").append(text) += '\n'; };
  for (const std::string& f : faults) say(f);
  if (faults.empty()) {
    say("sound: the stamp and " + std::to_string(table.records.size() - 1) + " echos");
    return kDumpOk;
  }
  say(CountOf(faults.size(), "fault"));
  return kDumpFaults;
}

// Every task but the comparison reads one table: the check lists its
// faults, the others show it and name its faults on standard error.
int OneTable(Env& env, const Request& r, std::string* out, std::string* err) {
  TableImage table;
  std::string name;
  if (!LoadTable(env, r.files[0], &table, &name, err)) return kDumpUnreadable;
  if (r.check) return Check(table, name, out);
  if (r.rhythm) {
    const std::unique_ptr<Calendar> cal = CalendarBeside(env, name, table, err);
    *out += FormatRhythm(table, cal.get(), r.days, r.Form());
  } else if (r.by_source) {
    *out += FormatBySource(SummarizeSources(table, r.days), table, name, r.days, r.Form());
  } else if (r.html) {
    const std::unique_ptr<Calendar> cal = CalendarBeside(env, name, table, err, false);
    *out += FormatPage(table, name, r.days, cal.get());
  } else {
    *out += FormatTable(table, name, r.Form(), r.Order());
  }
  SayFaults(table, name, err);
  return kDumpOk;
}

}  // namespace

int RunZepdump(Env& env, const std::vector<std::string>& args, std::string* out, std::string* err) {
  Request request;
  if (Ending end = ReadWords(args, &request, out, err)) return *end;
  if (Ending end = RefuseMisfits(request, err)) return *end;
  // The threshold of zep's nightly recipe (/D:3).
  if (request.rhythm && !request.days_given) request.days = 3;
  if (Ending end = TakeHostFiles(env, &request, err)) return *end;
  return request.diff ? Diff(env, request, out, err) : OneTable(env, request, out, err);
}

}  // namespace zep
