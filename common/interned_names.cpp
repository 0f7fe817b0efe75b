#include "common/interned_names.h"

#include <memory>
#include <set>
#include <string>

#include "common/scoped_lock.h"
#include "common/unix/mutex_unix.h"
#include "platform/never_destroyed.h"

namespace Common {
namespace {

using NameSet = std::set<std::string, std::less<>>;

constinit NeverDestroyed<RecursiveMutex> InternedNamesMutex;
constinit NeverDestroyed<std::unique_ptr<NameSet>> InternedNames;

[[gnu::destructor(UnloadPriority)]] void DestroyInternedNames() {
  const ScopedLock lock(*InternedNamesMutex);
  InternedNames->reset();
}

}  // namespace

const char* InternName(std::string_view text) {
  const ScopedLock lock(*InternedNamesMutex);
  std::unique_ptr<NameSet>& names = *InternedNames;
  if (!names)
    names = std::make_unique<NameSet>();
  auto place = names->lower_bound(text);
  if (place == names->end() || *place != text)
    place = names->emplace_hint(place, text);
  return place->c_str();
}

}  // namespace Common
