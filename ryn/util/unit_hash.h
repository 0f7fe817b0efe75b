// Hashes that equal units share, for looking up a unit among many without testing it against each one.
//
// Equal units hash alike: by `UnitValuesEqual` for the first function, by `UnitsEqual` for the second. The converse
// doesn't hold, so a look-up still tests every unit of its bucket with the equality itself. A hash that stops after
// some levels tells the containers below them apart only by kind, and arrays by size too; it is cheaper to compute,
// and its buckets are only as small as the units differ near their tops.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "ryn/view/unit.h"

namespace Ryn::Util {

// Nested units, elements and properties and the units of traits alike, each count one level.
inline constexpr unsigned AllLevels = std::numeric_limits<unsigned>::max();

// Enough for units that differ by the values inside them to hash apart, and cheap enough to compute again at every
// level of traits nested in traits.
inline constexpr unsigned NearLevels = 3;

// Leaves out the unit's own traits, but not those of the units inside it.
std::size_t HashUnitValue(const View::Unit& unit, unsigned levels = AllLevels);

std::size_t HashUnit(const View::Unit& unit, unsigned levels = AllLevels);

// The places of units in some list, by their hashes: filled, sorted once, and then asked.
class HashIndex {
 public:
  using Entry = std::pair<std::size_t, std::size_t>;  // A hash, and the place of the unit that has it.

  void Reserve(std::size_t count) { entries_.reserve(count); }
  void Add(std::size_t hash, std::size_t place) { entries_.emplace_back(hash, place); }
  void Sort();

  // The entries of this hash, in the order of their places.
  std::span<const Entry> Bucket(std::size_t hash) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace Ryn::Util
