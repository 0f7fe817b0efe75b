#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/never_destroyed.h"
#include "platform/tz_pak/resource_api.h"

namespace ResourceApi {
namespace {

// Held while callbacks run. It is recursive so that a callback may subscribe and unsubscribe.
constinit Common::NeverDestroyed<std::recursive_mutex> EventsMutex;
constinit Common::NeverDestroyed<std::vector<LanguageCallback>> Subscribers;

bool IsSubscribed(LanguageCallback callback) { return std::ranges::find(*Subscribers, callback) != Subscribers->end(); }

[[gnu::destructor(Common::UnloadPriority)]] void FreeSubscribers() {
  const std::lock_guard lock(*EventsMutex);
  *Subscribers = std::vector<LanguageCallback>();
}

}  // namespace

void SubscribeLanguageEvents(LanguageCallback callback) {
  const std::lock_guard lock(*EventsMutex);
  if (!IsSubscribed(callback))
    Subscribers->push_back(callback);
  callback();
}

void UnsubscribeLanguageEvents(LanguageCallback callback) noexcept {
  const std::lock_guard lock(*EventsMutex);
  std::erase(*Subscribers, callback);
}

void AnnounceLanguageChange() {
  const std::lock_guard lock(*EventsMutex);
  // A callback may change the list under us.
  const std::vector<LanguageCallback> callbacks = *Subscribers;
  for (const LanguageCallback callback : callbacks) {
    if (IsSubscribed(callback))
      callback();
  }
}

}  // namespace ResourceApi
