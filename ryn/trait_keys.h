// What the placer of many traits reads of each trait once, as it takes the trait in, so that most steps of the search
// for the next one's place are decided without reading the trait that they probe. Those traits lie wherever the heap
// first put them, and in a large holder each read of one, and of its unit, waits for memory.
//
// A key only ever decides where the comparison of `Add` would give the same answer with no call that could be seen:
// both traits ours with units of ours, and the few shapes of those units whose order the key tells in full. Everything
// else is left to the comparison itself.
#pragma once

#include <array>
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

// For a unit of ours, its kind, and for a nil, a truth value or a number that is not a NaN, a word as `OrderWord` makes
// it; nothing for any other unit. Only the unit's class is looked at to tell.
void KindAndWordOf(const View::Unit& unit, std::uint8_t& kind, std::uint64_t& word, bool& worded);

// The first eight bytes of a text, the first byte highest and zeros after the end, and whether the text ends within
// them: where the words of two texts differ, they order the texts.
struct Prefix {
  std::uint64_t bytes = 0;
  bool whole = false;
};
Prefix PrefixOf(const char* text);

// Whether two composites have the same names in the same order.
bool SameSequences(CompositeValueHolder::Items left, CompositeValueHolder::Items right);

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

// Of the trait's name, and of a composite's first property's name: the first eight bytes, the first byte highest and
// zeros after the end, and for a longer name its number among the names that the placer has met. For a scalar, and for
// a composite's first value, a word that orders it as its value does.
struct TraitKey {
  static constexpr std::uint8_t NoKind = 0xFF;

  std::uint64_t name = 0;
  std::uint64_t word = 0;  // The scalar's, or the composite's first value's.
  std::uint64_t firstName = 0;
  std::uint32_t nameNumber = 0;       // 0 where it isn't known.
  std::uint32_t firstNameNumber = 0;  // 0 where it isn't known.
  std::uint32_t size = 0;             // For a composite: how many properties it has.
  std::uint32_t shape = 0;            // For a composite: which sequence of names it has, or 0 where that isn't known.
  std::uint8_t kind = NoKind;         // Of the unit, where it is ours; NoKind otherwise.
  std::uint8_t firstKind = NoKind;    // For a composite: that of its first property's value, where that is ours.
  bool ours : 1 = false;              // The trait is ours, so that reading its name calls nobody else's code.
  bool nameWhole : 1 = false;         // The name has at most eight bytes, so its word is all of it.
  bool worded : 1 = false;            // `word` is known: not for a NaN, nor for kinds of values that have no word.
  bool composite : 1 = false;         // A composite whose properties are all ours.
  bool firstNameWhole : 1 = false;
  bool plainValues : 1 = false;  // Every property's value is ours, without traits, up to a string and not a NaN.
};

// The names longer than a key holds, and the sequences of property names that composites have, each known by a number
// from 1 on, so that keys tell that two are the same. Each is checked against the first that had it, which must stay
// as it is, where it is, for as long as it is known: so what the key of a trait brought is kept only once the trait
// stays.
class KeyTables {
 public:
  // The number of the name or the sequence, or 0 where another has its hash. One that is new is given the next
  // number. Throws std::bad_alloc having kept nothing.
  std::uint32_t NumberOfName(const char* text);
  std::uint32_t NumberOfSequence(const CompositeValueHolder& composite);

  // What the last key brought that was new stays, or goes. Neither calls anything of any unit.
  void Keep() noexcept;
  void Withdraw() noexcept;
  void Forget() noexcept;

 private:
  struct FirstName {
    const char* text;
    std::uint32_t number;
  };
  struct FirstSequence {
    const CompositeValueHolder* composite;
    std::uint32_t number;
  };

  boost::unordered_map<std::uint64_t, FirstName> names_;
  boost::unordered_map<std::uint64_t, FirstSequence> sequences_;
  std::uint32_t lastNumber_ = 0;
  // The one that the last look-up found, as most traits of a long run have the name of the one before.
  const FirstName* lastName_ = nullptr;
  // What the key being made brought: two names and a sequence at most.
  std::array<std::uint64_t, 2> newNames_{};
  std::size_t newNameCount_ = 0;
  std::optional<std::uint64_t> newSequence_;
};

// Without `tables`, no long name nor sequence of names is known, and nothing can throw. With them, throws
// std::bad_alloc, having kept nothing in them; what the key brought to them stays only once it is kept.
TraitKey KeyOfTrait(const View::Trait& trait, KeyTables* tables);

// Whether the keys of two composites guard the depth of the stack as their comparison does. Plain composites of one
// sequence of names, which are sorted with plain units, are compared without: nothing in them lies deeper.
enum class StackGuard { AsTheComparison, None };

// The order of the two traits that `Add` compares by, where their keys tell it; nothing otherwise. With
// `StackGuard::AsTheComparison`, it may throw where that comparison would.
std::optional<std::weak_ordering> OrderByKeys(const TraitKey& left, const TraitKey& right,
                                              StackGuard guard = StackGuard::AsTheComparison);

}  // namespace Ryn
