#include "platform/env.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The path as the file system knows it (links and "." or ".." resolved), or
// "" when it cannot be resolved.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) == nullptr) return {};
  return buf;
}

}  // namespace

bool Env::DriveRoot(char drive, std::string* root, std::string* fault) {
  char var[] = "ZEP_DRIVE_X";
  var[sizeof var - 2] = UpperAsciiChar(drive);
  const char* value = GetEnv(var);
  if (value == nullptr || value[0] == '\0') return false;
  *root = value;
  if ((*root)[0] != '/') *root = StartDir() + "/" + *root;
  fault->clear();
  struct stat st;
  if (stat(root->c_str(), &st) != 0) {
    *fault = errno == ENOENT ? "no such directory" : std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    *fault = "not a directory";
  }
  return true;
}

bool Env::DosPathOf(const std::string& linux_path, std::string* dos) {
  const std::string real = RealPath(linux_path);
  if (real.empty()) return false;
  std::size_t best = 0;
  bool found = false;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string root, fault;
    if (!DriveRoot(drive, &root, &fault) || !fault.empty()) continue;
    std::string top = RealPath(root);
    if (top.empty()) continue;
    if (top != "/") top += '/';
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
