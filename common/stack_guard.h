// The one guard that every recursion over a tree passes, so that a deep tree gives an error and not a crash.
#pragma once

#include <cstdint>

namespace Common {
namespace Detail {

// The last stretch of this thread's stack, kept free for raising the error. Until the thread has been measured it
// covers every address, so that one comparison also catches the first call.
struct StackReserve {
  bool Contains(std::uintptr_t address) const { return address - lowest < size; }

  std::uintptr_t lowest = 0;
  std::uintptr_t size = UINTPTR_MAX;
};

// Initial-exec, because the other models allocate on a thread's first access and end the process if they can't.
[[gnu::tls_model("initial-exec")]] inline constinit thread_local StackReserve stackReserve;

[[gnu::cold]] void MeasureStackOrThrow(std::uintptr_t frame);

}  // namespace Detail

// Raises `ErrorCode::General` when the thread's stack is nearly used up. On a stack that is not the thread's own, such
// as a fiber's, it can't tell and never raises.
inline void CheckStackDepth() {
  // Not the address of a local: a sanitizer may keep those off the stack.
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (Detail::stackReserve.Contains(frame))
    Detail::MeasureStackOrThrow(frame);
}

// The stack that is left below a frame before the guard raises, or the most there can be where the thread has not been
// measured yet.
inline std::uintptr_t StackRoomBelow(std::uintptr_t frame) {
  const Detail::StackReserve& reserve = Detail::stackReserve;
  if (reserve.size == UINTPTR_MAX)
    return UINTPTR_MAX;
  const std::uintptr_t guarded = reserve.lowest + reserve.size;
  return frame > guarded ? frame - guarded : 0;
}

}  // namespace Common
