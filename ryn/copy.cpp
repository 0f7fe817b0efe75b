/*
 * Makes deep copies of units through a `UnitFactory`, so that the caller decides which
 * implementation the copy gets. A unit is copied in two parts, first its value and then its
 * traits, and containers recurse for each child. Two special paths read the lists of the library's
 * own holders directly: one leaves out traits of given names, the other takes over each list in
 * its present order. Where the first doesn't apply it returns null, while the second falls back on
 * the general copy.
 */
#include "ryn/util/copy.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/stack_guard.h"
#include "ryn/construction/factories.h"
#include "ryn/own_holders.h"
#include "ryn/traits_holder.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"
#include "ryn/util/value_getter.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

// The copies belong to no unit yet. If one of them throws, the vector destroys those made before
// it.
std::vector<Construction::TraitPtr> CopyEachTrait(const View::Traits& traits, UnitFactory& factory) {
  std::vector<Construction::TraitPtr> copies;
  auto copy = MakeProcessor<const View::Trait>([&](const View::Trait& trait) {
    copies.push_back(factory.CreateTrait(trait.GetName(), CopyUnit(trait.GetValue(), factory)));
  });
  traits.ForEach(copy);
  return copies;
}

UnitPtr CopyUnit(const View::Unit& source, UnitFactory& factory) {
  UnitPtr copy = CopyUnitValue(source, factory);
  if (HasAnyTrait(source))
    CopyTraits(source, *copy, factory);
  return copy;
}

// Null is no failure: it says that this path doesn't apply, and the caller has to copy in another
// way. That is settled before anything is built. The factory must be the shared in-memory one, and
// the source one of our own units with only plain traits.
UnitPtr CopyOmittingPlainly(const View::Unit& source, std::span<const Title* const> names, UnitFactory& factory) {
  // Another factory sees each copy that it is asked for, those of the traits left out included.
  static UnitFactory* const inMemory = Construction::GetInMemoryUnitFactory();
  if (&factory != inMemory)
    return nullptr;
  const auto* own = IsOwnUnit(source) ? AsOwn<TraitsHolder>(source.GetTraits()) : nullptr;
  if (own == nullptr || !own->HoldsOnlyPlainTraits())
    return nullptr;
  UnitPtr copy = CopyUnitValue(source, factory);
  const TraitSpan all = own->GetItems();
  if (all.empty())
    return copy;
  // The traits of each name lie together; the others are copied as a whole copy copies them.
  std::vector<TraitSpan> omitted;
  for (const Title* name : names) {
    // An empty run is dropped, since its pointer needn't lie within `all`, and both the sort and
    // the offsets below rely on that.
    if (const TraitSpan named = own->FindNamed(*name); !named.empty())
      omitted.push_back(named);
  }
  // The names come in the caller's order. All runs lie in one list, so sorting them by address
  // puts them in list order.
  std::ranges::sort(omitted, {}, [](TraitSpan run) { return run.data(); });
  Common::CheckStackDepth();
  TraitAdder adder(*copy, factory);
  const auto copyAll = [&](TraitSpan traits) {
    for (const View::Trait* trait : traits)
      adder.Add(trait->GetName(), CopyUnit(trait->GetValue(), factory));
  };
  // The index of the first trait not yet dealt with. Of six traits with runs at 1-2 and at 4 left
  // out, the loop copies 0, moves on to 3, copies 3 and moves on to 5; the call after the loop
  // copies 5.
  std::size_t next = 0;
  for (const TraitSpan run : omitted) {
    const auto begin = static_cast<std::size_t>(run.data() - all.data());
    // The same run again begins before `next`, and `begin - next` would wrap around to a huge
    // count.
    if (begin < next)
      continue;  // A name given twice.
    copyAll(all.subspan(next, begin - next));
    next = begin + run.size();
  }
  copyAll(all.subspan(next));
  adder.Finish();
  return copy;
}

namespace {

// The steps of `CopyOwnAsItStands`, apart, so that each level of a deep tree takes no more stack than a plain copy.
[[gnu::noinline]] UnitPtr CopyOwnCompositeAsItStands(const CompositeValueHolder& source, UnitFactory& factory) {
  UnitPtr copy = factory.CreateComposite();
  Construction::CompositeValue& target = ExpectValue<Kind::Composite>(*copy);
  ReserveLike(target, source);
  // Children go through `CopyOwnAsItStands` again, so the traits at every level below get the same
  // treatment.
  for (const Construction::Property* property : source.GetItems())
    target.Set(factory.CreateProperty(property->GetName(), CopyOwnAsItStands(property->GetValue(), factory)));
  return copy;
}

[[gnu::noinline]] UnitPtr CopyOwnArrayAsItStands(const ArrayValueHolder& source, UnitFactory& factory) {
  UnitPtr copy = factory.CreateArray();
  Construction::ArrayValue& target = ExpectValue<Kind::Array>(*copy);
  ReserveLike(target, source);
  for (const Construction::Unit* element : source.GetItems())
    target.PushBack(CopyOwnAsItStands(*element, factory));
  return copy;
}

[[gnu::noinline]] void CopyOwnTraitsAsItStands(TraitSpan traits, TraitsHolder& target, UnitFactory& factory) {
  // The target is touched only when all copies exist, so a copy that throws leaves it without
  // traits.
  std::vector<Construction::TraitPtr> copies;
  copies.reserve(traits.size());
  for (const View::Trait* trait : traits)
    copies.push_back(factory.CreateTrait(trait->GetName(), CopyOwnAsItStands(trait->GetValue(), factory)));
  target.TakeInOrder(std::move(copies));
}

}  // namespace

// Only our own composites and arrays are rebuilt from their lists. Any other value, a foreign
// container included, goes through `CopyUnitValue`.
UnitPtr CopyOwnAsItStands(const View::Unit& source, UnitFactory& factory) {
  // Checked for plain data too, because a trait's unit may bear traits in turn, and such a chain
  // can grow deep without any container.
  Common::CheckStackDepth();
  UnitPtr copy;
  if (const auto* composite = OwnValueOf<CompositeValueHolder>(source))
    copy = CopyOwnCompositeAsItStands(*composite, factory);
  else if (const auto* array = OwnValueOf<ArrayValueHolder>(source))
    copy = CopyOwnArrayAsItStands(*array, factory);
  else
    copy = CopyUnitValue(source, factory);
  const auto* own = AsOwn<TraitsHolder>(source.GetTraits());
  auto* target = AsOwn<TraitsHolder>(copy->GetTraits());
  // Handing the list over needs our own collection on both sides. The source may be foreign, and
  // so may the unit that the factory made.
  if (own != nullptr && target != nullptr) {
    if (!own->GetItems().empty())
      CopyOwnTraitsAsItStands(own->GetItems(), *target, factory);
  } else if (HasAnyTrait(source)) {
    CopyTraits(source, *copy, factory);
  }
  return copy;
}

UnitPtr CopyUnitValue(const View::Unit& source, UnitFactory& factory) {
  UnitPtr copy;
  View::VisitValue(source, [&](const auto& value) { copy = CopyValue(value, factory); });

  // A caller's own unit that shows no value has nothing to copy.
  if (!copy)
    Detail::ThrowTypeMismatch();
  return copy;
}

// A value doesn't show the traits of its unit, so those of the array itself are left to the
// caller. The elements keep theirs, through `CopyUnit`.
UnitPtr CopyArrayValue(const View::ArrayValue& source, UnitFactory& factory) {
  Common::CheckStackDepth();
  UnitPtr copy = factory.CreateArray();
  Construction::ArrayValue& target = ExpectValue<Kind::Array>(*copy);
  ReserveLike(target, source);
  ForEachElement(source, [&](const View::Unit& element) { target.PushBack(CopyUnit(element, factory)); });
  return copy;
}

UnitPtr CopyCompositeValue(const View::CompositeValue& source, UnitFactory& factory) {
  Common::CheckStackDepth();
  UnitPtr copy = factory.CreateComposite();
  Construction::CompositeValue& target = ExpectValue<Kind::Composite>(*copy);
  ReserveLike(target, source);
  ForEachProperty(source, [&](const View::Property& property) {
    UnitPtr content = CopyUnit(property.GetValue(), factory);
    // `Set` replaces a property of the same name, so if a source shows a name twice, the later one
    // stays.
    target.Set(factory.CreateProperty(property.GetName(), std::move(content)));
  });
  return copy;
}

}  // namespace Ryn::Util
