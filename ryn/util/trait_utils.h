// Asking about the traits of a unit, and changing them.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

#include "common/string.h"
#include "ryn/construction/unit_factory.h"

namespace Ryn {
class TraitPlacer;
}  // namespace Ryn

namespace Ryn::Util {

bool HasAnyTrait(const View::Unit& unit);
bool HasTrait(const View::Unit& unit, const Title& name);

// Also looks below the unit, but through properties only: not into arrays, and not into traits.
bool HasTraitInTree(const View::Unit& unit, const Title& name);

// Both compare values alone: the traits of the trait's unit and of `value` are ignored.
bool HasTraitWithValue(const View::Unit& unit, const Title& name, const View::Unit& value);
bool HasStringTrait(const View::Unit& unit, const Title& name, const Common::String& text);

// An array that bears the trait "Searchable".
bool IsSearchableArray(const View::Unit& unit);

// Raises `ErrorCode::TraitNotFound` or `ErrorCode::TraitNotUnique` unless there is exactly one. The reference doesn't
// suit a unit whose traits live only for the call that hands them out; the next one lends the trait's unit instead.
const View::Unit& GetUniqueTraitByName(const View::Unit& unit, const Title& name);
void WithUniqueTrait(const View::Unit& unit, const Title& name, ItemProcessor<const View::Unit>& processor);

template <std::invocable<const View::Unit&> Function>
void WithUniqueTrait(const View::Unit& unit, const Title& name, Function function) {
  auto processor = MakeProcessor<const View::Unit>(function);
  WithUniqueTrait(unit, name, processor);
}

// A trait equal to one that the unit has is dropped.
void AddTrait(Construction::Unit& unit, const Title& name, Construction::UnitPtr value,
              Construction::UnitFactory& factory);
void AddTraitCopy(Construction::Unit& unit, const Title& name, const View::Unit& value,
                  Construction::UnitFactory& factory);
void AddNilTrait(Construction::Unit& unit, const Title& name, Construction::UnitFactory& factory);

// Adds traits to a unit in turn, with the outcome of one `Add` after the other and its errors at the same moments. A
// collection of our own takes them through a `TraitPlacer`, so that many of them don't cost a shift of the list each,
// and is given them at `Finish`, or when the adder goes on an error, so that what was added before the error stays.
// Any other collection is given each one as it comes.
//
// Until then nothing else may change the unit's traits, nor walk them: the first few go into the list at once, and the
// placer counts on the list that it found.
class TraitAdder {
 public:
  TraitAdder(Construction::Unit& unit, Construction::UnitFactory& factory);
  TraitAdder(const TraitAdder&) = delete;
  TraitAdder& operator=(const TraitAdder&) = delete;
  ~TraitAdder();

  // Makes the calls of `AddTrait`, in its order, but for the last where the collection is ours.
  void Add(const Title& name, Construction::UnitPtr value);
  void Add(Construction::TraitPtr trait);

  void Finish() noexcept;

 private:
  void Place(Construction::Traits& traits, Construction::TraitPtr trait);

  Construction::Unit& unit_;
  Construction::UnitFactory& factory_;
  std::unique_ptr<TraitPlacer> own_;
};

// Both tell how many traits went. The second goes on through properties and elements, but not into traits.
std::uint32_t RemoveTrait(Construction::Unit& unit, const Title& name);
std::uint32_t RemoveTraitEverywhere(Construction::Unit& unit, const Title& name);

// Adds deep copies as `TraitAdder` does. From a unit to itself it changes nothing.
void CopyTraits(const View::Unit& source, Construction::Unit& target, Construction::UnitFactory& factory);

// A deep copy that lacks the traits of that name whose unit equals `value`, in value and in traits.
Construction::UnitPtr CopyWithoutTrait(const View::Unit& source, const Title& name, const View::Unit& value,
                                       Construction::UnitFactory& factory);

}  // namespace Ryn::Util
