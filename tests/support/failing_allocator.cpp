/*
 * Counts the process's heap allocations and refuses those whose number falls in a chosen range.
 * Each form of operator new below ends in TryAllocate, which takes the next number and checks it
 * against the range before it asks posix_memalign for a block; each form of operator delete ends
 * in Free. A FailingAllocator only moves the two ends of that range. With RYN_PRIVATE_HEAP,
 * mi_malloc and mi_free share the counters and the range but pass the work on to the next
 * definition found at run time.
 */
#include "tests/support/failing_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if RYN_PRIVATE_HEAP
#include <dlfcn.h>
#include <mimalloc.h>
#endif

namespace Testing {
namespace {

// Relaxed throughout: ordering the threads here would hide their races from ThreadSanitizer.
constexpr auto Relaxed = std::memory_order_relaxed;

// Operator new may run in the constructors of other static objects, so these need their values
// before any dynamic initialization.
constinit std::atomic<size_t> Asked = 0;
constinit std::atomic<size_t> Live = 0;

// Allocations are numbered from 0. Those in this half-open range fail.
constinit std::atomic<size_t> FailFrom = 0;
constinit std::atomic<size_t> FailUntil = 0;

void* TryAllocate(size_t size, std::align_val_t alignment = {}) noexcept {
  const size_t number = Asked.fetch_add(1, Relaxed);
  if (number >= FailFrom.load(Relaxed) && number < FailUntil.load(Relaxed))
    return nullptr;
  void* block = nullptr;
  // posix_memalign rejects an alignment that is no power of two, such as the default of 0;
  // std::max raises that to the alignment of max_align_t.
  if (posix_memalign(&block, std::max(static_cast<size_t>(alignment), alignof(std::max_align_t)), size) != 0)
    return nullptr;
  Live.fetch_add(1, Relaxed);
  return block;
}

#if RYN_PRIVATE_HEAP
// The allocator's own definition, which comes after ours in the search order. Looked up at first use, as the library
// may allocate before this executable's static objects are made.
template <class Function>
Function* Forward(const char* name) {
  // RTLD_NEXT begins after the object that holds this code. A search from the front would find the
  // forwarder itself, which would then call itself without end.
  void* const function = dlsym(RTLD_NEXT, name);
  if (function == nullptr)
    std::abort();
  return reinterpret_cast<Function*>(function);
}

void* TryAllocateFromHeap(size_t size) noexcept {
  static auto* const allocate = Forward<void*(size_t)>("mi_malloc");
  const size_t number = Asked.fetch_add(1, Relaxed);
  if (number >= FailFrom.load(Relaxed) && number < FailUntil.load(Relaxed))
    return nullptr;
  void* const block = allocate(size);
  if (block != nullptr)
    Live.fetch_add(1, Relaxed);
  return block;
}

void FreeToHeap(void* block) noexcept {
  static auto* const free = Forward<void(void*)>("mi_free");
  if (block)
    Live.fetch_sub(1, Relaxed);
  free(block);
}
#endif

void* Allocate(size_t size, std::align_val_t alignment = {}) {
  if (void* const block = TryAllocate(size, alignment))
    return block;
  throw std::bad_alloc();
}

// Inlined, it would look to the compiler as if free() met a block from operator new.
[[gnu::noinline]] void Free(void* block) noexcept {
  // Null was never counted, and Live is unsigned: taking one from 0 would wrap to SIZE_MAX.
  if (block)
    Live.fetch_sub(1, Relaxed);
  // free() takes blocks from posix_memalign whatever their alignment, so the forms of operator
  // delete can ignore the size and alignment they get.
  std::free(block);
}

}  // namespace

size_t AllocationCount() { return Asked.load(Relaxed); }

size_t LiveAllocationCount() { return Live.load(Relaxed); }

// Say 10 allocations have been asked for and `successes` is 2: numbers 10 and 11 pass, and 12 is
// the first to fail. The range becomes [12, 13) for Once, else [12, SIZE_MAX). Allocations of
// other threads use up the successes too.
FailingAllocator::FailingAllocator(size_t successes, Failure failure) : firstFailure_(AllocationCount() + successes) {
  FailFrom.store(firstFailure_, Relaxed);
  FailUntil.store(failure == Failure::Once ? firstFailure_ + 1 : SIZE_MAX, Relaxed);
}

// An end of 0 makes the range empty whatever FailFrom holds.
FailingAllocator::~FailingAllocator() { FailUntil.store(0, Relaxed); }

bool FailingAllocator::HasFailed() const { return AllocationCount() > firstFailure_; }

}  // namespace Testing

// A sanitizer brings its own version of each form, so none may be left to forward to another.
using std::align_val_t;
using std::nothrow_t;
using Testing::Allocate;
using Testing::Free;
using Testing::TryAllocate;

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, align_val_t align) { return Allocate(size, align); }
void* operator new[](size_t size, align_val_t align) { return Allocate(size, align); }
void* operator new(size_t size, const nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](size_t size, const nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new(size_t size, align_val_t align, const nothrow_t&) noexcept { return TryAllocate(size, align); }
void* operator new[](size_t size, align_val_t align, const nothrow_t&) noexcept { return TryAllocate(size, align); }

void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, align_val_t) noexcept { Free(block); }
void operator delete[](void* block, align_val_t) noexcept { Free(block); }
void operator delete(void* block, size_t, align_val_t) noexcept { Free(block); }
void operator delete[](void* block, size_t, align_val_t) noexcept { Free(block); }
void operator delete(void* block, const nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const nothrow_t&) noexcept { Free(block); }
void operator delete(void* block, align_val_t, const nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, align_val_t, const nothrow_t&) noexcept { Free(block); }

#if RYN_PRIVATE_HEAP
#pragma GCC visibility push(default)
void* mi_malloc(size_t size) noexcept { return Testing::TryAllocateFromHeap(size); }
void mi_free(void* block) noexcept { Testing::FreeToHeap(block); }
#pragma GCC visibility pop
#endif
