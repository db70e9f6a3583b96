// The writer's rules that hold on every system: text mode, the buffer, the
// temporary names and the leftover sweep's rule. The calls that make,
// flush and rename the files are the system's own (posix_writer.cc,
// windows_writer.cc).
#include "platform/file_writer.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/file_writer_parts.h"
#include "platform/format.h"
#include "platform/os_files.h"

namespace zep {

namespace writer {

namespace {
constexpr char kTempPrefix[] = ".zep-new-";
constexpr std::size_t kTempPrefixLength = sizeof kTempPrefix - 1;
}  // namespace

bool IsTempName(const char* name) {
  if (std::strncmp(name, kTempPrefix, kTempPrefixLength) != 0) return false;
  const char* rest = name + kTempPrefixLength;
  for (int i = 0; i < 6; ++i) {
    const char c = rest[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return rest[6] == '\0';
}

std::string TempName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (!os::RandomBytes(bytes, sizeof bytes)) {
    // No random bytes: the time and a counter make a name as good.
    static std::uint64_t calls = 0;
    std::uint64_t seed = static_cast<std::uint64_t>(std::time(nullptr)) * 1000003u +
                         ++calls * 7919u + static_cast<std::uint64_t>(clock());
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string name = kTempPrefix;
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
}

bool IsLeftover(const char* name, bool ordinary, std::time_t modified, std::time_t now) {
  constexpr std::time_t kStale = std::time_t{60} * 60;
  return IsTempName(name) && ordinary && now - modified > kStale;
}

void SayLeftoverRemoved(Env& env, const std::string& path) {
  env.Say("\r\nRemoved %s, left there by a run that did not finish.", path.c_str());
}

}  // namespace writer

FileWriter::~FileWriter() { Discard(); }

bool FileWriter::Start(Env& env, const char* path, Mode mode, std::string* real) {
  Discard();
  failed_ = false;
  refused_ = false;
  reason_.clear();
  mode_ = mode;
  buffer_.clear();
  keep_fault_.clear();
  if (env.MapPath(path, real)) return true;
  reason_ = writer::kDriveNotMapped;
  failed_ = true;
  return false;
}

void FileWriter::Fail(const char* what, int err) {
  if (!failed_) reason_ = ErrorText(what, err);
  failed_ = true;
}

void FileWriter::Refuse(std::string reason) {
  reason_ = std::move(reason);
  refused_ = true;
  failed_ = true;
}

void FileWriter::AppendBytes(const char* data, std::size_t n) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(data, n);
  if (buffer_.size() >= writer::kWriteBuffer) FlushBuffer();
}

void FileWriter::Write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  if (mode_ == Mode::kBinary) {
    AppendBytes(p, n);
    return;
  }
  const char* end = p + n;
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (nl == nullptr) {
      AppendBytes(p, static_cast<std::size_t>(end - p));
      break;
    }
    AppendBytes(p, static_cast<std::size_t>(nl - p));
    AppendBytes("\r\n", 2);
    p = nl + 1;
  }
}

void FileWriter::Print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = VFormat(fmt, ap);
  va_end(ap);
  Write(text.data(), text.size());
}

bool FileWriter::FlushBuffer() {
  int err = 0;
  if (!failed_ && !os::WriteAll(fd_, buffer_.data(), buffer_.size(), &err)) {
    Fail("write error", err);
  }
  buffer_.clear();
  return !failed_;
}

}  // namespace zep
