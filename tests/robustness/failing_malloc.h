// A replacement of malloc, for the memory that operator new never sees: exception objects, thread-local storage, and
// what the C library needs for itself. It stands in front of the library's private heap too, unless failing_allocator
// does.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// The executable defines this. It is asked once for each allocation, on any thread.
bool MallocShouldFail(void);

// Goes up with each block that is allocated, and down with each that is freed.
long MallocBalance(void);

// Where the stand-ins of the private heap forward to: the allocator that a handle from dlopen reaches. Until this is
// called, they forward to the allocator that follows the executable in the search order.
void FindPrivateHeap(void* library);

#ifdef __cplusplus
}
#endif
