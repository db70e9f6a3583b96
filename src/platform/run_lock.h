// One run at a time on a host directory: an advisory lock (flock) on a lock
// file. The kernel drops the lock when its holder ends, however it ends, so a
// lock left by a killed run never blocks.
#pragma once

#include <chrono>
#include <string>

#include "platform/env.h"

namespace zep {

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  enum class Result { kLocked, kWaited, kTimedOut, kNoLock };

  // Takes the lock on `path` (created when missing). When another process
  // holds it, says so on the console with `waiting_message` and waits until
  // it is free (kWaited), but no longer than `max_wait` (kTimedOut: the
  // lock is not held). kNoLock when the lock file cannot be made or locked,
  // or its name holds something other than an ordinary file (a symbolic
  // link is never followed there); Reason() says why.
  Result Acquire(Env& env, const char* path, const char* waiting_message,
                 std::chrono::milliseconds max_wait);

  // Takes the lock only if it is free at once.
  bool TryAcquire(Env& env, const char* path);

  void Release();
  const std::string& Reason() const { return reason_; }

 private:
  bool OpenFile(Env& env, const char* path);
  int fd_ = -1;
  std::string reason_;
};

}  // namespace zep
