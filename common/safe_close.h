// Closing descriptors and streams through libc's own functions, whatever the host has put in their place.
//
// A failed close hints that somebody else's file was closed earlier. TELVARI_SAFE_CLOSE, read at load, selects the
// reaction: a value that contains "break" traps, one that contains "abort" ends the process, and any other returns the
// failure. The default is to end the process.
#pragma once

#include <cstdio>

namespace Common {

// Returns the result of close(). Only EBADF counts as a failure to react to.
int SafeClose(int descriptor) noexcept;

void SafeFclose(std::FILE* stream) noexcept;

}  // namespace Common
