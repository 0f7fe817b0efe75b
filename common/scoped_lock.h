// The scope guard of RecursiveMutex and RecursiveLock.
#pragma once

#include "common/non_copyable.h"

namespace Common {

template <class Lockable>
class [[nodiscard]] ScopedLock : NonCopyable {
 public:
  explicit ScopedLock(Lockable& lockable) noexcept : lockable_(lockable) { lockable_.Lock(); }
  ~ScopedLock() { lockable_.Unlock(); }

 private:
  Lockable& lockable_;
};

}  // namespace Common
