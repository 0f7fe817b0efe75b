// What the placer of many traits reads of each trait once, as it takes the trait in, so that most steps of the search
// for the next one's place are decided without reading the trait that they probe. Those traits lie wherever the heap
// first put them, and in a large holder each read of one, and of its unit, waits for memory.
//
// A key only ever decides where the comparison of `Add` would give the same answer with no call that could be seen:
// both traits ours with units of ours, and the few shapes of those units whose order the key tells in full. Everything
// else is left to the comparison itself.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include <boost/unordered_map.hpp>

#include "ryn/composite_value_holder.h"
#include "ryn/view/unit.h"

namespace Ryn {

// A unit of ours, of a kind up to strings, without traits of its own and not a NaN.
bool IsPlainScalar(const View::Unit& unit);

// Unsigned order of the words is the order of the values: signed numbers are offset, and the sign of a double flips
// the rest of its bits, with the two zeros made one, as they are equal.
template <class Value>
std::uint64_t OrderWord(Value value) {
  if constexpr (std::is_same_v<Value, double>) {
    const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  } else if constexpr (std::is_signed_v<Value>) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) ^ (std::uint64_t{1} << 63);
  } else {
    return static_cast<std::uint64_t>(value);
  }
}

// Of the trait's name, and of a composite's first property's name, the first eight bytes, the first byte highest and
// zeros after the end; a word that orders a scalar, or a composite's first value, as its value does.
struct TraitKey {
  static constexpr std::uint8_t NoKind = 0xFF;

  std::uint64_t name = 0;
  std::uint64_t word = 0;
  std::uint64_t firstName = 0;
  std::uint32_t size = 0;           // For a composite: how many properties it has.
  std::uint32_t shape = 0;          // For a composite: which sequence of names it has, or 0 where that isn't known.
  std::uint8_t kind = NoKind;       // Of the unit, where it is ours; NoKind otherwise.
  std::uint8_t firstKind = NoKind;  // For a composite: that of its first property's value, where that is ours.
  bool ours : 1 = false;            // The trait is ours, so that reading its name calls nobody else's code.
  bool nameWhole : 1 = false;       // The name has at most eight bytes, so its word is all of it.
  bool worded : 1 = false;          // `word` is known: not for a NaN, nor for kinds of values that have no word.
  bool composite : 1 = false;       // A composite whose properties are all ours.
  bool firstNameWhole : 1 = false;
  bool plainValues : 1 = false;  // Every property's value is ours, without traits, up to a string and not a NaN.
};

// The sequences of property names that composites have, each known by a number from 1 on, so that keys tell that two
// composites have the same names. A sequence is checked against the first composite that had it, which must stay as it
// is, where it is, for as long as it is known: so only the composites of traits that stay are kept.
class CompositeShapes {
 public:
  // The number of the composite's sequence, or 0 where another sequence has its hash. A sequence that no composite
  // has had is given the next number, and the composite is kept as the first to have it until `Withdraw`. Throws
  // std::bad_alloc having kept nothing.
  std::uint32_t Take(const CompositeValueHolder& composite);
  // Forgets the sequence that the composite of the trait brought, if it was the first to have it.
  void Withdraw(const View::Trait& trait) noexcept;
  void Forget() noexcept;

 private:
  struct First {
    const CompositeValueHolder* composite;
    std::uint32_t shape;
  };

  boost::unordered_map<std::uint64_t, First> byHash_;
  std::uint32_t last_ = 0;
};

// Without `shapes`, no composite is known by its sequence of names, and nothing can throw. With them, throws
// std::bad_alloc, having kept nothing in them.
TraitKey KeyOfTrait(const View::Trait& trait, CompositeShapes* shapes);

// The order of the two traits that `Add` compares by, where their keys tell it; nothing otherwise. It may throw where
// that comparison would, as it guards the depth of the stack as the comparison of two composites does.
std::optional<std::weak_ordering> OrderByKeys(const TraitKey& left, const TraitKey& right);

}  // namespace Ryn
