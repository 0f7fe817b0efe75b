// Where the library's own objects get their memory: units, properties and traits, and the storage of their lists.
//
// They come from a private heap, which is faster than most hosts' and keeps the units of one tree close together. Only
// the allocator's explicit interface is called, so the host's malloc and operator new stay the host's. The builds with
// a sanitizer turn RYN_PRIVATE_HEAP off and take the host's operator new, so that the sanitizer sees every block.
#pragma once

#include <cstddef>
#include <new>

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

inline void Release(void* block) noexcept {
#if RYN_PRIVATE_HEAP
  mi_free(block);
#else
  ::operator delete(block);
#endif
}

// A class that derives from this is allocated here, and freed here too when it is deleted through an interface, as a
// caller of the factory does: the virtual destructor picks the operator delete of the class that it destroys.
class Allocated {
 public:
  static void* operator new(std::size_t size) { return Allocate(size); }
  static void operator delete(void* block) noexcept { Release(block); }
};

}  // namespace Ryn::Heap
