#include "ryn/heap.h"

#if RYN_PRIVATE_HEAP
#include <dlfcn.h>
#endif

namespace Ryn::Heap {

void ThrowOutOfMemory() { throw std::bad_alloc(); }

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
