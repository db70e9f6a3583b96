// Reading a long text file in DOS text mode, piece by piece, with the reading
// and the cutting into pieces done ahead of the reader on a second thread.
//
// The pieces are exactly those FileReader::NextLine(size) gives, one after
// the other, at the same file offsets: at most size - 1 characters, up to
// and including the first line end (CR LF read as LF), a lone CR kept, a zero
// byte kept inside the piece, a Ctrl-Z ending the file. The second thread
// reads blocks of the file with pread into a small ring and cuts each block
// into pieces while the reader works on the block before; a block ends at a
// piece's end, and the next one is read from there. Where no second thread
// can start, each block is read and cut when the reader needs it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/env.h"
#include "platform/files.h"

namespace zep {

class PieceReader {
 public:
  // The bytes each piece may be read up to: its terminating zero and the
  // kLineSlack - 1 bytes after it (of no meaning), as with NextLine.
  static constexpr std::size_t kLineSlack = FileReader::kLineSlack;
  // The largest piece size (the `size` of Open).
  static constexpr int kMaxSize = 4096;

  enum class Mode { kAhead, kInline };

  PieceReader() = default;
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Opens an ordinary file for pieces of `size` bytes (2 to kMaxSize) and,
  // in kAhead mode, starts reading it ahead. False when it does not exist, is
  // no ordinary file or cannot be opened, or for a size out of range;
  // Reason() then says why. kInline, or a second thread that cannot start,
  // reads without one.
  bool Open(Env& env, const char* path, int size, Mode mode = Mode::kAhead);
  void Close();

  // The next piece: `*text` points at it, `*len` is its length (a zero byte
  // inside it counts), text[len] is a zero byte, and the text may be read up
  // to text + len + kLineSlack; valid until the next call. False at the end
  // of the file (or at a Ctrl-Z), and after a read error (Failed() is then
  // true).
  bool Next(const char** text, std::size_t* len);

  // The file offset of the next piece.
  std::uint64_t Tell() const { return tell_; }
  // Goes on reading from `offset` (one that Tell gave): a Ctrl-Z met before
  // counts again only when it is reached again. False on an error.
  bool Seek(std::uint64_t offset);

  // How many of the pieces given held a zero byte; a piece given again after
  // a Seek back is not counted again.
  int ZeroLines() const { return zero_lines_; }
  bool Failed() const { return failed_; }
  const std::string& Reason() const { return reason_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  static constexpr std::size_t kSlack = 64;
  // A block of very short lines ends after this many pieces.
  static constexpr std::size_t kMaxPieces = 1 << 15;
  static constexpr int kSlots = 4;

  enum class State { kFree, kFilled, kHeld };
  struct Slot {
    char* data = nullptr;                 // kBlock + kSlack bytes
    std::uint16_t* pieces = nullptr;      // kMaxPieces of them, see piece_reader.cc
    std::uint64_t offset = 0;             // the file offset of data[0]
    std::size_t count = 0;                // pieces cut from the block
    bool last = false;                    // no block follows: the end, a Ctrl-Z or an error
    int error = 0;                        // the errno of a failed read, when last
    State state = State::kFree;
  };

  // Reads the block at `offset` into `slot` and cuts it; the offset of the
  // block after it.
  std::uint64_t FillSlot(Slot& slot, std::uint64_t offset) const;
  void Start(std::uint64_t offset);  // starts reading at `offset`
  void Stop();                       // ends the second thread; every slot is free
  void Work(std::uint64_t offset);   // the second thread
  Slot* Take();                      // the next block, once it is cut
  void Give(Slot* slot);             // a block taken is done with
  void RestoreTerminated() {
    if (terminated_ != nullptr) *terminated_ = under_terminator_;
    terminated_ = nullptr;
  }

  int fd_ = -1;
  std::size_t limit_ = 0;  // size - 1
  bool ahead_ = false;     // read ahead when it can
  char* memory_ = nullptr;
  Slot slots_[kSlots];

  // Shared with the second thread, under mutex_.
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;

  // The reader's own.
  int next_take_ = 0;
  std::uint64_t inline_offset_ = 0;  // where the next block starts, reading inline
  Slot* current_ = nullptr;
  std::size_t index_ = 0;  // of the next piece in current_
  std::size_t at_ = 0;     // where it starts in current_->data
  bool ended_ = false;
  bool failed_ = false;
  std::string reason_;
  std::uint64_t tell_ = 0;
  std::uint64_t seen_to_ = 0;
  int zero_lines_ = 0;
  char* terminated_ = nullptr;
  char under_terminator_ = 0;
};

// Says on the console, when `in` has read pieces that hold zero bytes, how
// many, as SayZeroLines does for a FileReader. True when it said so.
bool SayZeroLines(Env& env, const PieceReader& in, const char* path, const char* level);

}  // namespace zep
