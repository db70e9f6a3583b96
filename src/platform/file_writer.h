// The writer that replaces a file only once the new one is whole, the copy
// of a file kept under another name, and the opening of a file of the run's
// own that follows no link.
#pragma once

#include <cstddef>
#include <string>

#include "platform/env.h"
#include "platform/files.h"

namespace zep {

// How KeepFileAs makes its copy.
enum class KeepBy {
  kLinkOrCopy,  // a hard link to the file, or a copy where no link can be made
  kCopy,        // always a copy
};

// Makes `keep` (a Linux path) the ordinary file `from` as it is now: a hard
// link to it, or a copy flushed to disk, is made under a new name beside
// `keep` and renamed over it, so that `keep` is at every moment either what
// it was or the whole of `from`. Neither name is followed through a
// symbolic link; a `keep` that exists and is no ordinary file (a directory,
// a symbolic link) is left alone. False when nothing was kept; `reason`
// then says why.
bool KeepFileAs(const std::string& from, const std::string& keep, KeepBy by, std::string* reason);

// Where writing goes, and which links lead there. The directory of the name
// is reached one component at a time from descriptors (never by its path
// text again), and every file is made and renamed in that directory, so a
// link planted on the way after the walk cannot carry a write elsewhere.
// When the program runs as root, a symbolic link (at the name, or a
// directory on the way) is followed only when it belongs to root or to the
// owner of what it names: no link carries a root run to a file that the
// link's owner could not write himself. A link to nothing is never followed
// to make a file.
//
// The reason a link or a name is refused reads as a console text, as
// "a symbolic link, which is not followed here" or "not an ordinary file".

// Opens the ordinary file `path` for reading and writing, made when there
// is nothing at its name, never through a symbolic link at the name and
// never opening anything else found there (a device, a pipe, a directory).
// The descriptor, or -1 with `reason` (and `refused` true when the name
// holds something that may not be used, rather than a system error).
int OpenOwnFile(Env& env, const char* path, std::string* reason, bool* refused);

// "" when `path` may be written without following a link at its name (it
// holds an ordinary file, nothing, or something else that is no link) and
// its directory is reached without a link that may not be followed; else
// why not. A system error on the way gives "" too: the reading and writing
// that follow meet it and say it.
std::string LinkRefusal(Env& env, const char* path);

// The reason FileWriter::Create would refuse `path` with `links` (a link
// that may not be followed, something there that is no ordinary file, a
// link to nothing), or "" when it would not; OpenOwnFile refuses as Create
// with AtLink::kRefuse does. Looks only: nothing is made or opened for
// writing. A system error on the way gives "" too: the write meets it and
// says it.
std::string WriteRefusal(Env& env, const char* path, AtLink links);

// Writes a file that replaces its old version only when it is whole: the
// bytes go to a new file beside it (".zep-new-XXXXXX"), which Commit()
// flushes to disk and renames over the old one. Without Commit() (or when it
// fails) the new file is removed and the old one stays as it was. Only an
// ordinary file is replaced; a symbolic link at the name is followed as
// `AtLink` says. The new file takes the owner, group and mode of the one it
// replaces where the running user may give them, and says on the console
// what it could not keep. Before it starts the new file, Create removes the
// new files of runs that did not finish from that directory: its own names,
// untouched for over an hour (no run lasts that long), each said on the
// console.
class FileWriter {
 public:
  enum class Mode { kText, kBinary };

  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Starts the new file for `path`. In text mode every LF written is stored
  // as CR LF. False when it cannot be created (a link loop among the
  // reasons) or the name may not be written (Refused()); Reason() says why.
  bool Create(Env& env, const char* path, Mode mode, AtLink links = AtLink::kFollow);

  void Write(const void* data, std::size_t n);
  [[gnu::format(printf, 2, 3)]] void Print(const char* fmt, ...);

  // Asks Commit() to keep the old file, when there is one, as `path` (an
  // ordinary file or nothing, never followed through a link): the old file
  // is put under a new name beside `path` once the new file is whole on
  // disk, and renamed over `path` only once the new file has taken the old
  // one's name. A kill at any moment so leaves each name whole, and a
  // failed save leaves `path` as it was. Call it after Create().
  void KeepOldAs(Env& env, const char* path);

  // Flushes, syncs and renames. False when anything failed since Create;
  // Reason() then says what, and the old file is untouched.
  bool Commit();

  // Why Commit() could not keep the old file as KeepOldAs asked, or "" when
  // it kept it or there was none.
  const std::string& KeepFault() const { return keep_fault_; }

  // Abandons the new file.
  void Discard();

  const std::string& Reason() const { return reason_; }
  // True when Create refused the name: something there that is no ordinary
  // file, or a link that may not be followed (rather than a system error).
  bool Refused() const { return refused_; }
  // The Linux path being written (the end of a link in the file's place).
  const std::string& Target() const { return target_; }

 private:
  // The start of Create on every system: the writer emptied for a new file
  // of `mode` and `path` mapped to the Linux or Windows path `real`. False
  // (the writer failed) when the path's drive is not mapped.
  bool Start(Env& env, const char* path, Mode mode, std::string* real);
  void AppendBytes(const char* data, std::size_t n);
  bool FlushBuffer();
  void Fail(const char* what, int err);
  void Refuse(std::string reason);
  void CloseDirs();

  int fd_ = -1;
  int dir_ = -1;          // the directory the file is written in, where it is held open
  std::string dir_path_;  // and its path
  Mode mode_ = Mode::kText;
  bool failed_ = false;
  bool refused_ = false;
  std::string reason_;
  std::string target_;
  std::string name_;  // the file's name in dir_
  std::string temp_;  // the new file's name in dir_
  std::string buffer_;
  int keep_dir_ = -1;          // where the old file is kept, or -1 for nowhere
  std::string keep_dir_path_;  // and its path, or "" for nowhere
  std::string keep_name_;      // its name there
  std::string keep_fault_;
};

}  // namespace zep
