#include "ryn/relocation.h"

#include <tuple>
#include <typeinfo>
#include <utility>

namespace Ryn {

Construction::UnitPtr MoveToNewPlace(Construction::UnitPtr& unit) {
  Construction::Unit& present = *unit;
  const std::type_info& type = typeid(present);
  Construction::UnitPtr left;
  const auto tryKind = [&]<class K>(K*) {
    using Own = Object<typename HolderOf<K>::Type>;
    if (&type != &typeid(Own))
      return false;
    Construction::UnitPtr moved = std::make_unique<Own>(std::move(static_cast<Own&>(present)));
    left = std::exchange(unit, std::move(moved));
    return true;
  };
  [&]<class... K>(std::tuple<K...>*) { (tryKind(static_cast<K*>(nullptr)) || ...); }(static_cast<AllKinds*>(nullptr));
  return left;
}

}  // namespace Ryn
