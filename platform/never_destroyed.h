// Storage for process-wide state that must outlast the host's static destructors and exit handlers.
#pragma once

namespace Common {

// Holds a T whose destructor never runs. Declared constinit, it is usable before and after all static objects.
// What the T owns is given back by a [[gnu::destructor(UnloadPriority)]] function, which leaves it empty but usable.
template <class T>
class NeverDestroyed {
 public:
  constexpr NeverDestroyed() : value_() {}
  ~NeverDestroyed() {}

  T& operator*() noexcept { return value_; }
  T* operator->() noexcept { return &value_; }

 private:
  union {
    T value_;
  };
};

// An unload function of this priority runs after the host's exit handlers and after its module's static destructors.
constexpr int UnloadPriority = 101;

}  // namespace Common
