#include "zepdump/zepdump.h"

#include <cstring>

#include "echotable/table_dump.h"
#include "platform/ascii_text.h"
#include "platform/files.h"

#ifndef ZEP_VERSION
#define ZEP_VERSION "1.10"
#endif

namespace zep {

namespace {

constexpr const char* kHelp =
    "Usage: zepdump [OPTION]... [FILE]\n"
    "Show the echo table that zep keeps in ZEP.DAT, or check it.\n"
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
    "      --help      display this help and exit\n"
    "      --version   output version information and exit\n"
    "\n"
    "Exit status:\n"
    " 0  the table was shown, or --check found the file sound\n"
    " 1  --check found faults\n"
    " 2  the file cannot be read, or the command line is wrong\n"
    "\n"
    "See zepdump(1) for the columns and the checks.\n";

constexpr const char* kVersion = "zepdump (ZEP) " ZEP_VERSION "\n";

constexpr const char* kTry = "Try 'zepdump --help' for more information.\n";

enum class Option { kCsv, kJson, kByDays, kCheck, kHelp, kVersion };

struct LongOption {
  const char* name;
  Option option;
};

constexpr LongOption kOptions[] = {
    {"csv", Option::kCsv},     {"json", Option::kJson}, {"by-days", Option::kByDays},
    {"check", Option::kCheck}, {"help", Option::kHelp}, {"version", Option::kVersion},
};

int Usage(std::string* err, const std::string& message) {
  *err += "zepdump: " + message + "\n" + kTry;
  return kDumpUnreadable;
}

// The option a "--name" word stands for: its full name or, as GNU tools
// take it, a start that fits one option only. False with a message in
// `error` otherwise.
bool FindOption(const std::string& word, Option* option, std::string* error) {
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
  if (eq != std::string::npos) {
    *error = std::string("option '--") + fits[0]->name + "' doesn't allow an argument";
    return false;
  }
  *option = fits[0]->option;
  return true;
}

// ZEP.DAT in the host directory, composed as zep composes it: GTPATH with
// a closing backslash, in upper case, followed by the file name.
std::string HostTablePath(const char* gtpath) {
  pathbuf dir;
  SetDirectory(dir, gtpath);
  return std::string(dir) + "ZEP.DAT";
}

}  // namespace

int RunZepdump(Env& env, const std::vector<std::string>& args, std::string* out, std::string* err) {
  DumpForm form = DumpForm::kText;
  DumpOrder order = DumpOrder::kFile;
  bool csv = false;
  bool json = false;
  bool by_days = false;
  bool check = false;
  std::vector<std::string> files;
  bool options_done = false;
  for (const std::string& word : args) {
    if (options_done || word == "-" || word.empty() || word[0] != '-') {
      files.push_back(word);
      continue;
    }
    if (word == "--") {
      options_done = true;
      continue;
    }
    if (word[1] != '-') return Usage(err, std::string("invalid option -- '") + word[1] + "'");
    Option option;
    std::string error;
    if (!FindOption(word, &option, &error)) return Usage(err, error);
    switch (option) {
      case Option::kHelp:
        *out += kHelp;
        return kDumpOk;
      case Option::kVersion:
        *out += kVersion;
        return kDumpOk;
      case Option::kCsv:
        csv = true;
        break;
      case Option::kJson:
        json = true;
        break;
      case Option::kByDays:
        by_days = true;
        break;
      case Option::kCheck:
        check = true;
        break;
    }
  }
  if (csv && json) return Usage(err, "--csv and --json cannot be used together");
  if (check && (csv || json || by_days)) {
    return Usage(err, "--check shows no table: it cannot be used with --csv, --json or --by-days");
  }
  if (files.size() > 1) return Usage(err, "extra operand '" + files[1] + "'");
  if (csv) form = DumpForm::kCsv;
  if (json) form = DumpForm::kJson;
  if (by_days) order = DumpOrder::kByDays;

  std::string path;
  if (!files.empty()) {
    path = files[0];
  } else {
    const char* gtpath = env.GetEnv("GTPATH");
    if (gtpath == nullptr) return Usage(err, "no FILE given, and GTPATH is not set");
    path = HostTablePath(gtpath);
  }

  // The file as the sysop finds it on Linux, once its drive is mapped.
  std::string name;
  if (!env.MapPath(path.c_str(), &name)) {
    char drive = UpperAsciiChar(path[0]);
    *err += "zepdump: " + path + ": drive " + drive + ": is not mapped: set ZEP_DRIVE_" + drive +
            " to the directory that stands for " + drive + ":\n";
    return kDumpUnreadable;
  }
  DumpTable table;
  std::string reason;
  if (!ReadTable(env, path.c_str(), &table, &reason)) {
    *err += "zepdump: " + name + ": " + reason + "\n";
    return kDumpUnreadable;
  }

  std::vector<std::string> faults = CheckTable(table);
  const std::string count =
      std::to_string(faults.size()) + (faults.size() == 1 ? " fault" : " faults");
  if (check) {
    auto say = [&](const std::string& text) {
      out->append(name).append(": ").append(text) += '\n';
    };
    for (const std::string& f : faults) say(f);
    if (faults.empty()) {
      say("sound: the stamp and " + std::to_string(table.records.size() - 1) + " echos");
      return kDumpOk;
    }
    say(count);
    return kDumpFaults;
  }
  *out += FormatTable(table, name, form, order);
  if (!faults.empty()) *err += "zepdump: " + name + ": " + count + "; zepdump --check lists them\n";
  return kDumpOk;
}

}  // namespace zep
