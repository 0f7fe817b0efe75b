#include "ryn/util/equality.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "common/stack_guard.h"
#include "ryn/trait_list.h"
#include "ryn/util/binary_value_operation.h"
#include "ryn/util/pair_walkers.h"

namespace Ryn::Util {
namespace {

struct ValueComparator {
  template <class Left, class Right>
  void Apply(const Left& /*left*/, const Right& /*right*/) {
    equal = false;
  }

  template <class Value>
  requires DataKind<KindOf<Value>>
  void Apply(const Value& left, const Value& right) { equal = DataEqual<KindOf<Value>>(left, right); }

  void Apply(const View::NilValue& /*left*/, const View::NilValue& /*right*/) { equal = true; }
  void Apply(const View::ArrayValue& left, const View::ArrayValue& right) { equal = ArraysEqual(left, right); }
  void Apply(const View::CompositeValue& left, const View::CompositeValue& right) {
    equal = CompositesEqual(left, right);
  }

  bool equal = false;
};

// Stops at the first difference.
template <class Walker>
class EqualityChecker : public Walker {
 public:
  bool IsEqual() const { return equal_; }

 protected:
  bool StopUnless(bool equal) {
    equal_ = equal;
    return !equal;
  }

 private:
  bool equal_ = true;
};

class ArrayEqualityChecker final : public EqualityChecker<ArrayElementsWalker> {
 public:
  bool OnPair(const View::Unit& left, const View::Unit& right) override { return StopUnless(UnitsEqual(left, right)); }
  bool OnLeftOverflow(const View::Unit& /*left*/) override { return StopUnless(false); }
  bool OnRightOverflow(const View::Unit& /*right*/) override { return StopUnless(false); }
};

class CompositeEqualityChecker final : public EqualityChecker<CompositePropertyWalker> {
 public:
  bool OnPair(const View::Property& left, const View::Property& right) override {
    return StopUnless(UnitsEqual(left.GetValue(), right.GetValue()));
  }
  bool OnLeftOnly(const View::Property& /*left*/) override { return StopUnless(false); }
  bool OnRightOnly(const View::Property& /*right*/) override { return StopUnless(false); }
};

// For an index of the units of a run's traits.
auto UnitsOf(TraitSpan run) {
  return [run](std::size_t place) { return &OwnUnitOf(*run[place]); };
}

// Whether two runs of traits of one name are equal as sets.
//
// No pair of units is tested twice. Testing inclusion in both directions would double the work at every level of
// nested traits, and a blob of a kilobyte would never finish loading.
bool RunsEqual(TraitSpan left, TraitSpan right) {
  const auto equal = [&](std::size_t l, std::size_t r) {
    return UnitsEqual(left[l]->GetValue(), right[r]->GetValue());
  };

  std::size_t inStep = 0;
  while (inStep < std::min(left.size(), right.size()) && equal(inStep, inStep))
    ++inStep;
  if (inStep == left.size() && inStep == right.size())
    return true;
  if (left.size() == 1 && right.size() == 1)
    return false;

  // The same traits can be stored in another order, or one of them twice, when the order of their units has a cycle.
  // Each left trait is tested against the right ones that may equal it, in their order: all of them, or those that
  // share its hash.
  const UnitIndex inRight(right.size(), Hashing::WholeUnits, UnitsOf(right));
  std::vector<bool> paired(right.size());
  for (std::size_t l = inStep; l < left.size(); ++l) {
    bool found = false;
    inRight.Find(OwnUnitOf(*left[l]), [&](std::size_t r) {
      const bool endedTheSteps = l == inStep && r == inStep;
      if (!endedTheSteps && equal(l, r))
        found = paired[r] = true;
      return false;
    });
    if (!found)
      return false;
  }

  std::optional<UnitIndex> inLeft;
  const TraitSpan steps = left.first(inStep);
  for (std::size_t r = inStep; r < right.size(); ++r) {
    if (paired[r])
      continue;
    if (!inLeft)
      inLeft.emplace(steps.size(), Hashing::WholeUnits, UnitsOf(steps));
    if (!inLeft->Find(OwnUnitOf(*right[r]), [&](std::size_t l) { return equal(l, r); }))
      return false;
  }
  return true;
}

bool CollectionsEqual(const View::Traits& left, const View::Traits& right) {
  Common::CheckStackDepth();
  const TraitList leftTraits(left);
  const TraitList rightTraits(right);
  TraitSpan leftRest = leftTraits.GetItems();
  TraitSpan rightRest = rightTraits.GetItems();
  while (!leftRest.empty() && !rightRest.empty()) {
    if (leftRest.front()->GetName() != rightRest.front()->GetName())
      return false;
    if (!RunsEqual(TakeRun(leftRest), TakeRun(rightRest)))
      return false;
  }
  return leftRest.empty() && rightRest.empty();
}

}  // namespace

bool UnitsEqual(const View::Unit& left, const View::Unit& right) {
  if (&left == &right)
    return true;
  if (ValueComparator comparator; ApplyToBareTwins(comparator, left, right))
    return comparator.equal;
  return TraitsEqual(left, right) && UnitValuesEqual(left, right);
}

bool UnitValuesEqual(const View::Unit& left, const View::Unit& right) {
  ValueComparator comparator;
  BinaryValueOperation::Run(comparator, left, right);
  return comparator.equal;
}

bool TraitsEqual(const View::Unit& left, const View::Unit& right) {
  const View::Traits& leftTraits = left.GetTraits();
  const View::Traits& rightTraits = right.GetTraits();
  return (IsKnownEmpty(leftTraits) && IsKnownEmpty(rightTraits)) || CollectionsEqual(leftTraits, rightTraits);
}

bool TraitsIncluded(const View::Unit& source, const View::Unit& target) {
  const TraitList sourceTraits(source.GetTraits());
  const TraitList targetTraits(target.GetTraits());
  TraitFinder inTarget(targetTraits.GetItems());
  return std::ranges::all_of(sourceTraits.GetItems(),
                             [&](const View::Trait* trait) { return inTarget.FindEqual(*trait) != nullptr; });
}

bool ArraysEqual(const View::ArrayValue& left, const View::ArrayValue& right) {
  if (left.GetSize() != right.GetSize())
    return false;
  ArrayEqualityChecker checker;
  WalkArrayElements(left, right, checker);
  return checker.IsEqual();
}

bool CompositesEqual(const View::CompositeValue& left, const View::CompositeValue& right) {
  CompositeEqualityChecker checker;
  WalkPropertyPairs(left, right, checker);
  return checker.IsEqual();
}

}  // namespace Ryn::Util
