/*
 * Exercises the lock between several RunLock objects in one process, without threads: a held lock
 * refuses the others, a wait ends at its limit or when the holder releases, and Acquire's result
 * tells which of these happened.
 */
#include "platform/run_lock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_env.h"

namespace zep {
namespace {

using testing::TempDir;
using testing::TestEnv;

TEST(RunLock, SecondHolderWaitsUntilTheFirstLetsGo) {
  TempDir dir;
  TestEnv env(dir.path());
  RunLock first;
  ASSERT_EQ(first.Acquire(env, "ZEP.LCK", "wait", std::chrono::minutes(10)),
            RunLock::Result::kLocked);
  RunLock probe;
  EXPECT_FALSE(probe.TryAcquire(env, "ZEP.LCK"));
  first.Release();
  EXPECT_TRUE(probe.TryAcquire(env, "ZEP.LCK"));
  // The wait text stays unwritten: Acquire found the lock free, and TryAcquire is given no text.
  EXPECT_EQ(env.console, "");
}

TEST(RunLock, WaitsNoLongerThanItIsGiven) {
  TempDir dir;
  TestEnv env(dir.path());
  RunLock first;
  ASSERT_TRUE(first.TryAcquire(env, "ZEP.LCK"));
  RunLock second;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Acquire(env, "ZEP.LCK", "\r\nwaiting", std::chrono::milliseconds(120)),
            RunLock::Result::kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
  EXPECT_EQ(env.console, "\r\nwaiting");
  // It holds nothing: the first lets go and a third takes the lock at once.
  first.Release();
  RunLock third;
  EXPECT_TRUE(third.TryAcquire(env, "ZEP.LCK"));
}

TEST(RunLock, TakesTheLockWhenItIsFreedWhileWaiting) {
  TempDir dir;
  TestEnv env(dir.path());
  RunLock first;
  ASSERT_TRUE(first.TryAcquire(env, "ZEP.LCK"));
  // Writing the wait text triggers the release, so the lock is freed only after the second holder
  // has found it taken, and one thread is enough.
  env.on_console = [&](std::string_view) { first.Release(); };
  RunLock second;
  EXPECT_EQ(second.Acquire(env, "ZEP.LCK", "\r\nwaiting", std::chrono::minutes(10)),
            RunLock::Result::kWaited);
  RunLock probe;
  EXPECT_FALSE(probe.TryAcquire(env, "ZEP.LCK"));
}

}  // namespace
}  // namespace zep
