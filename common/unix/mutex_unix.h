// A POSIX mutex that its holder may take again.
#pragma once

#include <pthread.h>

#include "common/non_copyable.h"

namespace Common {

// Needs no code to set it up, so a process-wide one can be constinit.
class RecursiveMutex : NonCopyable {
 public:
  constexpr RecursiveMutex() noexcept = default;
  ~RecursiveMutex() { pthread_mutex_destroy(&mutex_); }

  void Lock() noexcept { pthread_mutex_lock(&mutex_); }
  // On a thread that doesn't hold the mutex, this reports an assertion and changes nothing.
  void Unlock() noexcept;

 private:
  pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

}  // namespace Common
