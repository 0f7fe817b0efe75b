// A light recursive lock: one atomic addition each way while nobody contends, and a semaphore once somebody does.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>

#include "common/non_copyable.h"

namespace Common {

// Starts as all zeros, has no destructor and never allocates, so it works at any time of the process's life.
class RecursiveLock : NonCopyable {
 public:
  constexpr RecursiveLock() noexcept = default;

  // Every Lock is paired with an Unlock on the same thread.
  void Lock() noexcept;
  void Unlock() noexcept;

  bool HasSemaphore() const noexcept { return semaphoreState_ != SemaphoreState::None; }

  // Gives up the semaphore. The lock stays usable, and from then on keeps one only while a thread waits.
  friend void DestroyRecursiveLock(RecursiveLock& lock) noexcept;

 private:
  enum class SemaphoreState { None, Changing, Ready };

  sem_t* GetSemaphore() noexcept;
  void ReleaseIdleSemaphore() noexcept;

  std::atomic<int64_t> requests_ = 0;  // Lock calls that hold or wait.
  int64_t depth_ = 0;                  // Only the holder touches this and closing_.
  std::atomic<pthread_t> owner_ = 0;
  std::atomic<SemaphoreState> semaphoreState_ = SemaphoreState::None;
  sem_t semaphore_{};
  bool closing_ = false;
};

void DestroyRecursiveLock(RecursiveLock& lock) noexcept;

// Guards the making of process-wide objects.
extern RecursiveLock ProcessLock;

}  // namespace Common
