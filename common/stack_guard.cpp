#include "common/stack_guard.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>

#include "common/catalogue.h"
#include "common/error_builder.h"

namespace Common::Detail {
namespace {

constexpr SourceFile ThisFile{"common/stack_guard.cpp", 0x6B1E53A7D04C92F1};

// Enough for one more level of any recursion, the first load of the catalogue and the unwinder, with room to spare.
constexpr std::uintptr_t ReserveSize = 32 << 10;

// A very small stack keeps half for itself, or it could not even hold a flat tree.
StackReserve ReserveOf(std::uintptr_t lowest, std::uintptr_t size) { return {lowest, std::min(ReserveSize, size / 2)}; }

// The C library learns the main thread's bounds from /proc, which a sandbox may lack. The kernel puts the program's
// name at the very top of that stack, and the limit counts down from there.
StackReserve EstimateMainThread() {
  rlimit limit{};
  const std::uintptr_t programName = getauxval(AT_EXECFN);
  if (programName == 0 || getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur >= programName)
    return {0, 0};
  const std::uintptr_t top = programName + getauxval(AT_PAGESZ);
  return ReserveOf(top - limit.rlim_cur, limit.rlim_cur);
}

StackReserve MeasureThread() {
  pthread_attr_t attributes;
  if (const int failure = pthread_getattr_np(pthread_self(), &attributes); failure != 0) {
    if (failure == ENOMEM)
      throw std::bad_alloc();
    return gettid() == getpid() ? EstimateMainThread() : StackReserve{0, 0};
  }
  void* lowest = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  return ReserveOf(reinterpret_cast<std::uintptr_t>(lowest), size);
}

}  // namespace

void MeasureStackOrThrow(std::uintptr_t frame) {
  if (stackReserve.size == StackReserve{}.size)
    stackReserve = MeasureThread();
  if (stackReserve.Contains(frame))
    throw Ryn::ModuleError(MakeTracedError(ErrorCode::General, GetCatalogueText(MessageKey::InternalError),
                                           ThisFile.At("CheckStackDepth", 58)));
}

}  // namespace Common::Detail
