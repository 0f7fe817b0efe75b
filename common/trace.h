// Trace output. It goes to a registry of receivers, and the library itself never installs one.
#pragma once

#include <cstdint>
#include <vector>

#include "common/unix/mutex_unix.h"

namespace Common {

// Traces below this level reach only the sinks that ask for every level.
constexpr int32_t TraceLevelThreshold = 2;

// `a` and `b` mean something only to the sender and the receiver.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual bool AcceptsEveryLevel() const { return false; }
  virtual void Write(void* context, int32_t level, int32_t a, int32_t b, const char16_t* text) = 0;
};

// Only the first function that is set is called.
struct TraceCallback {
  void (*withContext)(void* context, int32_t level, int32_t a, int32_t b, const char16_t* text) = nullptr;
  void (*withoutContext)(int32_t level, int32_t a, int32_t b, const char16_t* text) = nullptr;
};

struct TraceSinkRegistry {
  std::vector<TraceSink*> sinks;
  std::vector<TraceCallback> callbacks;
};

// For those who install registries to agree among themselves. Tracing never takes it.
extern RecursiveMutex TraceMutex;

// The registry is borrowed, and must not change while it is installed. Null removes it.
void SetTraceSinkRegistry(const TraceSinkRegistry* registry) noexcept;

// Whether a registry is installed. Without one, composing a trace is wasted work.
bool HasTraceSinks() noexcept;

// Delivers to the sinks and then to the callbacks, each in order.
void DispatchTrace(void* context, int32_t level, int32_t a, int32_t b, const char16_t* text);
void TraceText(int32_t level, int32_t a, int32_t b, const char16_t* text);
void TraceNarrowText(int32_t level, int32_t a, int32_t b, const char* text);

}  // namespace Common
