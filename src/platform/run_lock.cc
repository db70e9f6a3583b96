#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/files.h"

namespace zep {

RunLock::~RunLock() { Release(); }

bool RunLock::OpenFile(Env& env, const char* path) {
  Release();
  // The lock file is opened only as an ordinary file of its own name: a
  // link or a device planted there is never opened.
  bool refused = false;
  fd_ = OpenOwnFile(env, path, &reason_, &refused);
  return fd_ >= 0;
}

bool RunLock::TryAcquire(Env& env, const char* path) {
  if (!OpenFile(env, path)) return false;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  reason_ = std::strerror(errno);
  Release();
  return false;
}

RunLock::Result RunLock::Acquire(Env& env, const char* path, const char* waiting_message,
                                 std::chrono::milliseconds max_wait) {
  if (!OpenFile(env, path)) return Result::kNoLock;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::kLocked;
  if (errno != EWOULDBLOCK) {
    reason_ = std::strerror(errno);
    Release();
    return Result::kNoLock;
  }
  env.Say("%s", waiting_message);
  env.Flush();
  // flock cannot wait for a time: it is asked again every little while.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + max_wait;
  constexpr std::chrono::milliseconds kPoll{50};
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::kWaited;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      reason_ = std::strerror(errno);
      Release();
      return Result::kNoLock;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, deadline - now));
  }
  reason_ = "held by another process";
  Release();
  return Result::kTimedOut;
}

void RunLock::Release() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
  fd_ = -1;
}

}  // namespace zep
