#include "platform/run_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/file_writer.h"
#include "platform/os_files.h"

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
  const int err = os::TryLockFile(fd_);
  if (err == 0) return true;
  reason_ = std::strerror(err);
  Release();
  return false;
}

RunLock::Result RunLock::Acquire(Env& env, const char* path, const char* waiting_message,
                                 std::chrono::milliseconds max_wait) {
  if (!OpenFile(env, path)) return Result::kNoLock;
  if (const int err = os::TryLockFile(fd_); err != EWOULDBLOCK) {
    if (err == 0) return Result::kLocked;
    reason_ = std::strerror(err);
    Release();
    return Result::kNoLock;
  }
  env.Say("%s", waiting_message);
  env.Flush();
  // The lock cannot be waited for with a time limit: it is asked for again
  // every little while.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + max_wait;
  constexpr std::chrono::milliseconds kPoll{50};
  for (;;) {
    const int err = os::TryLockFile(fd_);
    if (err == 0) return Result::kWaited;
    if (err != EWOULDBLOCK && err != EINTR) {
      reason_ = std::strerror(err);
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
  if (fd_ >= 0) os::CloseFile(fd_);  // closing drops the lock
  fd_ = -1;
}

}  // namespace zep
