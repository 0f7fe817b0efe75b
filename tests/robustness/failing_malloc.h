// A replacement of malloc, for the memory that operator new never sees: exception objects, thread-local storage, and
// what the C library needs for itself.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// The executable defines this. It is asked once for each allocation, on any thread.
bool MallocShouldFail(void);

// Goes up with each block that is allocated, and down with each that is freed.
long MallocBalance(void);

#ifdef __cplusplus
}
#endif
