// Applies a diff, computed or made by hand, to an object. The result is a new tree that shares nothing with either.
#pragma once

#include <memory>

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

// While one is open on a thread, each composite of our own in a diff is read once for the properties that the second
// pass of its update can make something of, and an update that applies it again visits only those: a plain entry for
// traits is applied to every trait of its name, and would otherwise cost its whole size each time. The diff must stay
// as it is until the scope closes, which forgets all that it learnt.
class UpdatePlans {
 public:
  UpdatePlans();
  ~UpdatePlans();

  UpdatePlans(const UpdatePlans&) = delete;
  UpdatePlans& operator=(const UpdatePlans&) = delete;

  struct Plans;
  // Those of the innermost scope that is open on the thread, if any.
  static Plans* Open();

 private:
  UpdatePlans* outer_;
  std::unique_ptr<Plans> plans_;  // Made when an update first asks.
};

}  // namespace Ryn::Util
