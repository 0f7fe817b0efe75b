#include "ryn/util/consolidate.h"

#include <utility>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "ryn/util/accumulator.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/hierarchy_walk.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {

using Construction::UnitPtr;

constexpr Common::SourceFile ThisFile{"ryn/consolidate.cpp", 0x2F7A80B3C9E5146D};

UnitPtr Consolidate(const View::Unit& base, const View::Unit& source, Construction::UnitFactory& factory) {
  UnitPtr copy;
  {
    // The copy compares only units of its own that are whole.
    const OrderScope order;
    copy = CopyUnit(base, factory);
  }
  return ConsolidateInto(std::move(copy), source, factory);
}

UnitPtr ConsolidateInto(UnitPtr base, const View::Unit& source, Construction::UnitFactory& factory) {
  // The accumulator would take the source's root for an element, or its elements for roots.
  if (base && !IsNil(*base) && IsArray(*base) != IsArray(source))
    throw ModuleError(MakeTracedError(Common::ErrorCode::DifferentTypes,
                                      GetCatalogueText(Common::MessageKey::DifferentTypes),
                                      ThisFile.At("ConsolidateInto", 25)));

  // A trait's unit is compared with its siblings once it is whole, and neither the events nor the base's own items
  // reach into a trait, so the units that are compared stay as they are.
  const OrderScope order;
  UnitAccumulator accumulator(std::move(base), factory);
  UnitBuildingWalker walker(accumulator);
  WalkValueFirstGuide guide;
  WalkUnitHierarchy(source, guide, walker);
  return accumulator.TakeResult();
}

}  // namespace Ryn::Util
