#include "platform/env.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/format.h"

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
  std::string exact = dir + "/" + name;
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return name;
  std::string best;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    if (KeyCompare(e->d_name, name.c_str()) == 0 && (!found || best > e->d_name)) {
      best = e->d_name;
      found = true;
    }
  }
  closedir(d);
  return found ? best : name;
}

}  // namespace

bool Env::MapPath(const char* path, std::string* out) {
  std::string base;
  const char* rest = path;
  char drive = 0;
  const bool rooted = path[0] == '/' || path[0] == '\\';
  if (const char letter = DriveLetter(path); letter != 0) {
    drive = letter;
    rest = path + 2;
  } else if (rooted && default_drive_ != 0) {
    drive = UpperAsciiChar(default_drive_);
  }
  if (drive != 0) {
    char var[] = "ZEP_DRIVE_X";
    var[sizeof var - 2] = drive;
    const char* root = GetEnv(var);
    if (root == nullptr || root[0] == '\0') {
      if (warned_drives_.insert(drive).second) {
        Say("\r\nDrive %c: is not mapped: set %s to the directory that stands for %c:", drive, var,
            drive);
      }
      return false;
    }
    base = root;
    if (base[0] != '/') base = StartDir() + "/" + base;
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
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string result = base;
  bool matching = true;
  for (const std::string& part : parts) {
    const bool match = matching && part != "." && part != "..";
    std::string name = match ? MatchComponent(result, part) : part;
    if (result != "/") result += "/";
    result += name;
    struct stat st;
    if (match && lstat(result.c_str(), &st) != 0) matching = false;
  }
  if (result.empty()) result.assign(1, '/');
  *out = result;
  return true;
}

}  // namespace zep
