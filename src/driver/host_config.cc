#include "driver/host_config.h"

#include <cstring>
#include <string>

#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/text_reader.h"

namespace zep {

namespace {

// The number a "/D:" value spells: leading white space, one sign, decimal
// digits up to the first other character; no digits give 0. Held to the
// 16-bit range of Days. `*rest` is where the digits end, or nullptr when
// there are none; `*beyond` is true when the number was more than 32767.
int16_t DaysValue(const char* text, const char** rest, bool* beyond) {
  while (IsWhite(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  const char* digits = text;
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 32768) value = 32768;  // far enough to clamp either way
  }
  *rest = text == digits ? nullptr : text;
  if (negative) value = -value;
  *beyond = value > 32767;
  if (*beyond) value = 32767;
  return static_cast<int16_t>(value);
}

// Says so when the "/D:" word `word` cannot be meant as it stands: its value
// holds no number, holds more than a number, gives fewer than 1 day or more
// than 32767. `rest`, `beyond` and `days` are what DaysValue gave.
void SayDaysDoubt(Env& env, const std::string& word, const char* rest, bool beyond, int days) {
  const char* doubt = nullptr;
  if (rest == nullptr) {
    doubt = "holds no number";
  } else {
    while (IsWhite(*rest)) ++rest;
    if (*rest != '\0') {
      doubt = "holds more than a number";
    } else if (days < 1) {
      doubt = "is below 1";
    } else if (beyond) {
      doubt = "is beyond 32767";
    }
  }
  if (doubt == nullptr) return;
  env.Say("\r\nWARNING! %s %s; it counts as /D:%d%s.", word.c_str(), doubt, days,
          days < 1 ? ", so every echo is listed" : "");
}

// The options, each known by its first three characters (letter case
// ignored); "/R:" is taken in the first pass, the others in the second.
constexpr const char* kOptions[] = {"/R:", "/I:", "/M:", "/D:", "/B:"};

bool IsOption(const char* word) {
  for (const char* option : kOptions) {
    if (StartsWithNoCase(word, option)) return true;
  }
  return false;
}

// The report name for a directory key of GT.CNF: gtpath + `name` when the
// key gave nothing ("NONE"), else that directory + `name`.
void ReportName(RunState& rs, string80& getfile, const char* name, PathText& field) {
  if (std::strcmp(getfile, "NONE") == 0) {
    FormatText(field, "%s%s", rs.gtpath, name);
  } else {
    EndWithBackslash(getfile);
    FormatText(field, "%s%s", getfile, name);
  }
}

}  // namespace

void GetGTpath(RunState& rs, Env& env) {
  const char* charptr = env.GetEnv("GTPATH");
  if (charptr == nullptr) return;
  std::string real;
  if (charptr[0] != '\0' && DriveLetter(charptr) == 0 && env.MapPath(charptr, &real)) {
    // A Linux path inside a drive's directory is the DOS path it stands
    // for, so every name shows as the host knows it and MAILIN is on that
    // drive. Outside every drive it stays a Linux path, as it reaches.
    std::string dos;
    if (env.DosPathOf(real, &dos)) {
      SetDirectory(rs.gtpath, dos.c_str());
    } else {
      // Cut so that the closing separator fits, as SetDirectory does.
      SetTextN(rs.gtpath, real.c_str(), kPathWidth - 2);
      if (real.back() != '/') AppendText(rs.gtpath, "/");
    }
    return;
  }
  SetDirectory(rs.gtpath, charptr);
}

void SetHostDirectory(RunState& rs, Env& env) {
  GetGTpath(rs, env);
  if (const char letter = DriveLetter(rs.gtpath); letter != 0) env.SetDefaultDrive(letter);
}

void SetFiles(RunState& rs, Env& env) {
  string80 getfile;
  SetText(getfile, "NONE");
  FormatText(rs.RoutFile, "%sROUTING.BBS", rs.gtpath);
  FormatText(rs.RoutInstFile, "%sROUTING.BBS", rs.gtpath);
  FormatText(rs.MessDistFile, "%sROUTING.BBS", rs.gtpath);
  GetGTcnf(rs, env, "BB=", getfile);
  ReportName(rs, getfile, "ZEP.BBS", rs.ZEPfile);
  SetText(getfile, "NONE");
  GetGTcnf(rs, env, "LO=", getfile);
  ReportName(rs, getfile, "ZEPERR.LOG", rs.ZEPErrFile);
}

void GetGTcnf(RunState& rs, Env& env, const char* option, string80& getfile) {
  PathText path;
  FormatText(path, "%sGT.CNF", rs.gtpath);
  env.Say("\r\nReading %s...", path);
  FileReader in;
  if (!in.Open(env, path) && in.Absent()) {
    env.Say("\r\nCannot find file GT.cnf. Writing default ZEP.BBS");
    return;
  }
  if (!in.IsOpen()) {
    // The reports go where they go without GT.CNF, and the run says so: a
    // failing disk is no reason to leave the table a night behind.
    SayHostFileError(rs, env, "\r\nCannot read %s (%s): the default is kept", path,
                     in.Reason().c_str());
    return;
  }
  string80 getline;
  while (in.GetLine(getline, sizeof getline)) {
    if (!StartsWithNoCase(getline, option)) continue;
    const char* p = getline;
    const std::string_view word = NextToken(&p);
    SetTextN(getfile, word.data(), word.size());
    Strip(3, getfile);
    SayHostZeroLines(rs, env, in, path, "WARNING");
    return;
  }
  if (in.Failed()) {
    SayHostFileError(rs, env, "\r\nCannot read %s (%s): the default is kept", path,
                     in.Reason().c_str());
  }
  SayHostZeroLines(rs, env, in, path, "WARNING");
}

void CheckOptions(RunState& rs, Env& env, char* option) {
  if (!IsOption(option)) {
    if (*option == '\0') {
      env.Say("\r\nWARNING! An empty word is no option of ZEP; it is ignored.");
    } else {
      env.Say("\r\nWARNING! %s is no option of ZEP; it is ignored.", option);
    }
    return;
  }
  if (!StartsWithNoCase(option, "/R:")) return;
  Strip(3, option);
  FormatText(rs.RoutFile, "%s%s", rs.gtpath, option);
  FormatText(rs.RoutInstFile, "%s%s", rs.gtpath, option);
  FormatText(rs.MessDistFile, "%s%s", rs.gtpath, option);
}

void CheckOptions2(RunState& rs, Env& env, char* option) {
  string80 getfile;
  SetText(getfile, "NONE");
  if (StartsWithNoCase(option, "/I:")) {
    Strip(3, option);
    FormatText(rs.RoutInstFile, "%s%s", rs.gtpath, option);
  }
  if (StartsWithNoCase(option, "/M:")) {
    Strip(3, option);
    FormatText(rs.MessDistFile, "%s%s", rs.gtpath, option);
  }
  if (StartsWithNoCase(option, "/D:")) {
    const std::string word = option;
    Strip(3, option);
    const char* rest = nullptr;
    bool beyond = false;
    rs.Days = DaysValue(option, &rest, &beyond);
    SayDaysDoubt(env, word, rest, beyond, rs.Days);
  }
  if (StartsWithNoCase(option, "/B:")) {
    Strip(3, option);
    GetGTcnf(rs, env, "DD=", getfile);
    if (std::strcmp(getfile, "NONE") != 0) {
      EndWithBackslash(getfile);
      FormatText(rs.ZEPfile, "%s%s", getfile, option);
    }
  }
}

void CheckFileAccess(RunState& rs, Env& env) {
  auto missing = [&](const char* path) {
    env.Say("\r\nERROR! %s Not Found! ZEP Terminted.", path);
    rs.FileChecks = 1;
  };
  // Only a file that is not there stops the run here. One that cannot even
  // be looked at (a failing disk, a directory that may not be searched) is
  // left to the phase that reads it, which says so as a host file error and
  // keeps what the table holds.
  const auto absent = [&](const char* path) { return FileExists(env, path) == Exists::kNo; };
  if (absent(rs.RoutFile) && absent(rs.RoutInstFile) && absent(rs.MessDistFile)) {
    missing(rs.RoutFile);
  }
  if (absent(rs.RoutInstFile)) missing(rs.RoutInstFile);
  if (absent(rs.MessDistFile)) missing(rs.MessDistFile);
  PathText checkfile;
  FormatText(checkfile, "%sECHOLIST.BBS", rs.gtpath);
  if (absent(checkfile)) missing(checkfile);
  FormatText(checkfile, "%sGBAG.LOG", rs.gtpath);
  if (absent(checkfile)) missing(checkfile);
}

}  // namespace zep
