// Assignment of one unit into another of the same shape.
#pragma once

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// Sets values, refills arrays with copies, and descends through composites by name. The target keeps its own units,
// its traits, and the properties that the source lacks. The source must not lie inside the target.
//
// The whole pair is checked before anything is written. Refusals are `ErrorCode::DifferentTraits` for a trait that
// only the source has, `ErrorCode::DifferentTypes`, and `ErrorCode::DifferentProperties` for a property that only the
// source has. If memory or stack runs out later, what was written stays.
void AssignUnit(Modification::Unit& target, const View::Unit& source, Construction::UnitFactory& factory);

}  // namespace Ryn::Util
