#include "ryn/heap.h"

#if RYN_PRIVATE_HEAP
#include <dlfcn.h>
#endif

namespace Ryn::Heap {

void ThrowOutOfMemory() { throw std::bad_alloc(); }

constinit thread_local ReleaseHold* outermostHold = nullptr;

void Hold(ReleaseHold& hold, void* block) noexcept {
  try {
    hold.held_.push_back(block);
  } catch (const std::bad_alloc&) {
    ReleaseNow(block);
    ++hold.lapses_;
  }
}

ReleaseHold::ReleaseHold() noexcept : outermost_(outermostHold == nullptr) {
  if (outermost_)
    outermostHold = this;
}

ReleaseHold::~ReleaseHold() {
  if (!outermost_)
    return;
  outermostHold = nullptr;
  for (void* block : held_)
    ReleaseNow(block);
}

std::uint64_t ReleaseHold::CountLapses() const noexcept { return outermostHold->lapses_; }

#if RYN_PRIVATE_HEAP
namespace {

// The allocator's library stays loaded after ours has gone, as a system library would. Every thread that used it holds
// a destructor in it, which runs when the thread ends, and a host's threads may outlive us.
bool KeepAllocatorLoaded() {
  Dl_info allocator{};
  if (dladdr(reinterpret_cast<void*>(&mi_version), &allocator) == 0)
    return false;
  return dlopen(allocator.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

[[maybe_unused]] const bool AllocatorKept = KeepAllocatorLoaded();

}  // namespace
#endif

}  // namespace Ryn::Heap
