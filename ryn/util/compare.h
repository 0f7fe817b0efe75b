// Three-way comparison: -1, 0 or 1, and 0 exactly for equal units.
//
// This is not a total order, and nothing may rely on one. Composites have cycles ({a,z} < {b} < {a,b} < {a,z}), and a
// NaN compares 1 in both directions. Both stay as they are because stored trait order depends on them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "common/error.h"
#include "common/non_copyable.h"
#include "ryn/unit_watcher.h"
#include "ryn/util/unit_hash.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

class EqualityMemo;

// The values decide, then the traits.
int CompareUnits(const View::Unit& left, const View::Unit& right);

// No unit is less than any unit.
int CompareUnitsOrNull(const View::Unit* left, const View::Unit* right);

inline bool UnitLess(const View::Unit& left, const View::Unit& right) { return CompareUnits(left, right) < 0; }

// Values of different kinds order by kind.
int CompareValues(const View::Unit& left, const View::Unit& right);

// The least trait that the other side lacks decides. A side that has no such trait is the lesser.
int CompareTraits(const View::Unit& left, const View::Unit& right);

// Sizes decide first, so [5] sorts before [1, 1].
int CompareArrays(const View::ArrayValue& left, const View::ArrayValue& right);

// The least name that the other side lacks decides; a side that has no such name is the lesser. With the same names on
// both sides, the first pair of units that differ decides.
int CompareComposites(const View::CompositeValue& left, const View::CompositeValue& right);

// The codes decide, outermost first, then the parameters, innermost first. Messages and locations play no part.
int CompareErrors(const View::ComplexValue<Common::Error>& left, const View::ComplexValue<Common::Error>& right);

// What comparisons learn of the units that a search compares with one unit after another, such as the probes of a
// bisection that places many traits. A unit with a long run of traits costs that run's length at every comparison;
// what is learnt once serves them all. The units must stay as they are, at their addresses, while the memo lives.
// Only units of ours throughout are learnt of, so that no unit of another implementation misses a call.
class ProbeMemo : public Common::NonCopyable {
 public:
  ProbeMemo();
  ~ProbeMemo();

  struct Summaries;

  // Made when a comparison first needs them.
  Summaries& GetSummaries();

  // Before any unit that it knows of may change or go.
  void Forget() noexcept;

 private:
  std::unique_ptr<Summaries> summaries_;
};

// While one is open on a thread, comparisons of `probe` with another unit go by what `memo` knows of it.
class ProbeScope : public Common::NonCopyable {
 public:
  ProbeScope(ProbeMemo& memo, const View::Unit& probe);
  ~ProbeScope();

  ProbeScope(ProbeScope&&) = delete;
  ProbeScope& operator=(ProbeScope&&) = delete;

  // The innermost scope that is open on this thread, or null.
  static const ProbeScope* Current();

  ProbeMemo::Summaries& GetSummaries() const { return memo_.GetSummaries(); }
  const View::Unit& GetProbe() const { return probe_; }

 private:
  ProbeMemo& memo_;
  const View::Unit& probe_;
  const ProbeScope* outer_;
};

// While one is open on a thread, what the comparisons made meanwhile learn of the order of two traits' units of one
// unit serves them all, rather than only the one that learnt it. Otherwise every comparison that reaches nested traits
// ranks them anew: placing a trait above a chain of them ranks the whole chain, and a chain that is built level by
// level costs the square of its depth. The equality of two units that bear traits lasts as long, as a search among
// traits tests the units of the levels inside it again at every level; and so do the hashes that such searches
// compute, in a lasting scope of hashes.
//
// Whoever opens one vouches that the units compared while it is open stay as they are until it closes, or go. What is
// known of a unit is forgotten as it goes, before another can come to lie at its address. Only units of ours
// throughout are remembered, so that no unit of another implementation misses a call. An inner scope starts knowing
// nothing.
class OrderScope final : public Common::NonCopyable, private UnitWatcher {
 public:
  OrderScope();
  // For comparisons that meet only units of ours throughout, so that nothing has to find that out.
  struct OursAlone {};
  explicit OrderScope(OursAlone);
  ~OrderScope();

  OrderScope(OrderScope&&) = delete;
  OrderScope& operator=(OrderScope&&) = delete;

  // The innermost scope that is open on this thread, or null.
  static OrderScope* Current();

  struct Known;

  // An answer that took fewer comparisons or tests of units than this costs less to find again than to note.
  static constexpr std::size_t WorthRemembering = 4;

  // Whether what is learnt of the two may last: whether they are ours throughout. It may read them whole, once.
  bool MayRemember(const View::Unit& left, const View::Unit& right);

  // What was noted of two units, which must be ones that may be remembered, if anything.
  std::optional<bool> KnownRank(const View::Unit& left, const View::Unit& right);
  std::optional<bool> KnownEquality(const View::Unit& left, const View::Unit& right);
  void LearnRank(const View::Unit& left, const View::Unit& right, bool less);
  void LearnEquality(const View::Unit& left, const View::Unit& right, bool equal);

  // What equality learns of units with many traits, made when first needed.
  EqualityMemo& GetEqualityMemo();

  // What comparisons learn of units with long runs of traits, made when first needed.
  struct Learnt;
  Learnt& GetLearnt();

 private:
  // Made when first needed, as most comparisons meet no nested traits.
  Known& GetKnown();
  void OnGone(const View::Unit& unit) noexcept override;

  LastingHashScope hashes_;
  std::unique_ptr<Known> known_;
  std::unique_ptr<EqualityMemo> equality_;
  std::unique_ptr<Learnt> learnt_;
  bool oursAlone_ = false;
  OrderScope* outer_;
  UnitWatcher* outerWatcher_ = std::exchange(UnitWatcher::current, static_cast<UnitWatcher*>(this));
};

}  // namespace Ryn::Util
