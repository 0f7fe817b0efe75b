#include "tests/robustness/failing_malloc.h"

#include <errno.h>
#include <stdatomic.h>
#include <stddef.h>

// NOLINTBEGIN(bugprone-reserved-identifier): the C library's own names for the functions that we stand in front of.
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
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

void free(void* block) {
  balance -= block != NULL;
  __libc_free(block);
}

#pragma GCC visibility pop
