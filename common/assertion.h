// Reporting a broken internal condition.
//
// TELVARI_SAFE_ASSERT, read at the first report, selects the actions: a hexadecimal mask, or words separated by blanks.
//
//   0x01 break   trap into an attached debugger        0x10 msgbox  as break, if there is an expression
//   0x02 debug   keep the text where a debugger looks  0x20 abort   end the process
//   0x04 log     write the text to the log             0x40 stack   add a back-trace to debug, log and event
//   0x08 event   hand the text to the event callback
//
// The default is "debug log event stack", and an unknown word turns reports off. The log is standard error, unless the
// variable asks for a log and TELVARI_SAFE_ASSERT_LOGFILE says "stdout" or names a file to append to.
#pragma once

#include <cstdint>

namespace Common {

using AssertEventCallback = void (*)(int32_t level, int32_t a, int32_t b, const char* text);

// Reports "Assertion failed: <expression>, file <file>, line <line>". The caller goes on afterwards.
void AssertionFailed(const char* expression, const char* file, uint32_t line) noexcept;

// Runs the selected actions. The expression and the message may be null. Returns 0 if reports are off or a debugger
// took over, otherwise 1.
int32_t SafeAssert(const char* expression, const char* file, uint32_t line, const char* message) noexcept;

// The callback starts out as TraceNarrowText. Null removes it.
void SetAssertEventCallback(AssertEventCallback callback) noexcept;

}  // namespace Common
