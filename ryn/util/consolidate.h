// Lays one tree over another: the result keeps what the base has and takes from the source what fits. docs/diffs.md
// gives the outcome for every pair of kinds.
#pragma once

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

Construction::UnitPtr Consolidate(const View::Unit& base, const View::Unit& source, Construction::UnitFactory& factory);

// Uses the base up: it becomes the result, or is destroyed on failure.
Construction::UnitPtr ConsolidateInto(Construction::UnitPtr base, const View::Unit& source,
                                      Construction::UnitFactory& factory);

}  // namespace Ryn::Util
