// Reading a long text file on several threads at once: the file is taken in
// stretches of about 64 KB, each read, cut into pieces and worked on by one
// of a few worker threads, and what the work found in each stretch comes
// back to the reader in file order.
//
// The pieces are exactly those FileReader::NextLine(size) gives (DOS text
// mode, at most size - 1 characters, a Ctrl-Z ending the text). A stretch
// begins at the first line start at or after its nominal start (every byte
// after an LF starts a piece, whatever came before) and ends at the first
// line start at or after the next stretch's nominal start, so the stretches
// together give every piece once, in order. What the caller does with a
// piece runs on a worker thread, must depend on the piece alone (and on
// what it read before it in the same stretch), and leaves its findings as
// 64-bit units in the stretch's output.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"

namespace zep {

class StretchReader {
 public:
  using Unit = std::uint64_t;
  // Each piece handed to the work may be read up to its terminating zero and
  // the kLineSlack - 1 bytes after it.
  static constexpr std::size_t kLineSlack = 16;
  static constexpr int kMaxSize = 4096;

  // A stretch's output.
  class Units {
   public:
    bool Room(std::size_t n) const { return size_ + n <= capacity_; }
    void Push(Unit u) { data_[size_++] = u; }

   private:
    friend class StretchReader;
    Unit* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  // The caller's work on the pieces of a stretch. Each thread has its own.
  class Work {
   public:
    virtual ~Work() = default;
    // A stretch starts: nothing is known of the pieces before it.
    virtual void Begin() = 0;
    // One piece, zero-terminated, that starts at file offset `offset`. False,
    // with nothing put, when `out` has no room for what the piece would put:
    // the rest of the stretch then goes on in a new output, from this piece.
    virtual bool Piece(const char* text, std::size_t len, std::uint64_t offset, Units& out) = 0;
  };
  using WorkMaker = std::function<std::unique_ptr<Work>()>;

  StretchReader() = default;
  ~StretchReader();
  StretchReader(const StretchReader&) = delete;
  StretchReader& operator=(const StretchReader&) = delete;

  // Opens an ordinary file for pieces of `size` bytes (2 to kMaxSize), to be
  // read from `from` (a piece start) up to the last piece that starts before
  // `end`, and starts up to `threads` worker threads (no more than the file
  // has stretches after the first), each with a Work from `make`. With 0
  // threads (or none that can start) the reader does the work itself,
  // stretch by stretch. False when the file cannot be opened or the
  // size is out of range; Reason() says why.
  bool Open(Env& env, const char* path, int size, std::uint64_t from, std::uint64_t end,
            const WorkMaker& make, int threads);
  void Close();

  // The output of the next stretch (or part of a stretch), in file order;
  // valid until the next call. False once the text has ended (the end, the
  // end of the file or a Ctrl-Z) or on a read error (Failed() is then true).
  bool Next(const Unit** units, std::size_t* count);

  // Once Next has given false for the end of the text: the file offset
  // where it ended (after the last piece, at a Ctrl-Z or the end of the file,
  // or at the first piece at or after `end`).
  std::uint64_t End() const { return text_end_; }
  // How many pieces that held a zero byte the stretches given so far had.
  int ZeroLines() const { return zero_lines_; }
  bool Failed() const { return failed_; }
  const std::string& Reason() const { return reason_; }

  // The worker threads to use: none on one processor (of those the process
  // may run on), two on two, else one fewer than the processors, at most 4.
  static int DefaultThreads();

 private:
  static constexpr std::size_t kStretch = 1 << 16;
  static constexpr std::size_t kUnits = 1 << 14;
  static constexpr std::size_t kWindow = 1 << 16;  // a thread's read window
  static constexpr std::size_t kWindowSlack = 64;

  enum class State { kFree, kBusy, kDone };
  struct Output {
    std::unique_ptr<Unit[]> units;  // kUnits of them, once the stretch is cut
    std::size_t count = 0;
    std::uint64_t nominal_end = 0;  // where the stretch's last piece may start after a line end
    std::uint64_t resume = 0;       // the piece the output had no room for, or
    bool more = false;       // (when true) the rest of the stretch is to be cut from `resume`
    bool last = false;       // the text ends in this stretch
    std::uint64_t stop = 0;  // the offset after the last piece cut
    int error = 0;           // the errno of a failed read (last is then true)
    int zero_lines = 0;
  };
  struct Slot {
    Output out;
    State state = State::kFree;
    std::int64_t stretch = -1;
  };
  // A thread's means: its work and its read window.
  struct Cutter {
    std::unique_ptr<Work> work;
    std::unique_ptr<char[]> window;  // kWindow + kWindowSlack bytes, once used
  };

  // Cuts the stretch [`start`, `nominal_end`) into `out` (see the header's
  // rules); `exact` says that `start` is a piece start, otherwise the
  // stretch begins after the first LF at or after start - 1.
  void Cut(Cutter& cutter, std::uint64_t start, bool exact, std::uint64_t nominal_end,
           Output& out) const;
  void Work(Cutter* cutter);  // a worker thread
  void StopWorkers();

  int fd_ = -1;
  std::size_t limit_ = 0;
  std::uint64_t from_ = 0;
  std::uint64_t end_ = 0;

  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Cutter>> cutters_;  // [0] is the reader's own
  std::vector<std::thread> workers_;

  // Shared with the workers, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::int64_t next_stretch_ = 0;  // the next stretch a worker takes

  // The reader's own.
  std::int64_t next_give_ = 0;  // the stretch Next gives next
  Output own_;                  // a stretch's rest, cut by the reader itself
  bool in_own_ = false;         // Next gave own_ last
  Slot* held_ = nullptr;        // the slot Next gave last
  bool ended_ = false;
  bool failed_ = false;
  std::string reason_;
  int zero_lines_ = 0;
  std::uint64_t text_end_ = 0;
};

}  // namespace zep
