// A replacement of the global operator new and delete that counts allocations and fails them on request.
// It serves all threads and all libraries of an executable that links the target failing_allocator. The library's
// private heap is reached through two calls that it stands in front of too, so its blocks are counted and failed with
// the others while the library takes the route that it ships with.
#pragma once

#include <cstddef>

namespace Testing {

// Allocations asked for since the process started, failed ones included.
size_t AllocationCount();

// Blocks that are allocated and not yet freed.
size_t LiveAllocationCount();

enum class Failure { Once, ForGood };

// While it lives, `successes` more allocations succeed; then the next one fails, or every one. Test macros allocate,
// so keep them outside of its scope. Only one may live at a time.
class FailingAllocator {
 public:
  FailingAllocator(size_t successes, Failure failure);
  ~FailingAllocator();
  FailingAllocator(const FailingAllocator&) = delete;
  FailingAllocator& operator=(const FailingAllocator&) = delete;

  // False means that the code under test made do with the successes.
  bool HasFailed() const;

 private:
  size_t firstFailure_;
};

}  // namespace Testing
