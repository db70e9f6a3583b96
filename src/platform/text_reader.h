// The text reader: a file read in DOS text mode through the line cutter, or
// raw, from its start or over a region of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/env.h"
#include "platform/files.h"

namespace zep {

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

}  // namespace zep
