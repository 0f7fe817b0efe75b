// Applies a diff, computed or made by hand, to an object. The result is a new tree that shares nothing with either.
#pragma once

#include <memory>
#include <optional>

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// The diff's top unit must bear "PackedDiff". Every error comes out as `ErrorCode::MergeFailed`, with the cause as its
// inner error and the dumps of both trees in its message.
Construction::UnitPtr Merge(const View::Unit& object, const View::Unit& diff, Construction::UnitFactory& factory);

// The steps of a merge, which call each other for nested units. Their errors are not wrapped.

Construction::UnitPtr InternalMerge(const View::Unit& object, const View::Unit& diff,
                                    Construction::UnitFactory& factory, bool requirePackedDiff = false);

// The new value, without traits. It always has the diff's kind.
Construction::UnitPtr MergeValues(const View::Unit& object, const View::Unit& diff, Construction::UnitFactory& factory);

// Gives `result` the object's traits as the diff changes them, and the traits that the diff adds.
void MergeTraits(const View::Unit& object, const View::Unit& diff, Construction::Unit& result,
                 Construction::UnitFactory& factory);

// The elements marked "Added", then the object's elements whose value is not among those marked "Removed".
Construction::UnitPtr ApplyArrayUpdate(const View::ArrayValue& object, const View::ArrayValue& diff,
                                       Construction::UnitFactory& factory);
Construction::UnitPtr ApplyCompositeUpdate(const View::CompositeValue& object, const View::CompositeValue& diff,
                                           Construction::UnitFactory& factory);

// While one that plans is the innermost open on a thread, each composite of our own in a diff is read once for the
// properties that the second pass of its update can make something of, and an update that applies it again visits
// only those: a plain entry for traits is applied to every trait of its name, and would otherwise cost its whole size
// each time. Plans are known by the composite's address, so only a merge whose entries live as long as the scope may
// open one that plans; a merge that reads a diff of another implementation, whose units may be copies made for one
// call, opens one that doesn't, for all that lies below it. A scope that plans, opened inside one that plans, reads
// entries that lie in that one's diff, and so shares its plans: an entry applied to every trait of its name meets the
// traits of their units in a scope of its own each time. A merge opens one that doesn't first, so that what it learns
// is its own. Closing the outermost scope of those that share forgets what they learnt.
class UpdatePlans {
 public:
  explicit UpdatePlans(bool plans);
  ~UpdatePlans();

  UpdatePlans(const UpdatePlans&) = delete;
  UpdatePlans& operator=(const UpdatePlans&) = delete;

  struct Plans;
  // Those of the innermost scope, or of the scope whose plans it shares, or null if none is open or it doesn't plan.
  static Plans* Open();

 private:
  UpdatePlans* outer_;
  bool plans_;
  // The outermost of the scopes that share with this one, which holds their plans. Known at once, as scopes nest as
  // deep as the traits that they read.
  UpdatePlans* holder_;
  std::unique_ptr<Plans> learnt_;  // Made when an update first asks.
};

// An item of another implementation, even in a list of ours, may hand out for each call a unit that our factory copied,
// and that goes when the call is over; and so may a unit of another implementation in an item of ours, for what it
// shows inside. Plans are closed for all that is read below either.
class PlansClosedBelow {
 public:
  explicit PlansClosedBelow(const View::Trait& item);
  explicit PlansClosedBelow(const View::Property& item);

 private:
  explicit PlansClosedBelow(bool ours) {
    if (!ours)
      closed_.emplace(false);
  }

  std::optional<UpdatePlans> closed_;
};

}  // namespace Ryn::Util
