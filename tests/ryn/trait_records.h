// The records by which a diff tells of one trait's change, spelled out by hand.
#pragma once

#include "tests/support/trees.h"

namespace Ryn::Testing {

inline Tree Record(const Tree& previous, const Tree& next) {
  return Composite({{"PreviousValue", previous}, {"NewValue", next}}).With("FullDiff");
}

inline Tree Went(const Tree& unit) { return Record(unit, Nil().With("Removed")); }
inline Tree Came(const Tree& unit) { return Record(Nil().With("Added"), unit); }

}  // namespace Ryn::Testing
