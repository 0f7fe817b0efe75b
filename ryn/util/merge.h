// Applies a diff, computed or made by hand, to an object. The result is a new tree that shares nothing with either.
#pragma once

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// The diff's top unit must bear "PackedDiff". Every error comes out as `ErrorCode::MergeFailed`, with the cause as its
// inner error and the dumps of both trees in its message.
Construction::UnitPtr Merge(const View::Unit& object, const View::Unit& diff, Construction::UnitFactory& factory);

// The steps of a merge, which call each other for nested units. Their errors are not wrapped.

Construction::UnitPtr InternalMerge(const View::Unit& object, const View::Unit& diff,
                                    Construction::UnitFactory& factory, bool requirePackedDiff = false);

// The new value, without traits. It always has the diff's kind.
Construction::UnitPtr MergeValues(const View::Unit& object, const View::Unit& diff, Construction::UnitFactory& factory);

// Gives `result` the object's traits as the diff changes them, and the traits that the diff adds.
void MergeTraits(const View::Unit& object, const View::Unit& diff, Construction::Unit& result,
                 Construction::UnitFactory& factory);

// The elements marked "Added", then the object's elements whose value is not among those marked "Removed".
Construction::UnitPtr ApplyArrayUpdate(const View::ArrayValue& object, const View::ArrayValue& diff,
                                       Construction::UnitFactory& factory);
Construction::UnitPtr ApplyCompositeUpdate(const View::CompositeValue& object, const View::CompositeValue& diff,
                                           Construction::UnitFactory& factory);

}  // namespace Ryn::Util
