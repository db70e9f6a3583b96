#include "platform/dir_search.h"

#include <cerrno>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/fixed_text.h"
#include "platform/format.h"

namespace zep {

namespace {

bool MatchPart(const char* pat, std::size_t plen, const char* s, std::size_t slen) {
  std::size_t i = 0, j = 0;
  while (i < plen) {
    char p = pat[i];
    if (p == '*') return true;  // the rest of the part
    if (p == '?') {
      if (j < slen) ++j;
      ++i;
      continue;
    }
    if (j >= slen || UpperAsciiChar(p) != UpperAsciiChar(s[j])) return false;
    ++i;
    ++j;
  }
  return j == slen;
}

void SplitName(const char* s, std::size_t* base_len, const char** ext, std::size_t* ext_len) {
  const char* dot = std::strrchr(s, '.');
  if (dot == nullptr) {
    *base_len = std::strlen(s);
    *ext = s + *base_len;
    *ext_len = 0;
  } else {
    *base_len = static_cast<std::size_t>(dot - s);
    *ext = dot + 1;
    *ext_len = std::strlen(dot + 1);
  }
}

bool Is83Char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

}  // namespace

bool DosWildcardMatch(const char* pattern, const char* name) {
  std::size_t pb, nb, pe, ne;
  const char* pext;
  const char* next;
  SplitName(pattern, &pb, &pext, &pe);
  SplitName(name, &nb, &next, &ne);
  return MatchPart(pattern, pb, name, nb) && MatchPart(pext, pe, next, ne);
}

bool IsDos83Name(const char* name) {
  std::size_t len = std::strlen(name);
  if (len == 0 || len > 12) return false;
  const char* dot = std::strchr(name, '.');
  std::size_t base = dot ? static_cast<std::size_t>(dot - name) : len;
  if (base == 0 || base > 8) return false;
  for (std::size_t i = 0; i < base; ++i)
    if (!Is83Char(name[i])) return false;
  if (dot == nullptr) return true;
  std::size_t ext = len - base - 1;
  if (ext == 0 || ext > 3) return false;
  for (std::size_t i = base + 1; i < len; ++i)
    if (!Is83Char(name[i])) return false;
  return true;
}

DirSearch::~DirSearch() = default;

void DirSearch::End(const char* what, int err) {
  listing_.Close();
  open_ = false;
  if (err != 0) reason_ = ErrorText(what, err);
}

bool DirSearch::First(Env& env, const char* pattern, char (&name)[13]) {
  End("", 0);
  reason_.clear();
  // The directory is everything up to the last separator.
  const char* sep = nullptr;
  for (const char* p = pattern; *p; ++p)
    if (*p == '\\' || *p == '/') sep = p;
  std::string dir_part, pat;
  if (sep == nullptr) {
    // "X:PATTERN" or "PATTERN"
    if (pattern[0] != '\0' && pattern[1] == ':') {
      const char drive[] = {pattern[0], ':', '\\', '\0'};
      dir_part = drive;
      pat = pattern + 2;
    } else {
      dir_part = ".";
      pat = pattern;
    }
  } else {
    dir_part.assign(pattern, static_cast<std::size_t>(sep - pattern) + 1);
    pat = sep + 1;
  }
  if (!env.MapPath(dir_part.c_str(), &path_)) return false;
  pattern_ = pat;
  const int fault = env.FileFault(path_, Env::FileCall::kOpen);
  const int err = fault != 0 ? fault : listing_.Open(path_);
  if (err != 0) {
    if (!IsAbsence(err)) End("cannot open", err);
    return false;
  }
  open_ = true;
  read_fault_ = env.FileFault(path_, Env::FileCall::kRead);
  return Next(name);
}

bool DirSearch::Next(char (&name)[13]) {
  if (!open_) return false;
  if (read_fault_ != 0) {
    End("read error", read_fault_);
    return false;
  }
  std::string entry;
  bool hidden = false;
  int err = 0;
  while (listing_.Next(&entry, &hidden, &err)) {
    const char* n = entry.c_str();
    if (hidden) continue;
    if (!IsDos83Name(n)) continue;
    char upper[13];
    SetText(upper, n);
    UpperAscii(upper);
    if (!DosWildcardMatch(pattern_.c_str(), upper)) continue;
    // Last, as it may look at the file itself.
    if (!listing_.Ordinary()) continue;
    SetText(name, upper);
    return true;
  }
  End("read error", err);
  return false;
}

}  // namespace zep
