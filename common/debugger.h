// Finding a debugger and stopping in it.
#pragma once

namespace Common {

// False when the system doesn't tell.
bool IsDebuggerAttached() noexcept;

// Without a debugger, this ends the process with SIGTRAP.
inline void TrapIntoDebugger() noexcept { __asm__ volatile("int3"); }

}  // namespace Common
