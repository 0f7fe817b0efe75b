/*
 * Gives up one level of the recursive lock, and turns a refusal by pthreads into an assertion.
 */
#include "common/unix/mutex_unix.h"

#include "common/assertion.h"

namespace Common {

void RecursiveMutex::Unlock() noexcept {
  if (pthread_mutex_unlock(&mutex_) != 0)
    AssertionFailed("ret == 0 && \"Probably unlock from non-owner thread!\"", "common/unix/mutex_unix.cpp", 51);
}

}  // namespace Common
