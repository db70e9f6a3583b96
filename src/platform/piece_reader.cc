#include "platform/piece_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/text_scan.h"

namespace zep {

static_assert(PieceReader::kMaxSize - 1 <= kPieceLengthBits);

PieceReader::~PieceReader() { Close(); }

bool PieceReader::Open(Env& env, const char* path, int size, Mode mode) {
  Close();
  failed_ = false;
  ended_ = false;
  reason_.clear();
  zero_lines_ = 0;
  seen_to_ = 0;
  tell_ = 0;
  if (size < 2 || size > kMaxSize) {
    reason_ = "piece size out of range";
    return false;
  }
  std::string real;
  if (!env.MapPath(path, &real)) {
    reason_ = "drive not mapped";
    return false;
  }
  const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason_ = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason_ = "not an ordinary file";
    close(fd);
    return false;
  }
  constexpr std::size_t kSlotBytes = kBlock + kSlack + kMaxPieces * sizeof(std::uint16_t);
  memory_ = static_cast<char*>(std::calloc(kSlots, kSlotBytes));
  if (memory_ == nullptr) {
    reason_ = "out of memory";
    close(fd);
    return false;
  }
  for (int i = 0; i < kSlots; ++i) {
    slots_[i].data = memory_ + i * kSlotBytes;
    slots_[i].pieces = reinterpret_cast<std::uint16_t*>(slots_[i].data + kBlock + kSlack);
  }
  fd_ = fd;
  limit_ = static_cast<std::size_t>(size) - 1;
  ahead_ = mode == Mode::kAhead;
  Start(0);
  return true;
}

void PieceReader::Close() {
  Stop();
  terminated_ = nullptr;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::free(memory_);
  memory_ = nullptr;
  for (Slot& slot : slots_) slot = Slot{};
}

std::uint64_t PieceReader::FillSlot(Slot& slot, std::uint64_t offset) const {
  slot.offset = offset;
  slot.count = 0;
  slot.last = false;
  slot.error = 0;
  std::size_t got = 0;
  bool end = false;
  while (got < kBlock) {
    const ssize_t n = pread(fd_, slot.data + got, kBlock - got, static_cast<off_t>(offset + got));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      end = true;
      break;
    } else if (errno != EINTR) {
      slot.error = errno;
      break;
    }
  }
  // After a read error, a piece that needs the bytes not read is not given
  // (as NextLine gives none).
  std::size_t at = 0;
  while (slot.count < kMaxPieces) {
    PieceCut piece;
    const PieceCutResult cut = CutFirstPiece(slot.data + at, got - at, end, limit_, &piece);
    if (cut == PieceCutResult::kMore) break;
    if (cut == PieceCutResult::kEnd) {
      slot.last = true;
      break;
    }
    slot.pieces[slot.count++] = piece.code;
    at += piece.taken;
    if (piece.ctrlz) {
      slot.last = true;
      break;
    }
  }
  if (slot.error != 0) slot.last = true;
  return offset + at;
}

void PieceReader::Start(std::uint64_t offset) {
  for (Slot& slot : slots_) slot.state = State::kFree;
  next_take_ = 0;
  inline_offset_ = offset;
  current_ = nullptr;
  index_ = at_ = 0;
  ended_ = false;
  tell_ = offset;
  if (!ahead_) return;
  stop_ = false;
  try {
    worker_ = std::thread(&PieceReader::Work, this, offset);
  } catch (const std::system_error&) {
    ahead_ = false;  // read inline
  }
}

void PieceReader::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void PieceReader::Work(std::uint64_t offset) {
  // The slots are filled in turn, as the reader takes and gives them in turn.
  for (int i = 0;; i = (i + 1) % kSlots) {
    Slot& slot = slots_[i];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || slot.state == State::kFree; });
      if (stop_) return;
    }
    // The slot is this thread's until it is marked filled.
    offset = FillSlot(slot, offset);
    const bool last = slot.last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.state = State::kFilled;
    }
    changed_.notify_all();
    if (last) return;
  }
}

PieceReader::Slot* PieceReader::Take() {
  Slot& slot = slots_[next_take_];
  next_take_ = (next_take_ + 1) % kSlots;
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return slot.state == State::kFilled; });
    slot.state = State::kHeld;
    return &slot;
  }
  inline_offset_ = FillSlot(slot, inline_offset_);
  slot.state = State::kHeld;
  return &slot;
}

void PieceReader::Give(Slot* slot) {
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot->state = State::kFree;
    }
    changed_.notify_all();
  } else {
    slot->state = State::kFree;
  }
}

bool PieceReader::Next(const char** text, std::size_t* len) {
  RestoreTerminated();
  if (fd_ < 0 || failed_ || ended_) return false;
  while (current_ == nullptr || index_ == current_->count) {
    if (current_ != nullptr) {
      if (current_->last) {
        ended_ = true;
        if (current_->error != 0) {
          failed_ = true;
          reason_ = std::string("read error: ") + std::strerror(current_->error);
        }
        return false;
      }
      Give(current_);
    }
    current_ = Take();
    index_ = 0;
    at_ = 0;
  }
  const std::uint16_t code = current_->pieces[index_++];
  const std::size_t n = code & kPieceLengthBits;
  char* piece = current_->data + at_;
  __builtin_prefetch(piece + 512, 1);
  const std::uint64_t start = current_->offset + at_;
  at_ += n + ((code & kPieceCrLf) != 0 ? 1 : 0);
  tell_ = current_->offset + at_;
  // A piece read again after a Seek back is not counted twice.
  if (start >= seen_to_) {
    if ((code & kPieceZero) != 0) ++zero_lines_;
    seen_to_ = tell_;
  }
  // Within the block's slack even after its last byte.
  terminated_ = piece + n;
  under_terminator_ = *terminated_;
  *terminated_ = '\0';
  *text = piece;
  *len = n;
  return true;
}

bool PieceReader::Seek(std::uint64_t offset) {
  RestoreTerminated();
  if (fd_ < 0 || failed_) return false;
  Stop();
  Start(offset);
  return true;
}

bool SayZeroLines(Env& env, const PieceReader& in, const char* path, const char* level) {
  return SayZeroLines(env, in.ZeroLines(), path, level);
}

}  // namespace zep
