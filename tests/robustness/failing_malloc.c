#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier)

#include "tests/robustness/failing_malloc.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>

// NOLINTBEGIN(bugprone-reserved-identifier): the C library's own names for the functions that we stand in front of.
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
// NOLINTEND(bugprone-reserved-identifier)

static atomic_long balance;

long MallocBalance(void) { return balance; }

static bool Refuse(void) {
  if (!MallocShouldFail())
    return false;
  errno = ENOMEM;
  return true;
}

#pragma GCC visibility push(default)

void* realloc(void* block, size_t size) {
  if (Refuse())
    return NULL;
  balance += block == NULL;
  return __libc_realloc(block, size);
}

void* malloc(size_t size) {
  if (Refuse())
    return NULL;
  ++balance;
  return __libc_realloc(NULL, size);
}

void* calloc(size_t count, size_t size) {
  if (Refuse())
    return NULL;
  ++balance;
  return __libc_calloc(count, size);
}

// Blocks of a stricter alignment are counted too, since `free` can't tell them from the others. They are never
// refused: the tests' own operator new takes its blocks from here, and refusing would ask it again.
void* aligned_alloc(size_t alignment, size_t size) {
  void* const block = __libc_memalign(alignment, size);
  balance += block != NULL;
  return block;
}

void* memalign(size_t alignment, size_t size) { return aligned_alloc(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void* const aligned = aligned_alloc(alignment, size);
  if (aligned == NULL)
    return ENOMEM;
  *block = aligned;
  return 0;
}

void free(void* block) {
  balance -= block != NULL;
  __libc_free(block);
}

#if RYN_PRIVATE_HEAP
static void* (*heapMalloc)(size_t);
static void (*heapFree)(void*);

void FindPrivateHeap(void* library) {
  heapMalloc = (void* (*)(size_t))dlsym(library, "mi_malloc");
  heapFree = (void (*)(void*))dlsym(library, "mi_free");
}

// Weak, so that failing_allocator's stand-ins take their place, and number these blocks with those of operator new.
__attribute__((weak)) void* mi_malloc(size_t size) {
  if (heapMalloc == NULL)
    FindPrivateHeap(RTLD_NEXT);
  if (Refuse())
    return NULL;
  void* const block = heapMalloc(size);
  balance += block != NULL;
  return block;
}

__attribute__((weak)) void mi_free(void* block) {
  if (heapFree == NULL)
    FindPrivateHeap(RTLD_NEXT);
  balance -= block != NULL;
  heapFree(block);
}
#else
void FindPrivateHeap(void* library) { (void)library; }
#endif

#pragma GCC visibility pop
