// Files as DOS sees them: existence tests, text-mode and binary reading, and
// writing that replaces a file only once the new one is whole.
//
// Paths are DOS or POSIX paths, mapped through Env::MapPath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"

namespace zep {

// Paths are held wide enough for any path the platform can give (the
// Linux PATH_MAX), so a long host directory works; a longer text is cut.
constexpr std::size_t kPathWidth = 4096;
using PathText = char[kPathWidth];

// True for the errors of a path that mean nothing is there: ENOENT, and
// ENOTDIR (a file where a directory of the path should be). Any other error
// (EIO, EACCES on a directory on the way, ELOOP) leaves unknown what is
// there: it is an error of that file, never a reason to start afresh.
bool IsAbsence(int err);

// What a look at a path found.
enum class Exists {
  kNo,       // nothing there (IsAbsence, or a drive that is not mapped)
  kYes,      // a file or a directory
  kUnknown,  // the look failed otherwise
};

// Whether something is under `path`, from stat; the file is not opened.
// With kUnknown, `reason` (when given) says why, as "cannot open: ...".
Exists FileExists(Env& env, const char* path, std::string* reason = nullptr);

// Whether a run could write the file `path`: its directory (that of the
// Linux path it maps to, in `linux_path`) exists, is a directory and may be
// written, and the name itself is no directory. Nothing is written or
// created. False with `reason` saying why otherwise.
bool CanWriteFile(Env& env, const char* path, std::string* linux_path, std::string* reason);

// Whether a reader or a writer follows a symbolic link at the name it opens.
enum class AtLink {
  // Followed. A writer follows it only to an ordinary file that exists: a
  // report linked into a bulletin directory stays a link, and the file it
  // ends at is replaced.
  kFollow,
  // Never followed: a link at the name is refused, "a symbolic link, which
  // is not followed here" (directories on the way are still followed).
  kRefuse,
};

// Opens an ordinary file for reading: its descriptor (and, when `size` is
// given, its size), or -1 when it does not exist, is no ordinary file or
// cannot be opened, with `reason` saying why and `absent` (when given)
// whether that is because nothing is there (IsAbsence, or a drive that is
// not mapped). Never waits: a named pipe, a device or a socket is "not an
// ordinary file", and is not opened at all (the open cannot block should
// the path change in between).
int OpenOrdinaryFile(Env& env, const char* path, std::string* reason, std::uint64_t* size,
                     bool* absent = nullptr);

// Reads a file, in DOS text mode through GetLine or raw through Read.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens an ordinary file for reading, from its start to wherever it ends
  // as it is read. False when it does not exist, is no ordinary file or
  // cannot be opened; Reason() then says why, and Absent() whether nothing
  // is there (the one case a caller may take as "no such file"). With
  // AtLink::kRefuse a symbolic link at the name is not opened: Refused()
  // is then true.
  bool Open(Env& env, const char* path, AtLink links = AtLink::kFollow);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }

  // The DOS line cutter, which every text reader of the program uses. The
  // pieces of DOS text mode, as fgets cuts them with a buffer of `size`
  // bytes: at most size - 1 characters, up to and including the first line
  // end. CR LF reads as LF; a lone CR stays. A Ctrl-Z byte is passed over
  // as if it were not there: the end-of-file mark that DOS programs write
  // (Ctrl-Z bytes and nothing after them) so ends the text, and a Ctrl-Z
  // that text follows hides none of it. `*text` points at the piece and
  // `*len` is its length (a zero byte inside it counts); text[len] is a zero
  // byte. The text lies in the reader's own buffer (CR LF is rewritten there
  // as LF), is valid until the next call on the reader, and may be read up
  // to text + len + kLineSlack. False at the end of the text with nothing
  // read, and after a read error (Failed() is then true).
  //
  // Every piece begins at a line start (the file's start or the byte after
  // an LF) or where the piece before it ended: the pieces of a line depend
  // on nothing before the line.
  bool NextLine(int size, const char** text, std::size_t* len);

  // The bytes each piece of NextLine may be read up to: its terminating
  // zero and the kLineSlack - 1 bytes after it (of no meaning).
  static constexpr std::size_t kLineSlack = 16;

  // The same piece copied into `buf` of `size` bytes, exactly as fgets fills
  // it: the characters and the terminating zero, no byte after it touched.
  bool GetLine(char* buf, int size);

  // Binary: reads up to `n` bytes, fewer only at the end of the file or on
  // an error. Returns the number read.
  std::size_t Read(void* dst, std::size_t n);

  // Reading goes on at file offset `from`, a line start, and the text ends
  // at offset `end` as if the file ended there (`end` at most Size()): the
  // pieces NextLine gives then are those a reading from the file's start
  // gives there. Should the file end before `end`, it has shrunk since it
  // was opened, which counts as a read error.
  void ReadRegion(std::uint64_t from, std::uint64_t end);

  // The last line start at or before file offset `at` (the byte after the
  // last LF before it, or 0), found by reading backwards from `at`. False on
  // a read error (Failed() is then true). Nothing more is read until the
  // next ReadRegion.
  bool LineStartBefore(std::uint64_t at, std::uint64_t* start);

  // How many of the pieces given so far held a zero byte before their end
  // (a text reader sees such a line only up to its first zero).
  int ZeroLines() const { return zero_lines_; }

  // The file offset of the next byte NextLine or Read would take.
  std::uint64_t Tell() const { return offset_ + pos_; }

  bool Failed() const { return failed_; }
  const std::string& Reason() const { return reason_; }
  // The last Open found nothing under its path.
  bool Absent() const { return absent_; }
  // The last Open found a symbolic link at a name it was not to follow.
  bool Refused() const { return refused_; }

 private:
  bool Fill();                     // more bytes into the buffer; false at the end or an error
  bool Reserve(std::size_t room);  // a buffer of `room` bytes and the slack
  // Reads up to `n` bytes at file offset `at` into `dst`: the number read,
  // fewer only at the end of the file; -1 after a read error.
  long ReadAt(char* dst, std::size_t n, std::uint64_t at);
  void Fail(const char* reason);
  // Passes over the Ctrl-Z bytes that begin at buf_[at], after the part of
  // the piece read so far (the bytes from pos_ to at).
  void PassOverCtrlZ(std::size_t at);
  // NextLine beyond its common case, for pieces of at most `limit`
  // characters (size - 1).
  bool NextPiece(std::size_t limit, const char** text, std::size_t* len);
  // Gives the `n` bytes at `piece` as NextLine's piece, which takes up
  // `consumed` bytes of the file, and terminates it.
  void DeliverPiece(char* piece, std::size_t n, std::size_t consumed, const char** text,
                    std::size_t* len);
  // Puts back the byte that the last NextLine's terminator covers.
  void RestoreTerminated() {
    if (terminated_ != nullptr) *terminated_ = under_terminator_;
    terminated_ = nullptr;
  }

  int fd_ = -1;
  int read_fault_ = 0;  // Env::FileFault for the reads of the file
  bool absent_ = false;
  bool refused_ = false;
  bool eof_ = false;  // no more bytes from the file
  bool failed_ = false;
  int zero_lines_ = 0;
  std::string reason_;
  std::uint64_t size_ = 0;
  std::uint64_t end_ = 0;  // where the text ends: UINT64_MAX for the end of the file
  char* buf_ = nullptr;
  std::size_t room_ = 0;  // bytes of buf_, the slack not counted
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t offset_ = 0;    // file offset of buf_[0]
  char* terminated_ = nullptr;  // where NextLine put its terminator, if anywhere
  char under_terminator_ = 0;   // the byte it covers
};

// The console message for a file of `path` that had `zero_lines` lines
// holding zero bytes, beginning with "\r\n" and `level` ("WARNING",
// "ERROR"); empty when there were none.
std::string ZeroLinesMessage(int zero_lines, const char* path, const char* level);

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
  void AppendBytes(const char* data, std::size_t n);
  bool FlushBuffer();
  void Fail(const char* what, int err);
  void Refuse(std::string reason);
  void CloseDirs();

  int fd_ = -1;
  int dir_ = -1;  // the directory the file is written in
  Mode mode_ = Mode::kText;
  bool failed_ = false;
  bool refused_ = false;
  std::string reason_;
  std::string target_;
  std::string name_;  // the file's name in dir_
  std::string temp_;  // the new file's name in dir_
  std::string buffer_;
  int keep_dir_ = -1;      // where the old file is kept, or -1 for nowhere
  std::string keep_name_;  // its name there
  std::string keep_fault_;
};

}  // namespace zep
