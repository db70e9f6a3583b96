#include "platform/stretch_reader.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/files.h"
#include "platform/text_scan.h"

namespace zep {

namespace {

// `a` + `b`, or the largest offset when that would not fit.
std::uint64_t AddOffsets(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

StretchReader::~StretchReader() { Close(); }

int StretchReader::DefaultThreads() {
  // One processor for the reader, the rest for workers; but two workers on
  // two processors, since the reader's share of the work is the smaller.
  // Beyond four the workers gain little and contend for memory.
  // The processors this process may run on (fewer than the machine's under
  // taskset or a container's CPU set).
  unsigned n = std::thread::hardware_concurrency();
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
  if (n <= 1) return 0;
  if (n == 2) return 2;
  return n - 1 < 4 ? static_cast<int>(n - 1) : 4;
}

bool StretchReader::Open(Env& env, const char* path, int size, std::uint64_t from,
                         std::uint64_t end, const WorkMaker& make, int threads) {
  Close();
  failed_ = false;
  ended_ = false;
  reason_.clear();
  zero_lines_ = 0;
  text_end_ = 0;
  if (size < 2 || size > kMaxSize) {
    reason_ = "piece size out of range";
    return false;
  }
  std::uint64_t size_now = 0;
  const int fd = OpenOrdinaryFile(env, path, &reason_, &size_now);
  if (fd < 0) return false;
  fd_ = fd;
  limit_ = static_cast<std::size_t>(size) - 1;
  from_ = from;
  end_ = end;
  next_stretch_ = 0;
  next_give_ = 0;
  stop_ = false;

  // No more workers than the file has stretches beyond the first (as it
  // stands now; a file that grows meanwhile is read on all the same).
  if (threads < 0) threads = 0;
  const std::uint64_t stretches = size_now > from ? (size_now - from) / kStretch : 0;
  if (static_cast<std::uint64_t>(threads) > stretches) threads = static_cast<int>(stretches);
  for (int i = 0; i <= threads; ++i) {
    auto cutter = std::make_unique<Cutter>();
    cutter->work = make();
    cutters_.push_back(std::move(cutter));
  }
  slots_.resize(static_cast<std::size_t>(threads) + 2);
  for (Slot& slot : slots_) slot.state = State::kFree;
  for (int i = 1; i <= threads; ++i) {
    try {
      workers_.emplace_back(&StretchReader::Work, this,
                            cutters_[static_cast<std::size_t>(i)].get());
    } catch (const std::system_error&) {
      break;  // fewer workers, or none: the reader cuts the stretches itself
    }
  }
  return true;
}

void StretchReader::Close() {
  StopWorkers();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  slots_.clear();
  cutters_.clear();
  own_ = Output{};
  in_own_ = false;
  held_ = nullptr;
}

void StretchReader::StopWorkers() {
  if (workers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void StretchReader::Cut(Cutter& cutter, std::uint64_t start, bool exact, std::uint64_t nominal_end,
                        Output& out) const {
  out.count = 0;
  out.nominal_end = nominal_end;
  out.more = false;
  out.last = false;
  out.error = 0;
  out.zero_lines = 0;
  out.stop = start;
  if (start >= end_) {
    out.last = true;
    return;
  }
  if (out.units == nullptr) out.units.reset(new Unit[kUnits]);
  // A scan near the window's last byte, and a piece's terminator and slack
  // after it, stay inside the window's slack.
  static_assert(kWindowSlack > kScanOverrun && kWindowSlack >= kLineSlack);
  if (cutter.window == nullptr) cutter.window.reset(new char[kWindow + kWindowSlack]);
  char* const buf = cutter.window.get();
  std::size_t pos = 0;
  std::size_t len = 0;
  bool eof = false;
  std::uint64_t offset = exact ? start : start - 1;  // the file offset of buf[0]
  // More bytes into the window, what is not consumed kept at its front.
  // False at the end of the file or on an error (out.error).
  const auto fill = [&]() -> bool {
    if (eof || out.error != 0) return false;
    if (pos > 0) {
      std::memmove(buf, buf + pos, len - pos);
      len -= pos;
      offset += pos;
      pos = 0;
    }
    for (;;) {
      const ssize_t n = pread(fd_, buf + len, kWindow - len, static_cast<off_t>(offset + len));
      if (n > 0) {
        len += static_cast<std::size_t>(n);
        return true;
      }
      if (n == 0) {
        eof = true;
        return false;
      }
      if (errno != EINTR) {
        out.error = errno;
        return false;
      }
    }
  };

  if (!exact) {
    // The stretch begins after the first LF at or after start - 1.
    for (;;) {
      if (pos < len) {
        const void* lf = std::memchr(buf + pos, '\n', len - pos);
        if (lf != nullptr) {
          pos = static_cast<std::size_t>(static_cast<const char*>(lf) - buf) + 1;
          break;
        }
        pos = len;
      }
      if (!fill()) {
        out.last = true;  // no line starts after it: the stretch before it ends the text
        out.stop = offset + pos;
        return;
      }
    }
  }

  Units units;
  units.data_ = out.units.get();
  units.capacity_ = kUnits;
  cutter.work->Begin();
  bool after_line_end = !exact;
  for (;;) {
    const std::uint64_t piece_start = offset + pos;
    if (piece_start >= end_) {
      out.last = true;
      break;
    }
    if (after_line_end && piece_start >= nominal_end) break;  // the next stretch's first line
    PieceCut cut;
    const PieceCutResult result = CutFirstPiece(buf + pos, len - pos, eof, limit_, &cut);
    if (result == PieceCutResult::kMore) {
      if (!fill() && out.error != 0) {
        out.last = true;  // a piece that needs the bytes not read is not given
        break;
      }
      continue;
    }
    if (result == PieceCutResult::kEnd) {
      out.last = true;  // the end of the file, or a Ctrl-Z
      break;
    }
    const std::size_t n = cut.code & kPieceLengthBits;
    char* text = buf + pos;
    const char under = text[n];
    text[n] = '\0';
    const bool taken = cutter.work->Piece(text, n, piece_start, units);
    text[n] = under;
    if (!taken) {
      out.more = true;
      out.resume = piece_start;
      break;
    }
    if ((cut.code & kPieceZero) != 0) ++out.zero_lines;
    pos += cut.taken;
    after_line_end = cut.line_end;
    if (cut.ctrlz) {
      out.last = true;
      break;
    }
  }
  out.count = units.size_;
  out.stop = offset + pos;
}

void StretchReader::Work(Cutter* cutter) {
  const std::size_t slots = slots_.size();
  for (;;) {
    Slot* slot;
    std::int64_t k;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return stop_ ||
               slots_[static_cast<std::size_t>(next_stretch_) % slots].state == State::kFree;
      });
      if (stop_) return;
      k = next_stretch_++;
      slot = &slots_[static_cast<std::size_t>(k) % slots];
      slot->state = State::kBusy;
      slot->stretch = k;
    }
    // The slot is this thread's until it is marked done.
    const std::uint64_t start = AddOffsets(from_, static_cast<std::uint64_t>(k) * kStretch);
    Cut(*cutter, start, k == 0, AddOffsets(start, kStretch), slot->out);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot->state = State::kDone;
    }
    changed_.notify_all();
  }
}

bool StretchReader::Next(const Unit** units, std::size_t* count) {
  if (ended_ || failed_ || fd_ < 0) return false;
  // What follows the output given last.
  const Output* given = in_own_ ? &own_ : (held_ != nullptr ? &held_->out : nullptr);
  bool resume = false;
  std::uint64_t resume_at = 0;
  std::uint64_t nominal_end = 0;
  if (given != nullptr) {
    if (given->error != 0) {
      failed_ = true;
      reason_ = std::string("read error: ") + std::strerror(given->error);
    }
    if (given->more && given->error == 0) {
      resume = true;
      resume_at = given->resume;
      nominal_end = given->nominal_end;
    } else if (given->last) {
      ended_ = true;
      text_end_ = given->stop;
    }
    if (held_ != nullptr) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        held_->state = State::kFree;
      }
      changed_.notify_all();
      held_ = nullptr;
    }
    in_own_ = false;
    if (ended_ || failed_) {
      StopWorkers();
      return false;
    }
  }
  const Output* out;
  if (resume) {
    // The rest of a stretch whose output was full, cut here.
    Cut(*cutters_[0], resume_at, true, nominal_end, own_);
    in_own_ = true;
    out = &own_;
  } else {
    const std::int64_t k = next_give_++;
    if (workers_.empty()) {
      const std::uint64_t start = AddOffsets(from_, static_cast<std::uint64_t>(k) * kStretch);
      Cut(*cutters_[0], start, k == 0, AddOffsets(start, kStretch), own_);
      in_own_ = true;
      out = &own_;
    } else {
      Slot& slot = slots_[static_cast<std::size_t>(k) % slots_.size()];
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return slot.state == State::kDone && slot.stretch == k; });
      held_ = &slot;
      out = &slot.out;
    }
  }
  zero_lines_ += out->zero_lines;
  *units = out->units.get();
  *count = out->count;
  return true;
}

}  // namespace zep
