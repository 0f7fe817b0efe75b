#include "ryn/trait_holder.h"

#include <utility>

#include "ryn/null_unit.h"
#include "ryn/relocation.h"

namespace Ryn {

constexpr Common::SourceFile ThisFile{"ryn/trait_holder.cpp", 0x745F8494F2497EEC};

TraitHolder::TraitHolder(const Title& name, Construction::UnitPtr value) : name_(name), value_(std::move(value)) {
  if (!value_)
    ThrowNullUnit(ThisFile.At("TraitHolder", 37));
}

Construction::UnitPtr TraitHolder::MoveValueToNewPlace() { return MoveToNewPlace(value_); }

}  // namespace Ryn
