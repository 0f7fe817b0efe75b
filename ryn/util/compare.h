// Three-way comparison: -1, 0 or 1, and 0 exactly for equal units.
//
// This is not a total order, and nothing may rely on one. Composites have cycles ({a,z} < {b} < {a,b} < {a,z}), and a
// NaN compares 1 in both directions. Both stay as they are because stored trait order depends on them.
#pragma once

#include "common/error.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

// The values decide, then the traits.
int CompareUnits(const View::Unit& left, const View::Unit& right);

// No unit is less than any unit.
int CompareUnitsOrNull(const View::Unit* left, const View::Unit* right);

inline bool UnitLess(const View::Unit& left, const View::Unit& right) { return CompareUnits(left, right) < 0; }

// Values of different kinds order by kind.
int CompareValues(const View::Unit& left, const View::Unit& right);

// The least trait that the other side lacks decides. A side that has no such trait is the lesser.
int CompareTraits(const View::Unit& left, const View::Unit& right);

// Sizes decide first, so [5] sorts before [1, 1].
int CompareArrays(const View::ArrayValue& left, const View::ArrayValue& right);

// The least name that the other side lacks decides; a side that has no such name is the lesser. With the same names on
// both sides, the first pair of units that differ decides.
int CompareComposites(const View::CompositeValue& left, const View::CompositeValue& right);

// The codes decide, outermost first, then the parameters, innermost first. Messages and locations play no part.
int CompareErrors(const View::ComplexValue<Common::Error>& left, const View::ComplexValue<Common::Error>& right);

}  // namespace Ryn::Util
