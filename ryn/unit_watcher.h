// How those who know units of ours by their addresses learn that one goes.
#pragma once

#include "ryn/view/unit.h"

namespace Ryn {

// Whoever knows units of ours by their addresses, past the moment that they might go, is told on its thread of each
// one that goes, before another can come to lie at its address.
class UnitWatcher {
 public:
  virtual void OnGone(const View::Unit& unit) noexcept = 0;

  // The innermost that is set on this thread, or null. Each that is set tells the one that was set before it.
  // Initial-exec, as the other models may allocate on a thread's first access and end the process if they can't.
  [[gnu::tls_model("initial-exec")]] static inline constinit thread_local UnitWatcher* current = nullptr;

 protected:
  UnitWatcher() = default;
  ~UnitWatcher() = default;
  UnitWatcher(const UnitWatcher&) = default;
  UnitWatcher& operator=(const UnitWatcher&) = default;
};

}  // namespace Ryn
