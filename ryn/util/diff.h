// The difference between an old (left) and a new (right) tree, told as a tree with marker traits. docs/diffs.md shows
// its shape. Nothing is allocated for the parts that are equal.
#pragma once

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// What `Merge` takes. Never null: equal trees give the empty diff.
Construction::UnitPtr MakePackedDiff(const View::Unit& left, const View::Unit& right,
                                     Construction::UnitFactory& factory);

Construction::UnitPtr MakeEmptyDiff(Construction::UnitFactory& factory);
bool IsEmptyDiff(const View::Unit& diff);

// The steps of a packed diff. Each gives null where it finds no difference.

Construction::UnitPtr DiffUnits(const View::Unit& left, const View::Unit& right, Construction::UnitFactory& factory);

// Ignores the traits of these two units.
Construction::UnitPtr DiffValues(const View::Unit& left, const View::Unit& right, Construction::UnitFactory& factory);

// Completes the result of `DiffValues`, which may be null, with what changed in the traits.
Construction::UnitPtr DiffTraits(const View::Unit& left, const View::Unit& right, Construction::UnitFactory& factory,
                                 Construction::UnitPtr valueDiff);

// An array that changed in any way is replaced whole.
Construction::UnitPtr DiffArrays(const View::ArrayValue& left, const View::ArrayValue& right,
                                 Construction::UnitFactory& factory);
Construction::UnitPtr DiffComposites(const View::CompositeValue& left, const View::CompositeValue& right,
                                     Construction::UnitFactory& factory);

}  // namespace Ryn::Util
