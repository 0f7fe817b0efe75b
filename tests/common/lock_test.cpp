#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/recursive_lock.h"
#include "common/scoped_lock.h"
#include "common/unix/mutex_unix.h"

namespace Common {
namespace {

// Yielding between the read and the write loses an increment unless the outer lock still holds.
template <class Lock>
void ExpectExclusion(Lock& lock) {
  constexpr int Rounds = 300;
  int count = 0;
  std::vector<std::jthread> threads(4);
  for (std::jthread& thread : threads) {
    thread = std::jthread([&] {
      for (int round = 0; round < Rounds; ++round) {
        const ScopedLock outer(lock);
        const int seen = count;
        lock.Lock();
        lock.Unlock();
        std::this_thread::yield();
        count = seen + 1;
      }
    });
  }
  threads.clear();
  EXPECT_EQ(count, 4 * Rounds);
}

TEST(RecursiveMutex, ExcludesOtherThreadsUntilTheLastUnlock) {
  RecursiveMutex mutex;
  ExpectExclusion(mutex);
}

TEST(RecursiveLock, ExcludesOtherThreadsUntilTheLastUnlockEvenAfterTeardown) {
  RecursiveLock lock;
  ExpectExclusion(lock);
  DestroyRecursiveLock(lock);
  ExpectExclusion(lock);
}

TEST(RecursiveLock, HasASemaphoreFromTheFirstWaitUntilTeardown) {
  RecursiveLock lock;
  lock.Lock();
  lock.Lock();
  lock.Unlock();
  EXPECT_FALSE(lock.HasSemaphore());

  std::atomic<bool> entered = false;
  std::thread waiter([&] {
    const ScopedLock guard(lock);
    entered = true;
  });
  while (!lock.HasSemaphore() && !entered)
    std::this_thread::yield();
  EXPECT_FALSE(entered);
  lock.Unlock();
  waiter.join();
  EXPECT_TRUE(lock.HasSemaphore());

  DestroyRecursiveLock(lock);
  EXPECT_FALSE(lock.HasSemaphore());
}

}  // namespace
}  // namespace Common
