#include "platform/env.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/format.h"
#include "platform/os_files.h"

namespace zep {

void Env::Say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = VFormat(fmt, ap);
  va_end(ap);
  WriteConsole(text);
}

namespace {

// The entry of `dir` that `name` stands for: the exact name when it exists,
// else the first (in byte order) whose name matches without regard to case,
// else `name` itself.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  if (os::HasExactName(dir, name)) return name;
  os::Listing listing;
  if (listing.Open(dir.empty() ? "/" : dir) != 0) return name;
  std::string best;
  bool found = false;
  std::string entry;
  bool hidden = false;
  int err = 0;
  while (listing.Next(&entry, &hidden, &err)) {
    if (KeyCompare(entry.c_str(), name.c_str()) == 0 && (!found || best > entry)) {
      best = entry;
      found = true;
    }
  }
  return found ? best : name;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool Env::DriveRoot(char drive, std::string* root, std::string* fault) {
  char var[] = "ZEP_DRIVE_X";
  var[sizeof var - 2] = UpperAsciiChar(drive);
  const char* value = GetEnv(var);
  if (value != nullptr && value[0] != '\0') {
    *root = value;
  } else {
    // Where the system has drives of its own, one that is there stands for
    // itself; one that is not is as unmapped as on a system without them.
    os::Look look;
    if (!os::OwnDriveRoot(UpperAsciiChar(drive), root) || os::LookAt(*root, true, &look) != 0 ||
        look.kind != os::Kind::kDirectory) {
      return false;
    }
    fault->clear();  // the look just made: a directory, and an absolute path
    return true;
  }
  if (os::RootLength(*root) == 0) *root = StartDir() + os::PathSeparator() + *root;
  fault->clear();
  os::Look look;
  if (const int err = os::LookAt(*root, true, &look); err != 0) {
    *fault = err == ENOENT ? "no such directory" : std::strerror(err);
  } else if (look.kind != os::Kind::kDirectory) {
    *fault = "not a directory";
  }
  return true;
}

bool Env::DosPathOf(const std::string& linux_path, std::string* dos) {
  const std::string real = os::ResolvedPath(linux_path);
  if (real.empty()) return false;
  std::size_t best = 0;
  bool found = false;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string root, fault;
    if (!DriveRoot(drive, &root, &fault) || !fault.empty()) continue;
    std::string top = os::ResolvedPath(root);
    if (top.empty()) continue;
    if (!os::IsPathSeparator(top.back())) top += '/';
    const bool inside = real.compare(0, top.size(), top) == 0 || real + "/" == top;
    if (!inside || (found && top.size() <= best)) continue;
    best = top.size();
    found = true;
    std::string path = {drive, ':', '\\'};
    if (real.size() > top.size()) path += real.substr(top.size());
    for (char& c : path) c = c == '/' ? '\\' : UpperAsciiChar(c);
    *dos = path;
  }
  return found;
}

bool Env::DosCurrentDir(std::string* dos) {
  if (DosPathOf(StartDir(), dos)) return true;
  if (default_drive_ == 0) return false;
  *dos = {UpperAsciiChar(default_drive_), ':', '\\'};
  return true;
}

bool Env::MapPath(const char* path, std::string* out) {
  const bool rooted = IsSeparator(path[0]);
  const char letter = DriveLetter(path);
  // A relative path counts from the DOS current directory, when there is
  // one on its drive: so it becomes a DOS path, and stays on that drive.
  if (!rooted && !(letter != 0 && IsSeparator(path[2]))) {
    std::string cwd;
    if (DosCurrentDir(&cwd) && (letter == 0 || DriveLetter(cwd.c_str()) == letter)) {
      if (!IsSeparator(cwd.back())) cwd += '\\';
      return MapPath((cwd + (letter != 0 ? path + 2 : path)).c_str(), out);
    }
  }
  std::string base;
  const char* rest = path;
  char drive = 0;
  if (letter != 0) {
    drive = letter;
    rest = path + 2;
  } else if (rooted && default_drive_ != 0) {
    drive = UpperAsciiChar(default_drive_);
  }
  if (drive != 0) {
    char var[] = "ZEP_DRIVE_X";
    var[sizeof var - 2] = drive;
    std::string fault;
    if (!DriveRoot(drive, &base, &fault)) {
      if (warned_drives_.insert(drive).second) {
        Say("\r\nDrive %c: is not mapped: set %s to the directory that stands for %c:", drive, var,
            drive);
      }
      return false;
    }
    if (!fault.empty() && warned_drives_.insert(drive).second) {
      Say("\r\nERROR! %s=%s: %s.", var, GetEnv(var), fault.c_str());
    }
  } else if (!rooted) {
    base = StartDir();
  }
  // Split the rest into components at either separator. In a DOS path "."
  // and ".." are taken here, as DOS takes them: ".." at the drive's root
  // stays there.
  std::vector<std::string> parts;
  std::string cur;
  auto take = [&] {
    if (drive != 0 && cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && !(drive != 0 && cur == ".")) {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (const char* p = rest;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      take();
      if (*p == '\0') break;
    } else {
      cur += *p;
    }
  }
  const std::size_t root_length = os::RootLength(base);
  while (base.size() > 1 && base.size() > root_length && os::IsPathSeparator(base.back())) {
    base.pop_back();
  }
  std::string result = base;
  bool matching = true;
  for (const std::string& part : parts) {
    const bool match = matching && part != "." && part != "..";
    std::string name = match ? MatchComponent(result, part) : part;
    if (result.empty() || !os::IsPathSeparator(result.back())) result += os::PathSeparator();
    result += name;
    os::Look look;
    if (match && os::LookAt(result, false, &look) != 0) matching = false;
  }
  if (result.empty()) result.assign(1, '/');
  *out = result;
  return true;
}

}  // namespace zep
