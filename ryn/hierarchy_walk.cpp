/*
 * Turns a unit and the units nested in it into a stream of calls on a walker. At each unit the
 * guide gets a crossroad, through which it has the traits and the value reported; nested units
 * come back through `WalkUnitHierarchy` with the same guide and walker.
 */
#include "ryn/util/hierarchy_walk.h"

#include "common/stack_guard.h"
#include "ryn/own_holders.h"
#include "ryn/util/enumerate.h"

namespace Ryn::Util {
namespace {

// Turns one value into its event, followed by the events of what it holds.
struct HierarchyWalker {
  template <class Value>
  void operator()(const Value& value) const {
    ReportValue(walker, value.GetValue());
  }

  void operator()(const View::NilValue& /*value*/) const { walker.OnNil(); }

  void operator()(const View::ArrayValue& array) const {
    walker.OnArray();
    // Without `recurse` the walker can't tell a full array from an empty one.
    if (recurse)
      ForEachElement(array, [this](const View::Unit& element) { WalkUnitHierarchy(element, guide, walker); });
  }

  void operator()(const View::CompositeValue& composite) const {
    walker.OnComposite();
    if (!recurse)
      return;
    ForEachProperty(composite, [this](const View::Property& property) {
      // The name precedes the `BeginUnit` of the unit it names.
      walker.OnProperty(property.GetName());
      WalkUnitHierarchy(property.GetValue(), guide, walker);
    });
  }

  TraitValueGuide& guide;
  UnitWalker& walker;
  bool recurse;
};

class HierarchyWalkerCrossroad final : public TraitValueCrossroad {
 public:
  HierarchyWalkerCrossroad(TraitValueGuide& guide, UnitWalker& walker, const View::Unit& unit)
      : guide_(guide), walker_(walker), unit_(unit) {}

  void WalkValue(bool recurse) override { View::VisitValue(unit_, HierarchyWalker{guide_, walker_, recurse}); }

  // Takes no `recurse`: the units of traits are always walked.
  void WalkTraits() override {
    if (IsKnownEmpty(unit_.GetTraits()))
      return;
    ForEachTrait(unit_, [this](const View::Trait& trait) {
      walker_.OnTrait(trait.GetName());
      WalkUnitHierarchy(trait.GetValue(), guide_, walker_);
    });
  }

 private:
  TraitValueGuide& guide_;
  UnitWalker& walker_;
  const View::Unit& unit_;
};

}  // namespace

void WalkUnitHierarchy(const View::Unit& unit, TraitValueGuide& guide, UnitWalker& walker) {
  Common::CheckStackDepth();
  walker.BeginUnit();
  HierarchyWalkerCrossroad crossroad(guide, walker, unit);
  // The crossroad lives in this frame, so the guide must be done with it when `Choose` returns.
  guide.Choose(crossroad);
  walker.EndUnit();
}

}  // namespace Ryn::Util
