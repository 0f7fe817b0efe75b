// Updates of arrays and composites, as told by the markers on the diff's elements and properties.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "common/error.h"
#include "common/error_code.h"
#include "common/stack_guard.h"
#include "ryn/construction/factories.h"
#include "ryn/null_unit.h"
#include "ryn/own_holders.h"
#include "ryn/property_holder.h"
#include "ryn/update_plans.h"
#include "ryn/util/arithmetic.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/markers.h"
#include "ryn/util/merge.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"
#include "ryn/view/decorators.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

// Our own composite's `Set` refuses a null property with a record from this file, at this line. An update that
// gathers the properties for our composite refuses one with the very same record, as it did when each went in alone.
constexpr Common::SourceFile CompositeHolderFile{"ryn/composite_value_holder.cpp", 0xFFB2C315D03A8EE4};

struct StateUpdate {
  const Title* marker;
  void (*apply)(Modification::Unit& target, const View::Unit& operand);
};

// Only the first that a property bears is applied.
constexpr std::array<StateUpdate, 4> StateUpdates{{
    {&Marker::IncrementState, Increment},
    {&Marker::DecrementState, Decrement},
    {&Marker::BitwiseAndState, BitwiseAnd},
    {&Marker::BitwiseOrState, BitwiseOr},
}};

// Whether a view of the unit without some of its traits may hand out the others without looking at those that it
// hides: where the unit has many traits, and is ours throughout, as the plans of the merge find out once for each
// unit. A plain entry that meets many traits shows each of them its units, and a unit bearing a marker many times
// would otherwise be read whole for every trait.
bool SieveMaySkip(const View::Unit& unit) {
  constexpr std::size_t FewTraits = 16;
  const auto* own = IsOwnUnit(unit) ? AsOwn<TraitsHolder>(unit.GetTraits()) : nullptr;
  if (own == nullptr || own->GetItems().size() <= FewTraits)
    return false;
  UpdatePlans::Plans* plans = UpdatePlans::Open();
  return plans != nullptr && IsOursThroughout(unit, plans->findings.ownership);
}

// Only the top unit loses the marker.
UnitPtr CopyWithout(const View::Unit& unit, const Title& marker, UnitFactory& factory) {
  return CopyUnit(View::ExcludeTraitUnit(unit, marker, SieveMaySkip(unit)), factory);
}

using Markers = std::span<const Title* const>;

// The markers that give a name the result lacks the diff's state, a group at a time, in the order they are asked.
constexpr std::array<const Title*, 1> Declared{&Marker::StateDeclaration};
constexpr std::array<const Title*, 2> Counted{&Marker::IncrementState, &Marker::DecrementState};
constexpr std::array<const Title*, 2> Masked{&Marker::BitwiseAndState, &Marker::BitwiseOrState};
constexpr std::array<Markers, 3> StateGroups{Declared, Counted, Masked};

bool HasAnyInTree(const View::Unit& unit, Markers markers) {
  return std::ranges::any_of(markers, [&](const Title* marker) { return HasTraitInTree(unit, *marker); });
}

// A copy without these markers at any depth, or null if the unit has none of them in its tree.
UnitPtr CopyStrippedOf(const View::Unit& unit, Markers markers, UnitFactory& factory) {
  if (!HasAnyInTree(unit, markers))
    return nullptr;
  return StrippedOnce(unit, markers, factory, [&] {
    // A unit may bear a marker many times, and a plain entry shows it to every trait that it meets.
    UnitPtr copy = CopyOmittingPlainly(unit, markers, factory);
    if (!copy)
      copy = CopyUnit(unit, factory);
    for (const Title* marker : markers)
      RemoveTraitEverywhere(*copy, *marker);
    return copy;
  });
}

// What the diff makes of a property that the object has. Null leaves it out, at least until the second pass.
UnitPtr ResolveDiffProperty(const View::Unit& object, const View::Unit& diff, UnitFactory& factory) {
  if (!HasAnyTrait(diff))
    return InternalMerge(object, diff, factory);
  if (HasTrait(diff, Marker::Removed))
    return nullptr;
  if (HasTrait(diff, Marker::AddOrUpdate))
    return InternalMerge(object, View::ExcludeTraitUnit(diff, Marker::AddOrUpdate, SieveMaySkip(diff)), factory);
  if (HasTrait(diff, Marker::Added))
    return nullptr;
  if (HasTrait(diff, Marker::StateDeclaration))
    return CopyWithout(diff, Marker::StateDeclaration, factory);

  for (const StateUpdate& update : StateUpdates) {
    if (HasTrait(diff, *update.marker)) {
      UnitPtr state;
      WithUniqueTrait(diff, *update.marker, [&](const View::Unit& operand) {
        state = CopyUnit(object, factory);
        update.apply(*state, operand);
      });
      return state;
    }
  }
  return InternalMerge(object, diff, factory);
}

// The value of a container that the factory has just made.
template <class K>
Construction::ValueOf<K>& ValueOfNew(Construction::Unit& unit) {
  auto* value = CastValue<K>(unit);
  if (value == nullptr)
    Detail::ThrowTypeMismatch();
  return *value;
}

// The elements that an update removes, each a copy of the diff's element without its traits. An element of the object
// goes if its value equals that of any of them, which it is tested against in their order in the diff: each of them,
// or only those that share its hash.
class Removals {
 public:
  void Add(UnitPtr removal) { units_.push_back(std::move(removal)); }

  bool Remove(const View::Unit& element) {
    if (!index_)
      index_.emplace(units_.size(), Hashing::ValuesAlone, [&](std::size_t i) { return units_[i].get(); });
    return index_->Find(element, [&](std::size_t i) { return UnitValuesEqual(element, *units_[i]); });
  }

 private:
  std::vector<UnitPtr> units_;
  std::optional<UnitIndex> index_;  // Made when the first element is tested, once all have been added.
};

// The elements that an array update adds to nothing. The empty array comes from the factory, like every other unit.
UnitPtr AddedElements(const View::ArrayValue& diff, UnitFactory& factory) {
  const UnitPtr empty = factory.CreateArray();
  return ApplyArrayUpdate(ValueOfNew<Kind::Array>(*empty), diff, factory);
}

// What the diff makes of a name that the result lacks. With no state to update, a state marker only declares the
// value that the diff holds. "Removed" is not asked about here, so a removed array comes back; callers rely on that.
UnitPtr ResolveMissingProperty(const View::Unit& diff, UnitFactory& factory) {
  if (HasTrait(diff, Marker::AddOrUpdate))
    return CopyWithout(diff, Marker::AddOrUpdate, factory);
  for (const Markers group : StateGroups) {
    if (UnitPtr state = CopyStrippedOf(diff, group, factory))
      return state;
  }

  UnitPtr array;
  WithValue<Kind::Array>(diff, [&](const View::ArrayValue& elements) {
    array = AddedElements(elements, factory);
    CopyTraits(diff, *array, factory);
  });
  return array;
}

bool HasStateMarker(const View::Unit& unit) {
  return std::ranges::any_of(StateGroups, [&](const Markers group) {
    return std::ranges::any_of(group, [&](const Title* marker) { return HasTrait(unit, *marker); });
  });
}

// What `HasAnyInTree` tells of all the state groups together, for a unit of ours throughout. Only composites that hold
// properties are noted; the walk goes down the stack like the one it stands for.
bool HasStateMarkerInTree(const View::Unit& unit, Findings& findings) {
  Common::CheckStackDepth();
  if (HasStateMarker(unit))
    return true;
  bool marked = false;
  WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& value) {
    const CompositeValueHolder::Items properties = AsOwn<CompositeValueHolder>(value)->GetItems();
    if (properties.empty())
      return;
    if (const auto found = findings.stateMarked.find(&unit); found != findings.stateMarked.end()) {
      marked = found->second;
      return;
    }
    marked = std::ranges::any_of(properties, [&](const Construction::Property* property) {
      return HasStateMarkerInTree(property->GetValue(), findings);
    });
    findings.stateMarked.emplace(&unit, marked);
  });
  return marked;
}

// Whether the property can come out of the second pass: marked "Added", or with something for a name that the result
// lacks. False only where `ResolveMissingProperty` gives null, reading the same markers, and calls no factory.
bool MayComeLate(const View::Unit& diff, Findings& findings) {
  return HasTrait(diff, Marker::Added) || HasTrait(diff, Marker::AddOrUpdate) || IsArray(diff) ||
         HasStateMarkerInTree(diff, findings);
}

// A unit too deep for the stack that is left gives no plan, so that the error comes, if at all, where the plain
// passes raise it.
Plan MakePlan(const CompositeValueHolder& diff, Findings& findings) try {
  std::vector<std::size_t> places;
  const CompositeValueHolder::Items items = diff.GetItems();
  for (std::size_t place = 0; place < items.size(); ++place) {
    const Construction::Property& property = *items[place];
    if (typeid(property) != typeid(PropertyHolder))
      return std::nullopt;
    if (!IsOursThroughout(property.GetValue(), findings.ownership)) {
      // Hashed all the same, as hashing compares the units of traits down to the first unit that is not ours, and
      // such a unit is to see those calls whatever plans know.
      static_cast<void>(HashUnit(property.GetValue()));
      return std::nullopt;
    }
    if (MayComeLate(property.GetValue(), findings))
      places.push_back(place);
  }
  return places;
} catch (const Common::Error& error) {
  if (error.GetCode() != Common::ErrorCode::General)
    throw;
  return std::nullopt;
}

[[gnu::tls_model("initial-exec")]] constinit thread_local UpdatePlans* openPlans = nullptr;

}  // namespace

// What the update of an array reads of the diff's array, whose elements are all ours throughout: the places of the
// elements that it adds, and the removals with their index. Only copies of our own factory may stand for those that
// each update makes, as another factory sees each copy that it makes.
struct ArrayPlan {
  std::vector<std::size_t> added;
  Removals removals;
};

namespace {

// Null where an element is not ours throughout. Like a composite's, an array too deep for the stack that is left gives
// no plan.
std::unique_ptr<ArrayPlan> MakeArrayPlan(const ArrayValueHolder& diff, OwnershipKnown& ownership,
                                         UnitFactory& factory) try {
  const ArrayValueHolder::Items items = diff.GetItems();
  if (!std::ranges::all_of(items, [&](const Construction::Unit* item) { return IsOursThroughout(*item, ownership); }))
    return nullptr;
  auto plan = std::make_unique<ArrayPlan>();
  for (std::size_t place = 0; place < items.size(); ++place) {
    if (HasTrait(*items[place], Marker::Removed))
      plan->removals.Add(CopyUnitValue(*items[place], factory));
    else if (HasTrait(*items[place], Marker::Added))
      plan->added.push_back(place);
  }
  return plan;
} catch (const Common::Error& error) {
  if (error.GetCode() != Common::ErrorCode::General)
    throw;
  return nullptr;
}

}  // namespace

UpdatePlans::UpdatePlans(bool plans)
    : outer_(openPlans), plans_(plans), holder_(plans && outer_ != nullptr && outer_->plans_ ? outer_->holder_ : this) {
  openPlans = this;
}

UpdatePlans::~UpdatePlans() { openPlans = outer_; }

PlansClosedBelow::PlansClosedBelow(const View::Trait& item)
    : PlansClosedBelow(IsOwnTrait(item) && IsOwnUnit(item.GetValue())) {}

PlansClosedBelow::PlansClosedBelow(const View::Property& item)
    : PlansClosedBelow(IsOwnProperty(item) && IsOwnUnit(item.GetValue())) {}

UpdatePlans::Plans* UpdatePlans::Open() {
  if (openPlans == nullptr || !openPlans->plans_)
    return nullptr;
  UpdatePlans& holder = *openPlans->holder_;
  if (!holder.learnt_)
    holder.learnt_ = std::make_unique<Plans>();
  return holder.learnt_.get();
}

KeptCopy* KeptCopyFor(const View::Unit& unit, std::span<const Title* const> markers, UnitFactory& factory) try {
  static UnitFactory* const inMemory = Construction::GetInMemoryUnitFactory();
  UpdatePlans::Plans* plans = &factory == inMemory ? UpdatePlans::Open() : nullptr;
  if (plans == nullptr)
    return nullptr;
  // The view is made anew on the stack for each trait; what it shows is a function of the unit and the marker.
  const View::Unit* named = &unit;
  const Title* hidden = nullptr;
  if (const auto* view = AsOwn<View::ExcludeTraitUnit>(unit)) {
    const auto* sieve = AsOwn<View::SieveTraits>(view->GetTraits());
    if (sieve == nullptr || sieve->GetName() != Marker::AddOrUpdate)
      return nullptr;
    named = &view->GetInner();
    hidden = &Marker::AddOrUpdate;
  }
  if (!IsOwnUnit(*named))
    return nullptr;
  KeptCopy& kept = plans->stripped[{{named, hidden}, markers.data()}];
  if (kept.meetings < KeptCopy::KeptAt && ++kept.meetings == KeptCopy::KeptAt)
    kept.ours = IsOursThroughout(*named, plans->findings.ownership);
  return &kept;
} catch (const std::bad_alloc&) {
  return nullptr;
}

UnitPtr CopyKept(const Construction::Unit& kept, UnitFactory& factory) try {
  return CopyOwnAsItStands(kept, factory);
} catch (const std::bad_alloc&) {
  return nullptr;
} catch (const Common::Error& error) {
  if (error.GetCode() != Common::ErrorCode::General)
    throw;
  return nullptr;
}

namespace {

// Null where the update is to visit every property of the diff.
const std::vector<std::size_t>* PlanFor(const CompositeValueHolder* diff) {
  UpdatePlans::Plans* plans = diff != nullptr ? UpdatePlans::Open() : nullptr;
  if (plans == nullptr)
    return nullptr;
  return PlanIn(plans->byDiff, diff, [&] { return MakePlan(*diff, plans->findings); });
}

// Null where the update is to read every element of the diff.
ArrayPlan* ArrayPlanFor(const ArrayValueHolder* diff, UnitFactory& factory) {
  static UnitFactory* const inMemory = Construction::GetInMemoryUnitFactory();
  const bool ours = diff != nullptr && &factory == inMemory;
  UpdatePlans::Plans* plans = ours ? UpdatePlans::Open() : nullptr;
  if (plans == nullptr)
    return nullptr;
  return PlanIn(plans->byArray, diff, [&] { return MakeArrayPlan(*diff, plans->findings.ownership, factory); });
}

}  // namespace

UnitPtr ApplyArrayUpdate(const View::ArrayValue& object, const View::ArrayValue& diff, UnitFactory& factory) {
  UnitPtr result = factory.CreateArray();
  Construction::ArrayValue& elements = ValueOfNew<Kind::Array>(*result);
  const auto add = [&](const View::Unit& element) { elements.PushBack(CopyWithout(element, Marker::Added, factory)); };
  const auto keep = [&](Removals& removals) {
    ForEachElement(object, [&](const View::Unit& element) {
      if (!removals.Remove(element))
        elements.PushBack(CopyUnit(element, factory));
    });
  };

  const auto* ownDiff = AsOwn<ArrayValueHolder>(diff);
  if (ArrayPlan* plan = ArrayPlanFor(ownDiff, factory)) {
    for (const std::size_t place : plan->added)
      add(*ownDiff->GetItems()[place]);
    keep(plan->removals);
    return result;
  }
  Removals removals;
  ForEachElement(diff, [&](const View::Unit& element) {
    if (HasTrait(element, Marker::Removed))
      removals.Add(CopyUnitValue(element, factory));
    else if (HasTrait(element, Marker::Added))
      add(element);
  });
  keep(removals);
  return result;
}

UnitPtr ApplyCompositeUpdate(const View::CompositeValue& object, const View::CompositeValue& diff,
                             UnitFactory& factory) {
  UnitPtr result = factory.CreateComposite();
  Construction::CompositeValue& properties = ValueOfNew<Kind::Composite>(*result);
  ReserveLike(properties, object);
  const auto put = [&](const Title& name, UnitPtr unit) {
    if (unit)
      AddProperty(properties, name, std::move(unit), factory);
  };

  ForEachProperty(object, [&](const View::Property& property) {
    const auto resolve = [&](const View::Property& change) {
      const PlansClosedBelow below(change);
      put(property.GetName(), ResolveDiffProperty(property.GetValue(), change.GetValue(), factory));
    };
    if (!WithProperty(diff, property.GetName(), resolve))
      put(property.GetName(), CopyUnit(property.GetValue(), factory));
  });

  // The second pass may put every name between two of the first's. Our own composite takes them all at once when the
  // pass is over, which is safe where the diff's names are known to be unique, as each is asked about only once.
  auto* own = AsOwn<CompositeValueHolder>(properties);
  const bool gathers = own != nullptr && AsOwn<CompositeValueHolder>(diff) != nullptr;
  std::vector<Construction::PropertyPtr> latecomers;
  const auto late = [&](const View::Property& change) {
    const PlansClosedBelow below(change);
    UnitPtr unit;
    if (HasTrait(change.GetValue(), Marker::Added))
      unit = CopyWithout(change.GetValue(), Marker::Added, factory);
    else if (!HasProperty(properties, change.GetName()))
      unit = ResolveMissingProperty(change.GetValue(), factory);
    if (!gathers)
      return put(change.GetName(), std::move(unit));
    if (unit)
      latecomers.push_back(factory.CreateProperty(change.GetName(), std::move(unit)));
    if (!latecomers.empty() && !latecomers.back())
      ThrowNullUnit(CompositeHolderFile.At("Set", 104));
  };
  // A plan leaves out reads of the result, which must be ours too.
  const auto* ownDiff = AsOwn<CompositeValueHolder>(diff);
  if (const std::vector<std::size_t>* plan = gathers ? PlanFor(ownDiff) : nullptr) {
    for (const std::size_t place : *plan)
      late(*ownDiff->GetItems()[place]);
  } else {
    ForEachProperty(diff, late);
  }
  if (gathers)
    own->SetAll(latecomers);
  return result;
}

}  // namespace Ryn::Util
