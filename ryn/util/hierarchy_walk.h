// Replays a tree, depth first, as the events of a `UnitWalker`. At every unit a guide stands at a crossroad and decides
// which branches are walked, and in which order.
#pragma once

#include "common/non_copyable.h"
#include "ryn/util/unit_walker.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

class TraitValueCrossroad : public Common::NonCopyable {
 public:
  virtual ~TraitValueCrossroad() = default;

  // Without `recurse`, an array or a composite gives its one event and nothing of what it holds.
  virtual void WalkValue(bool recurse) = 0;
  virtual void WalkTraits() = 0;
};

class TraitValueGuide : public Common::NonCopyable {
 public:
  virtual ~TraitValueGuide() = default;
  virtual void Choose(TraitValueCrossroad& crossroad) = 0;
};

// The order of the stream, and the one that the accumulator expects.
class WalkValueFirstGuide final : public TraitValueGuide {
 public:
  void Choose(TraitValueCrossroad& crossroad) override {
    crossroad.WalkValue(true);
    crossroad.WalkTraits();
  }
};

void WalkUnitHierarchy(const View::Unit& unit, TraitValueGuide& guide, UnitWalker& walker);

}  // namespace Ryn::Util
