/*
 * Checks that a lock held by another process is free at once after SIGKILL, which gives the holder
 * no chance to release it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/run_lock.h"
#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;

TEST(RunLock, LockOfAKilledProcessNeverBlocks) {
  TempDir dir;
  TestEnv env(dir.path());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    RunLock held;
    if (!held.TryAcquire(env, "ZEP.LCK")) _exit(1);
    // Sent once the lock is held, so the parent's probe cannot come too early.
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  RunLock mine;
  EXPECT_FALSE(mine.TryAcquire(env, "ZEP.LCK"));
  kill(child, SIGKILL);
  // Once reaped, the child holds nothing, so Acquire must not wait.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.Acquire(env, "ZEP.LCK", "wait", std::chrono::minutes(10)),
            RunLock::Result::kLocked);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace zep
