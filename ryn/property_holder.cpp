#include "ryn/property_holder.h"

#include <utility>

#include "ryn/null_unit.h"
#include "ryn/relocation.h"

namespace Ryn {

constexpr Common::SourceFile ThisFile{"ryn/property_holder.cpp", 0x8EFE7E9C26B66D90};

PropertyHolder::PropertyHolder(const Title& name, Construction::UnitPtr value) : name_(name), value_(std::move(value)) {
  if (!value_)
    ThrowNullUnit(ThisFile.At("PropertyHolder", 36));
}

Construction::UnitPtr PropertyHolder::MoveValueToNewPlace() { return MoveToNewPlace(value_); }

}  // namespace Ryn
