// The call stack of the running thread, as lines of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Common {

// Returning false ends the walk.
using BackTraceSink = bool (*)(uint32_t frameIndex, const char* line, void* userData);

struct BackTraceState {
  int32_t maxFrames;
  BackTraceSink sink;
  void* userData;
};

// Hands the sink one line for each frame; frame 0 is this function. Returns the sink's last result, or false if no
// frame could be collected. Throws only what the sink throws.
bool CollectBackTrace(const BackTraceState& state);

// Lays out the system's "module(name+offset) [address]" in columns, with the name demangled, cut to fit `line`.
// The symbol text is overwritten.
void FormatStackFrame(std::span<char> line, char* symbol) noexcept;

}  // namespace Common
