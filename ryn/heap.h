// Where the library's own objects get their memory: units, properties and traits, and the storage of their lists.
//
// They come from a private heap, which is faster than most hosts' and keeps the units of one tree close together. Only
// the allocator's explicit interface is called, so the host's malloc and operator new stay the host's. The builds with
// a sanitizer turn RYN_PRIVATE_HEAP off and take the host's operator new, so that the sanitizer sees every block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "common/non_copyable.h"

#if RYN_PRIVATE_HEAP
#include <mimalloc.h>
#endif

namespace Ryn::Heap {

[[noreturn, gnu::cold]] void ThrowOutOfMemory();

// Throws std::bad_alloc when there is no memory. The block is aligned for any type.
inline void* Allocate(std::size_t size) {
#if RYN_PRIVATE_HEAP
  void* const block = mi_malloc(size);
  if (block == nullptr) [[unlikely]]
    ThrowOutOfMemory();
  return block;
#else
  return ::operator new(size);
#endif
}

inline void ReleaseNow(void* block) noexcept {
#if RYN_PRIVATE_HEAP
  mi_free(block);
#else
  ::operator delete(block);
#endif
}

class ReleaseHold;

// Initial-exec, as the other models may allocate on a thread's first access and end the process if they can't.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local ReleaseHold* outermostHold;

// While a hold is open on this thread, the block waits for it.
void Hold(ReleaseHold& hold, void* block) noexcept;

inline void Release(void* block) noexcept {
  if (ReleaseHold* const hold = outermostHold; hold != nullptr) [[unlikely]]
    return Hold(*hold, block);
  ReleaseNow(block);
}

// While one is open on a thread, what the thread releases here stays allocated until the outermost one closes, so that
// no new object comes to lie where one that was freed meanwhile lay. Whoever knows objects by their addresses, and
// can't tell when they go, opens one for as long as it remembers them. Where there is no memory to note a block, the
// block is released at once and counted as a lapse, after which what is known by address is to be forgotten.
class ReleaseHold : public Common::NonCopyable {
 public:
  ReleaseHold() noexcept;
  ~ReleaseHold();

  ReleaseHold(ReleaseHold&&) = delete;
  ReleaseHold& operator=(ReleaseHold&&) = delete;

  // Of the outermost hold, which the inner ones share.
  std::uint64_t CountLapses() const noexcept;

 private:
  friend void Hold(ReleaseHold& hold, void* block) noexcept;

  bool outermost_;
  std::vector<void*> held_;
  std::uint64_t lapses_ = 0;
};

// A class that derives from this is allocated here, and freed here too when it is deleted through an interface, as a
// caller of the factory does: the virtual destructor picks the operator delete of the class that it destroys.
class Allocated {
 public:
  static void* operator new(std::size_t size) { return Allocate(size); }
  static void operator delete(void* block) noexcept { Release(block); }
};

}  // namespace Ryn::Heap
