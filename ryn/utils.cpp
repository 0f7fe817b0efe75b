// The trait and the property utilities.
#include <utility>
#include <vector>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/stack_guard.h"
#include "ryn/construction/factories.h"
#include "ryn/name_message.h"
#include "ryn/own_holders.h"
#include "ryn/trait_list.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {

using Common::ErrorCode;
using Common::MessageKey;
using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

// Looks up, adds, removes and copies the traits and properties of units. Searches hand a callback
// to the collection and mostly keep a flag or an address from it, while changes go straight into
// the collections of a unit under construction. Units and collections recognised as our own
// holders take a direct path, and others go through the virtual interface. Because a foreign or
// decorated collection may hand out items that live only for the call, several functions have one
// form that returns a reference and another that works inside the callback.
constexpr Common::SourceFile ThisFile{"ryn/utils.cpp", 0xA6FE40D1C337F18D};

[[noreturn]] void ThrowPropertyNotFound(const Title& name, const Common::ErrorLocation& location) {
  throw ModuleError(
      MakeTracedError(ErrorCode::PropertyNotFound, FormatNameMessage(MessageKey::PropertyNotFound, name), location));
}

// Keeps the address of what the composite hands out, so the result is good only where the
// composite stores its properties; one made for a single call leaves nothing to point to. Null
// means that the name wasn't found. A const `Property` goes with a view, a mutable one with a
// value under construction.
template <class Property, class Composite>
Property* FindIn(Composite& composite, const Title& name) {
  Property* found = nullptr;
  auto resolver = MakeProcessor<Property>([&](Property& property) { found = &property; });
  composite.Find(name, resolver);
  return found;
}

// Reaches our own holder without a visit. Whatever that doesn't recognise goes to `ExpectValue`,
// which raises the type mismatch if the unit is no composite.
Construction::CompositeValue& CompositeOf(Construction::Unit& unit) {
  if (auto* own = OwnValueOf<CompositeValueHolder>(unit))
    return *own;
  return ExpectValue<Kind::Composite>(unit);
}

// Goes through every element and property below a unit, at any depth.
class TraitRemover final : public Construction::NullVisitor {
 public:
  // The name is borrowed and read again at each unit, so it must stay alive for the whole walk.
  explicit TraitRemover(const Title& name) : name_(name) {}

  void Process(Construction::Unit& unit) {
    // `Process`, `Accept` and `Visit` call each other once per level of the tree, so a deep tree
    // is stopped here before it exhausts the stack.
    Common::CheckStackDepth();
    // Only the unit's own traits are searched. The walk goes on into elements and properties but
    // not into trait values, so a trait of this name nested inside another trait's value stays.
    total_ += RemoveTrait(unit, name_);
    unit.Accept(*this);
  }

  void Visit(Construction::ArrayValue& array) override {
    auto processor = MakeProcessor<Construction::Unit>([&](Construction::Unit& element) { Process(element); });
    array.ForEach(processor);
  }

  void Visit(Construction::CompositeValue& composite) override {
    auto processor =
        MakeProcessor<Construction::Property>([&](Construction::Property& property) { Process(property.GetValue()); });
    composite.ForEach(processor);
  }

  std::uint32_t GetTotal() const { return total_; }

 private:
  const Title& name_;
  std::uint32_t total_ = 0;
};

// The only trait of the name, or an error. Where `kept` is given and the traits may be gone once the enumeration moves
// on, the first is copied there, since only the end of the traits tells that it was the only one.
const View::Unit& FindUniqueTrait(const View::Traits& traits, const Title& name, UnitPtr* kept) {
  // Traits in our own collection stay where they are, even behind a sieve, so their address will
  // do and the copy is spared.
  if (kept != nullptr && IsOwnOrSievedOwn(traits))
    kept = nullptr;
  const View::Unit* found = nullptr;
  // The lambda returns nothing, so the enumeration runs on past the first match; that is how a
  // second one gets noticed and raises the error.
  auto process = MakeProcessor<const View::Trait>([&](const View::Trait& trait) {
    if (found != nullptr)
      throw ModuleError(MakeErrorWide(ErrorCode::TraitNotUnique, FormatNameMessage(MessageKey::TraitNotUnique, name),
                                      ThisFile.At("Process", 117)));
    if (kept != nullptr) {
      *kept = CopyUnit(trait.GetValue(), *Construction::GetInMemoryUnitFactory());
      // From here on the result refers to the copy, so it lives as long as the caller's `kept`.
      found = kept->get();
    } else {
      found = &trait.GetValue();
    }
  });
  traits.ForEachNamed(name, process);
  if (found == nullptr)
    throw ModuleError(MakeErrorWide(ErrorCode::TraitNotFound, FormatNameMessage(MessageKey::TraitNotFound, name),
                                    ThisFile.At("GetUniqueTraitByName", 845)));
  return *found;
}

}  // namespace

// Traits

bool HasAnyTrait(const View::Unit& unit) {
  if (IsKnownEmpty(unit.GetTraits()))
    return false;
  bool found = false;
  // The assignment yields true, which ends the enumeration at the first trait.
  ForEachTrait(unit, [&](const View::Trait&) { return found = true; });
  return found;
}

bool HasTrait(const View::Unit& unit, const Title& name) {
  bool found = false;
  ForEachTraitNamed(unit, name, [&](const View::Trait&) { return found = true; });
  return found;
}

// Descends through the properties of composites only. A trait on an array element isn't seen: for
// a composite whose property holds an array, the array's own traits count, but those of its
// elements don't.
bool HasTraitInTree(const View::Unit& unit, const Title& name) {
  Common::CheckStackDepth();
  if (HasTrait(unit, name))
    return true;
  bool found = false;
  WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& composite) {
    // Stopping at the first true matters for the result too, as the next property would overwrite
    // `found` with its own answer.
    ForEachProperty(composite,
                    [&](const View::Property& property) { return found = HasTraitInTree(property.GetValue(), name); });
  });
  return found;
}

// Several traits may share the name; one with an equal value is enough.
bool HasTraitWithValue(const View::Unit& unit, const Title& name, const View::Unit& value) {
  bool found = false;
  ForEachTraitNamed(unit, name,
                    [&](const View::Trait& trait) { return found = UnitValuesEqual(trait.GetValue(), value); });
  return found;
}

bool HasStringTrait(const View::Unit& unit, const Title& name, const Common::String& text) {
  return HasTraitWithValue(unit, name, Object<ComplexValueHolder<Kind::String>>(std::in_place, text));
}

bool IsSearchableArray(const View::Unit& unit) {
  // The kind is tested first, so the traits of other units aren't searched.
  return IsArray(unit) && HasTrait(unit, Title::FromLiteral("Searchable"));
}

// Gives no place for a copy, so the reference leads to the trait's value itself. Use it only on
// units that keep their traits; for others there is `WithUniqueTrait`.
const View::Unit& GetUniqueTraitByName(const View::Unit& unit, const Title& name) {
  return FindUniqueTrait(unit.GetTraits(), name, nullptr);
}

void WithUniqueTrait(const View::Unit& unit, const Title& name, ItemProcessor<const View::Unit>& processor) {
  // Holds the copy, if one is needed, until the processor is done. The processor runs only after
  // the whole enumeration has shown the trait to be unique.
  UnitPtr kept;
  processor.Process(FindUniqueTrait(unit.GetTraits(), name, &kept));
}

void AddTrait(Construction::Unit& unit, const Title& name, UnitPtr value, UnitFactory& factory) {
  unit.GetTraits().Add(factory.CreateTrait(name, std::move(value)));
}

void AddTraitCopy(Construction::Unit& unit, const Title& name, const View::Unit& value, UnitFactory& factory) {
  // The copy is complete before the unit's traits change, so `value` may come from the same unit.
  AddTrait(unit, name, CopyUnit(value, factory), factory);
}

void AddNilTrait(Construction::Unit& unit, const Title& name, UnitFactory& factory) {
  AddTrait(unit, name, factory.CreateNil(), factory);
}

std::uint32_t RemoveTrait(Construction::Unit& unit, const Title& name) { return unit.GetTraits().Remove(name); }

// Counts the top unit's traits too: an array with one such trait and three elements with two each
// gives 7.
std::uint32_t RemoveTraitEverywhere(Construction::Unit& unit, const Title& name) {
  TraitRemover remover(name);
  remover.Process(unit);
  return remover.GetTotal();
}

TraitAdder::TraitAdder(Construction::Unit& unit, UnitFactory& factory) : unit_(unit), factory_(factory) {}

// Also runs when an exception unwinds the caller, so the traits placed until then are still
// committed.
TraitAdder::~TraitAdder() { Finish(); }

void TraitAdder::Add(const Title& name, UnitPtr value) {
  Construction::Traits& traits = unit_.GetTraits();
  Place(traits, factory_.CreateTrait(name, std::move(value)));
}

void TraitAdder::Add(Construction::TraitPtr trait) { Place(unit_.GetTraits(), std::move(trait)); }

void TraitAdder::Place(Construction::Traits& traits, Construction::TraitPtr trait) {
  auto* own = AsOwn<TraitsHolder>(traits);
  // A foreign collection takes each trait at once, and a null trait is left to the collection's
  // own `Add`.
  if (own == nullptr || !trait)
    return traits.Add(std::move(trait));
  // Made at the first trait and bound to that collection. Later calls reuse it without comparing,
  // so the unit must keep the same traits collection while the adder lives.
  if (!own_)
    own_ = std::make_unique<TraitPlacer>(*own);
  own_->Add(std::move(trait));
}

// `own_` isn't reset, so the destructor commits again after an explicit call; `Commit` has to bear
// being repeated.
void TraitAdder::Finish() noexcept {
  if (own_)
    own_->Commit();
}

void CopyTraits(const View::Unit& source, Construction::Unit& target, UnitFactory& factory) {
  Common::CheckStackDepth();

  // `Add` can't be trusted to drop these copies: its bisection may miss a trait that is there. A view of the target's
  // traits is safe too, since the list is taken before anything is added.
  if (&source.GetTraits() == &std::as_const(target).GetTraits())
    return;
  TraitAdder adder(target, factory);
  if (IsOwnOrSievedOwn(source.GetTraits())) {
    // Pointers are enough here, as these traits outlive the enumeration. Each is copied only when
    // its turn to be added comes.
    const TraitList traits(source.GetTraits());
    for (const View::Trait* trait : traits.GetItems())
      adder.Add(trait->GetName(), CopyUnit(trait->GetValue(), factory));
  } else {
    // Any other collection may hand out traits that live only for the call, so each is copied there.
    for (Construction::TraitPtr& copy : CopyEachTrait(source.GetTraits(), factory))
      adder.Add(std::move(copy));
  }
  adder.Finish();
}

// Drops a trait only if both name and value agree: without "Like" of "a", a unit that also has
// "Like" of "b" keeps the latter. Only the top unit's traits are filtered.
UnitPtr CopyWithoutTrait(const View::Unit& source, const Title& name, const View::Unit& value, UnitFactory& factory) {
  UnitPtr copy = CopyUnitValue(source, factory);
  TraitAdder adder(*copy, factory);
  ForEachTrait(source, [&](const View::Trait& trait) {
    if (trait.GetName() != name || !UnitsEqual(trait.GetValue(), value))
      adder.Add(trait.GetName(), CopyUnit(trait.GetValue(), factory));
  });
  adder.Finish();
  return copy;
}

// Properties

const View::Property* FindProperty(const View::Unit& unit, const Title& name) {
  // Null means that the composite lacks the name; a unit of another kind raises the type mismatch
  // instead. The pointer is used after the visit, so the unit must store its properties rather
  // than make them for the visit.
  const View::Property* found = nullptr;
  WithExpectedValue<Kind::Composite>(
      unit, [&](const View::CompositeValue& composite) { found = FindPropertyInValue(composite, name); });
  return found;
}

Construction::Property* FindProperty(Construction::Unit& unit, const Title& name) {
  if (auto* own = OwnValueOf<CompositeValueHolder>(unit))
    return own->FindItem(name);
  return FindIn<Construction::Property>(ExpectValue<Kind::Composite>(unit), name);
}

const View::Property* FindPropertyInValue(const View::CompositeValue& value, const Title& name) {
  return FindIn<const View::Property>(value, name);
}

// Raises the type mismatch for a unit that is no composite, rather than answering false.
bool HasProperty(const View::Unit& unit, const Title& name) { return FindProperty(unit, name) != nullptr; }

bool HasProperty(const View::CompositeValue& value, const Title& name) {
  // The empty lambda is enough, since `WithProperty` itself tells whether the name was found, and
  // no pointer outlives the call.
  return WithProperty(value, name, [](const View::Property&) {});
}

void ThrowPropertyNotFound(const Title& name) {
  ThrowPropertyNotFound(name, ThisFile.At("CheckPropertyValidity", 660));
}

const View::Property& GetProperty(const View::CompositeValue& value, const Title& name) {
  return CheckPropertyValidity(FindPropertyInValue(value, name), name);
}

Construction::Property& GetProperty(Construction::Unit& unit, const Title& name) {
  return CheckPropertyValidity(FindProperty(unit, name), name);
}

// False means that the property is there without the trait; a missing property is an error. The
// test runs inside the callback, while the property is sure to exist.
bool PropertyHasTrait(const View::CompositeValue& value, const Title& propertyName, const Title& traitName) {
  bool found = false;
  const auto test = [&](const View::Property& property) { found = HasTrait(property.GetValue(), traitName); };
  if (!WithProperty(value, propertyName, test))
    ThrowPropertyNotFound(propertyName);
  return found;
}

void AddNilTraitToProperty(Construction::CompositeValue& value, const Title& propertyName, const Title& traitName,
                           UnitFactory& factory) {
  // Made before the look-up, so it is simply discarded if the property turns out to be missing.
  Construction::TraitPtr trait = factory.CreateTrait(traitName, factory.CreateNil());
  Construction::Property* property = FindIn<Construction::Property>(value, propertyName);
  if (property == nullptr)
    ThrowPropertyNotFound(propertyName, ThisFile.At("Visit", 341));
  property->GetValue().GetTraits().Add(std::move(trait));
}

void AddProperty(Construction::Unit& unit, Construction::PropertyPtr property) {
  CompositeOf(unit).Set(std::move(property));
}

void AddProperty(Construction::CompositeValue& value, Construction::PropertyPtr property) {
  value.Set(std::move(property));
}

void AddProperty(Construction::Unit& unit, const Title& name, UnitPtr content, UnitFactory& factory) {
  // The content is moved into the new property before the unit's kind is checked, so it is lost if
  // the mismatch is raised.
  AddProperty(unit, factory.CreateProperty(name, std::move(content)));
}

void AddProperty(Construction::CompositeValue& value, const Title& name, UnitPtr content, UnitFactory& factory) {
  AddProperty(value, factory.CreateProperty(name, std::move(content)));
}

void AddNilProperty(Construction::CompositeValue& value, const Title& name, UnitFactory& factory) {
  AddProperty(value, name, factory.CreateNil(), factory);
}

// Doesn't report whether the property was there, but a unit that is no composite raises the type
// mismatch.
void DeleteProperty(Construction::Unit& unit, const Title& name) { CompositeOf(unit).Remove(name); }

}  // namespace Ryn::Util
