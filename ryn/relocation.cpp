#include "ryn/relocation.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "ryn/heap.h"
#include "ryn/unit_watcher.h"

namespace Ryn {

LeftPlaces::~LeftPlaces() {
  const auto freeDescending = [](auto& places, auto free) {
    std::ranges::sort(places, std::greater{});
    for (auto* place : places)
      free(place);
  };
  freeDescending(traits, [](const View::Trait* trait) { delete trait; });
  freeDescending(properties, [](Construction::Property* property) { delete property; });
  freeDescending(units, [](Construction::Unit* unit) { delete unit; });
  freeDescending(blocks, [](void* block) { Heap::Release(block); });
}

Construction::UnitPtr MoveToNewPlace(Construction::UnitPtr& unit) {
  Construction::Unit& present = *unit;
  const std::type_info& type = typeid(present);
  Construction::UnitPtr left;
  const auto tryKind = [&]<class K>(K*) {
    using Own = Object<typename HolderOf<K>::Type>;
    if (&type != &typeid(Own))
      return false;
    // Whoever knows the unit by its address forgets it while it still shows what it holds: the place that it leaves
    // looks like a bare leaf when it goes, which is not worth telling about.
    if (UnitWatcher* const watcher = UnitWatcher::current; watcher != nullptr)
      watcher->OnGone(present);
    Construction::UnitPtr moved = std::make_unique<Own>(std::move(static_cast<Own&>(present)));
    left = std::exchange(unit, std::move(moved));
    return true;
  };
  [&]<class... K>(std::tuple<K...>*) { (tryKind(static_cast<K*>(nullptr)) || ...); }(static_cast<AllKinds*>(nullptr));
  return left;
}

}  // namespace Ryn
