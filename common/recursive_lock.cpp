#include "common/recursive_lock.h"

#include <thread>

#include "common/scoped_lock.h"
#include "platform/never_destroyed.h"

namespace Common {
namespace {

// A signal interrupts the wait without granting the lock.
void WaitOnSemaphore(sem_t* semaphore) {
  while (sem_wait(semaphore) != 0) {
  }
}

[[gnu::destructor(UnloadPriority)]] void DestroyProcessLock() { DestroyRecursiveLock(ProcessLock); }

}  // namespace

constinit RecursiveLock ProcessLock;

// A thread can find itself in owner_ only if it put itself there, so owner_ needs no ordering. What the lock guards is
// ordered by requests_ and by the semaphore.
void RecursiveLock::Lock() noexcept {
  const pthread_t self = pthread_self();
  if (requests_++ != 0 && owner_.load(std::memory_order_relaxed) != self)
    WaitOnSemaphore(GetSemaphore());
  ++depth_;
  owner_.store(self, std::memory_order_relaxed);
  if (closing_)
    ReleaseIdleSemaphore();
}

void RecursiveLock::Unlock() noexcept {
  if (--depth_ != 0) {
    --requests_;
    return;
  }
  owner_.store(0, std::memory_order_relaxed);
  if (--requests_ > 0)
    sem_post(GetSemaphore());
}

// The first waiter and the thread that wakes it may get here in either order.
sem_t* RecursiveLock::GetSemaphore() noexcept {
  while (semaphoreState_ != SemaphoreState::Ready) {
    if (auto expected = SemaphoreState::None;
        semaphoreState_.compare_exchange_strong(expected, SemaphoreState::Changing)) {
      sem_init(&semaphore_, 0, 0);
      semaphoreState_ = SemaphoreState::Ready;
    } else {
      std::this_thread::yield();
    }
  }
  return &semaphore_;
}

// For the holder only. A newcomer counts its request before it asks for the semaphore, so either we see the request or
// it sees the change.
void RecursiveLock::ReleaseIdleSemaphore() noexcept {
  auto expected = SemaphoreState::Ready;
  if (!semaphoreState_.compare_exchange_strong(expected, SemaphoreState::Changing))
    return;
  const bool idle = requests_ == depth_;
  if (idle)
    sem_destroy(&semaphore_);
  semaphoreState_ = idle ? SemaphoreState::None : SemaphoreState::Ready;
}

void DestroyRecursiveLock(RecursiveLock& lock) noexcept {
  const ScopedLock guard(lock);
  lock.closing_ = true;
  lock.ReleaseIdleSemaphore();
}

}  // namespace Common
