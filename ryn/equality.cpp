#include "ryn/util/equality.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/stack_guard.h"
#include "ryn/equality_memo.h"
#include "ryn/own_holders.h"
#include "ryn/trait_list.h"
#include "ryn/util/binary_value_operation.h"
#include "ryn/util/compare.h"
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

// Two runs of traits of one name, and the pairs of their units that have been tested.
class RunPairing {
 public:
  RunPairing(TraitSpan left, TraitSpan right) : left_(left), right_(right) {}

  bool Equal(std::size_t l, std::size_t r) const { return UnitsEqual(left_[l]->GetValue(), right_[r]->GetValue()); }

  // The leading pairs that are equal, one after the other.
  std::size_t CountSteps() const {
    std::size_t steps = 0;
    while (steps < std::min(left_.size(), right_.size()) && Equal(steps, steps))
      ++steps;
    return steps;
  }

  // Each left trait past the steps against every right one, and then each right one that none matched against the
  // steps. A unit of another implementation sees these calls, so this stays the way wherever one may take part.
  bool ByScanning(std::size_t steps) {
    for (std::size_t l = steps; l < left_.size(); ++l) {
      if (!PairWithEvery(l, steps))
        return false;
    }
    SortPaired();
    std::optional<UnitIndex> inSteps;
    for (std::size_t r = steps; r < right_.size(); ++r)
      if (!IsPaired(r) && !MatchesSteps(r, steps, inSteps))
        return false;
    return true;
  }

  // Every right unit is ours and hashed. A left trait stops at the first right one of its bucket that equals it,
  // so that runs of many equal traits cost no more than their length; a right one that is left over then searches
  // the left traits that stopped early, past the pairs that were found unequal, and then the steps. The first right
  // one that none of them equals tells the runs apart, so a short run against a long one costs the short one's
  // length; the units that these tests meet are all ours throughout, but for the steps, which are tested as
  // `ByScanning` tests them, up to the same right trait.
  bool ByHashes(std::size_t steps, const UnitIndex& inRight) {
    std::vector<bool> stoppedEarly(left_.size());
    unequal_.emplace_back(steps, steps);
    for (std::size_t l = steps; l < left_.size(); ++l) {
      const std::optional<bool> found = inRight.FindByHash(OwnUnitOf(*left_[l]), [&](std::size_t r) -> bool {
        if (l == steps && r == steps)
          return false;
        if (Equal(l, r)) {
          paired_.push_back(r);
          return true;
        }
        unequal_.emplace_back(l, r);
        return false;
      });
      // A left unit that is not ours is tested against every right one.
      if (found ? !*found : !PairWithEvery(l, steps))
        return false;
      stoppedEarly[l] = found.has_value();
    }
    std::ranges::sort(unequal_);
    SortPaired();

    std::optional<UnitIndex> inLeft;
    std::optional<UnitIndex> inSteps;
    for (std::size_t r = steps; r < right_.size(); ++r) {
      if (IsPaired(r))
        continue;
      if (!inLeft) {
        inLeft.emplace(left_.size(), Hashing::WholeUnits,
                       [&](std::size_t l) { return stoppedEarly[l] ? &OwnUnitOf(*left_[l]) : nullptr; });
      }
      if (!inLeft->Find(OwnUnitOf(*right_[r]),
                        [&](std::size_t l) { return stoppedEarly[l] && !Tested(l, r) && Equal(l, r); }) &&
          !MatchesSteps(r, steps, inSteps))
        return false;
    }
    return true;
  }

 private:
  // Once they are sorted, whether the pair is among those found unequal.
  bool Tested(std::size_t l, std::size_t r) const { return std::ranges::binary_search(unequal_, std::pair(l, r)); }

  // Marks every right trait that equals the left one, but the pair that ended the steps. Each right trait past the
  // steps is noted once, however many left ones equal it.
  bool PairWithEvery(std::size_t l, std::size_t steps) {
    if (pairedWithEvery_.empty())
      pairedWithEvery_.resize(right_.size());
    bool found = false;
    for (std::size_t r = 0; r < right_.size(); ++r) {
      if (!(l == steps && r == steps) && Equal(l, r)) {
        found = true;
        if (r >= steps && !pairedWithEvery_[r]) {
          pairedWithEvery_[r] = true;
          paired_.push_back(r);
        }
      }
    }
    return found;
  }

  void SortPaired() {
    std::ranges::sort(paired_);
    paired_.erase(std::unique(paired_.begin(), paired_.end()), paired_.end());
  }

  bool IsPaired(std::size_t r) const { return std::ranges::binary_search(paired_, r); }

  // Whether one of the steps equals the right trait.
  bool MatchesSteps(std::size_t r, std::size_t steps, std::optional<UnitIndex>& inSteps) const {
    if (!inSteps)
      inSteps.emplace(steps, Hashing::WholeUnits, UnitsOf(left_.first(steps)));
    return inSteps->Find(OwnUnitOf(*right_[r]), [&](std::size_t l) { return Equal(l, r); });
  }

  TraitSpan left_;
  TraitSpan right_;
  // The right traits that some left one equals (in `ByHashes`, the first that each found), sorted once the left ones
  // are paired; only those past the steps are asked about.
  std::vector<std::size_t> paired_;
  std::vector<bool> pairedWithEvery_;  // Those that a test against every right trait found, once it is first made.
  std::vector<std::pair<std::size_t, std::size_t>> unequal_;  // Each once; sorted when the left traits are paired.
};

// Whether two runs of traits of one name are equal as sets.
//
// No pair of units is tested twice. Testing inclusion in both directions would double the work at every level of
// nested traits, and a blob of a kilobyte would never finish loading.
//
// An index of the right run's units that `knownIndex` gives, if any, serves in place of one made here.
template <class KnownIndex>
bool RunsEqual(TraitSpan left, TraitSpan right, KnownIndex knownIndex) {
  RunPairing pairing(left, right);
  const std::size_t steps = pairing.CountSteps();
  if (steps == left.size() && steps == right.size())
    return true;
  if (left.size() == 1 && right.size() == 1)
    return false;

  // The same traits can be stored in another order, or one of them twice, when the order of their units has a cycle.
  std::optional<UnitIndex> made;
  const UnitIndex* inRight = knownIndex();
  if (inRight == nullptr)
    inRight = &made.emplace(right.size(), Hashing::WholeUnits, UnitsOf(right));
  return inRight->HasHashes() ? pairing.ByHashes(steps, *inRight) : pairing.ByScanning(steps);
}

// Fewer traits than this cost less to cut into runs than to look up what was noted of them.
constexpr std::size_t ManyTraits = 32;

// What was noted of a unit of ours throughout with many traits in a collection of ours, from the second time that
// equality meets it while a scope is open; null otherwise. Out of line, as is the index, so that the recursion of
// nested units takes as little stack as it can.
[[gnu::noinline]] EqualityMemo::Runs* KnownRuns(const View::Unit& unit, const View::Traits& collection,
                                                TraitSpan traits) {
  OrderScope* const scope = OrderScope::Current();
  if (scope == nullptr || traits.size() < ManyTraits || !IsOwnUnit(unit) || AsOwn<TraitsHolder>(collection) == nullptr)
    return nullptr;
  EqualityMemo& memo = scope->GetEqualityMemo();
  EqualityMemo::Notes& notes = memo.Of(unit);
  // The units stay as they are while the scope is open; a count that moved all the same is not trusted.
  if (notes.runs != nullptr)
    return notes.runs->ends.back() == traits.size() ? notes.runs : nullptr;
  if (!std::exchange(notes.metBefore, true))
    return nullptr;
  // Cutting the runs reads the keys of the traits, and with them the values of some.
  if (!scope->MayRemember(unit, unit))
    return nullptr;
  auto runs = std::make_unique<EqualityMemo::Runs>();
  for (TraitSpan rest = traits; !rest.empty();) {
    TakeRun(rest);
    runs->ends.push_back(traits.size() - rest.size());
  }
  runs->indexes.resize(runs->ends.size());
  notes.runs = memo.Keep(std::move(runs));
  return notes.runs;
}

// The runs of one side, in turn: cut as they come, or as they were noted.
class RunCutter {
 public:
  RunCutter(TraitSpan traits, EqualityMemo::Runs* known) : rest_(traits), known_(known) {}

  bool IsDone() const { return rest_.empty(); }
  const Title& NextName() const { return rest_.front()->GetName(); }

  TraitSpan Next() {
    if (known_ == nullptr)
      return TakeRun(rest_);
    const std::size_t begin = next_ == 0 ? 0 : known_->ends[next_ - 1];
    const TraitSpan run = rest_.first(known_->ends[next_] - begin);
    rest_ = rest_.subspan(run.size());
    ++next_;
    return run;
  }

  // The index of the units of the run that came last, for a side that was noted; null otherwise.
  [[gnu::noinline]] const UnitIndex* IndexOfLast(TraitSpan last) {
    if (known_ == nullptr)
      return nullptr;
    std::unique_ptr<const UnitIndex>& index = known_->indexes[next_ - 1];
    if (!index)
      index = std::make_unique<const UnitIndex>(last.size(), Hashing::WholeUnits, UnitsOf(last));
    return index.get();
  }

 private:
  TraitSpan rest_;
  EqualityMemo::Runs* known_;
  std::size_t next_ = 0;
};

bool CollectionsEqual(const View::Unit& leftUnit, const View::Traits& left, const View::Unit& rightUnit,
                      const View::Traits& right) {
  Common::CheckStackDepth();
  const TraitList leftTraits(left);
  const TraitList rightTraits(right);
  RunCutter leftRuns(leftTraits.GetItems(), KnownRuns(leftUnit, left, leftTraits.GetItems()));
  RunCutter rightRuns(rightTraits.GetItems(), KnownRuns(rightUnit, right, rightTraits.GetItems()));
  while (!leftRuns.IsDone() && !rightRuns.IsDone()) {
    // The right side is read first, as it always was: a collection of another implementation sees its traits read
    // in that order.
    const Title& rightName = rightRuns.NextName();
    if (leftRuns.NextName() != rightName)
      return false;
    const TraitSpan rightRun = rightRuns.Next();
    const TraitSpan leftRun = leftRuns.Next();
    if (!RunsEqual(leftRun, rightRun, [&] { return rightRuns.IndexOfLast(rightRun); }))
      return false;
  }
  return leftRuns.IsDone() && rightRuns.IsDone();
}

}  // namespace

namespace {

// Inline, so that the recursion of nested units takes no more stack than it would without a scope.
[[gnu::always_inline]] inline bool TraitsAndValuesEqual(const View::Unit& left, const View::Unit& right) {
  return TraitsEqual(left, right) && UnitValuesEqual(left, right);
}

// Looked at only through the class, so that a unit of another implementation sees no call.
bool BearsOwnTraits(const View::Unit& unit) { return IsOwnUnit(unit) && !IsKnownEmpty(unit.GetTraits()); }

// The tests of pairs that bear traits, so far, on this thread: what one cost tells whether a scope should note it.
[[gnu::tls_model("initial-exec")]] constinit thread_local std::size_t traitBearingTests = 0;

}  // namespace

// In a scope, a test that took several tests of pairs that bear traits is noted. The recursion of nested units goes
// through this one frame, in a scope or not, so that it takes no more stack than it did without scopes.
bool UnitsEqual(const View::Unit& left, const View::Unit& right) {
  if (&left == &right)
    return true;
  if (ValueComparator comparator; ApplyToBareTwins(comparator, left, right))
    return comparator.equal;
  OrderScope* const scope = OrderScope::Current();
  if (scope == nullptr || !BearsOwnTraits(left) || !BearsOwnTraits(right))
    return TraitsAndValuesEqual(left, right);
  if (const std::optional<bool> known = scope->KnownEquality(left, right))
    return *known;
  const std::size_t before = ++traitBearingTests;
  const bool equal = TraitsAndValuesEqual(left, right);
  if (traitBearingTests - before >= OrderScope::WorthRemembering && scope->MayRemember(left, right))
    scope->LearnEquality(left, right, equal);
  return equal;
}

bool UnitValuesEqual(const View::Unit& left, const View::Unit& right) {
  ValueComparator comparator;
  BinaryValueOperation::Run(comparator, left, right);
  return comparator.equal;
}

bool TraitsEqual(const View::Unit& left, const View::Unit& right) {
  const View::Traits& leftTraits = left.GetTraits();
  const View::Traits& rightTraits = right.GetTraits();
  return (IsKnownEmpty(leftTraits) && IsKnownEmpty(rightTraits)) ||
         CollectionsEqual(left, leftTraits, right, rightTraits);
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
