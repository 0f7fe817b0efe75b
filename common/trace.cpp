/*
 * Delivers each trace on the sender's own thread to the registry that a single atomic pointer
 * names.
 */
#include "common/trace.h"

#include <atomic>

#include "common/text.h"

namespace Common {
namespace {

constinit std::atomic<const TraceSinkRegistry*> InstalledRegistry = nullptr;

}  // namespace

constinit RecursiveMutex TraceMutex;

void SetTraceSinkRegistry(const TraceSinkRegistry* registry) noexcept { InstalledRegistry = registry; }

bool HasTraceSinks() noexcept { return InstalledRegistry != nullptr; }

void DispatchTrace(void* context, int32_t level, int32_t a, int32_t b, const char16_t* text) {
  // Loaded once, so that the check and both loops use the same registry even if another is
  // installed meanwhile.
  const TraceSinkRegistry* const registry = InstalledRegistry;
  if (!registry)
    return;
  const bool important = level >= TraceLevelThreshold;
  for (TraceSink* const sink : registry->sinks) {
    if (sink->AcceptsEveryLevel() || important)
      sink->Write(context, level, a, b, text);
  }
  // A callback can't ask for lower levels as a sink can, so level 1 ends here.
  if (!important)
    return;
  for (const TraceCallback& callback : registry->callbacks) {
    if (callback.withContext)
      callback.withContext(context, level, a, b, text);
    else if (callback.withoutContext)
      callback.withoutContext(level, a, b, text);
  }
}

void TraceText(int32_t level, int32_t a, int32_t b, const char16_t* text) { DispatchTrace(nullptr, level, a, b, text); }

void TraceNarrowText(int32_t level, int32_t a, int32_t b, const char* text) {
  // The owner of the widened text is a temporary that dies after the call, so receivers must copy
  // what they keep.
  if (HasTraceSinks())
    TraceText(level, a, b, WidenLiteral(text).get());
}

}  // namespace Common
