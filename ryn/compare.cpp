#include "ryn/util/compare.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "common/stack_guard.h"
#include "ryn/equality_memo.h"
#include "ryn/own_holders.h"
#include "ryn/sign.h"
#include "ryn/trait_list.h"
#include "ryn/util/binary_value_operation.h"
#include "ryn/util/equality.h"
#include "ryn/util/pair_walkers.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {

// What is known of units that have a long run of traits, all of ours throughout.
struct ProbeMemo::Summaries {
  // The walk of a run of one name for its least trait, from some place on: it takes the first, and then each trait
  // that ranks below the one it holds. Where a trait that it took is left out, the walk goes on from the one that it
  // held before, which is another walk. Each goes only as far as it has been asked to. They are known by their places
  // in one list, so that a long chain of them goes in a loop.
  //
  // What a walk does next depends only on where it is and what it holds. So two walks that take the same trait go on
  // alike from there, and the second to take it stops and goes on as the first. A walk that goes on past a pick holds
  // what was held before it and is made once, so the walks that hold one trait follow each other over separate
  // stretches, and no place is walked twice holding the same trait.
  struct Scan {
    std::size_t next = 0;                         // The first place that it has not reached.
    std::optional<std::size_t> initial;           // What it holds before its first place, if anything,
    std::optional<std::size_t> held;              // and before `next`.
    std::vector<std::size_t> picks;               // The places of the traits that it took, in order.
    std::map<std::size_t, std::size_t> pastPick;  // The walk that goes on past a pick.
    std::optional<std::size_t> joined;            // The walk that took its last pick first, which it goes on as.

    std::optional<std::size_t> HeldBefore(std::size_t place) const {
      const auto next = std::ranges::lower_bound(picks, place);
      return next == picks.begin() ? initial : std::optional(*(next - 1));
    }
  };

  struct Summary {
    bool usable = false;
    TraitSpan traits;
    std::vector<std::uint64_t> hashes;                          // Of each trait: see `TraitHash`.
    std::vector<std::pair<std::uint64_t, std::size_t>> byHash;  // Sorted.
    std::vector<std::size_t> runEnds;                           // Where each name's run ends.
    std::vector<Scan> scans;
    std::vector<std::size_t> runScans;      // The walk of each run from its start, once made.
    std::vector<std::size_t> takenFirstBy;  // For each place, the walk that took its trait first, if any.

    std::span<const std::pair<std::uint64_t, std::size_t>> Bucket(std::uint64_t hash) const {
      const auto first = std::ranges::lower_bound(byHash, hash, {}, &std::pair<std::uint64_t, std::size_t>::first);
      const auto last =
          std::ranges::upper_bound(first, byHash.end(), hash, {}, &std::pair<std::uint64_t, std::size_t>::first);
      return {first, last};
    }
  };

  std::unordered_map<const View::Unit*, Summary> known;
};

// The units with a long run of traits that were met once, and what is known of those met again.
struct OrderScope::Learnt {
  std::unordered_set<const View::Unit*> metOnce;
  ProbeMemo::Summaries summaries;

  void Forget(const View::Unit& unit) noexcept {
    metOnce.erase(&unit);
    summaries.known.erase(&unit);
  }
};

using UnitPair = std::pair<const View::Unit*, const View::Unit*>;

// For each pair of sibling units that was ranked, whether the first is the lesser.
using Ranks = boost::unordered_map<UnitPair, bool>;

// What is known of pairs outlives the units that went, and answers only for the units that lay at their places when it
// was learnt: each place whose unit went has a count of the units that went from it.
struct OrderScope::Known {
  struct Answer {
    bool yes;
    std::uint32_t leftGeneration;
    std::uint32_t rightGeneration;
  };
  using Answers = boost::unordered_map<UnitPair, Answer>;

  std::uint32_t GenerationAt(const View::Unit& unit) const {
    const auto found = generations.find(&unit);
    return found != generations.end() ? found->second : 0;
  }

  std::optional<bool> Recall(const Answers& answers, const View::Unit& left, const View::Unit& right) const {
    const auto found = answers.find(UnitPair(&left, &right));
    if (found == answers.end() || found->second.leftGeneration != GenerationAt(left) ||
        found->second.rightGeneration != GenerationAt(right))
      return std::nullopt;
    return found->second.yes;
  }

  void Note(Answers& answers, const View::Unit& left, const View::Unit& right, bool yes) {
    answers.insert_or_assign(UnitPair(&left, &right), Answer{yes, GenerationAt(left), GenerationAt(right)});
  }

  OwnershipKnown ours;
  Answers ranks;
  Answers equal;  // Of units that bear traits.
  boost::unordered_map<const View::Unit*, std::uint32_t> generations;
};

namespace {

// Fewer traits than this cost less to walk than to look up.
constexpr std::size_t LongRun = 32;

// A trait is looked up by its name and its unit together, as the traits of many names may hold equal units, which
// would share one bucket. Both hashes are keyed afresh in each process; the name's is spread by an odd factor, which
// maps it one to one.
std::uint64_t TraitHash(const View::Trait& trait, std::uint64_t unitHash) {
  constexpr std::uint64_t NameFactor = 0x9E3779B97F4A7C15;
  return unitHash + HashNameKeyed(trait.GetName().GetText()) * NameFactor;
}

constexpr std::size_t NoScan = SIZE_MAX;

// One comparison of two trees, with what it has learnt on the way.
class TraitsComparisonWalker;

class Comparison {
 public:
  Comparison() : probe_(ProbeScope::Current()), order_(OrderScope::Current()) {}

  int Units(const View::Unit& left, const View::Unit& right);
  int Values(const View::Unit& left, const View::Unit& right);
  int Traits(const View::Unit& left, const View::Unit& right);
  int Arrays(const View::ArrayValue& left, const View::ArrayValue& right);
  int Composites(const View::CompositeValue& left, const View::CompositeValue& right);
  int OwnComposites(CompositeValueHolder::Items left, CompositeValueHolder::Items right);
  enum class Pairs { Skip, CompareUntilOneDiffers };
  bool AnyNameMissing(CompositeValueHolder::Items names, CompositeValueHolder::Items items, std::size_t from,
                      Pairs pairs);

  // For the units of two traits of one owner. A walk that a summary makes meets each pair once, and nothing else meets
  // it after, so there a pair that was cheap to rank is not worth noting; the walks of pairs may meet theirs again.
  enum class Note { Always, IfCostly };
  bool SiblingLess(const View::Unit& left, const View::Unit& right, Note note = Note::Always);

  // Takes the trait as the candidate of its side if it is the first, or ranks below the candidate. False once the
  // names have moved past the candidate's. Within one name the first is not always the least, because the order of
  // units has cycles.
  bool Consider(const View::Trait& trait, const View::Trait*& candidate);

  // The least trait that each side lacks decides; null for a side that lacks none.
  int Candidates(const View::Trait* left, const View::Trait* right);

 private:
  using Summaries = ProbeMemo::Summaries;

  int TraitsOfBoth(const View::Unit& left, const View::Unit& right);
  // Out of line, as are the ranks that last, so that each level of nested traits takes as little stack as it can.
  [[gnu::noinline]] int WalkCopies(const TraitList& leftTraits, const TraitList& rightTraits,
                                   TraitsComparisonWalker& walker);
  // What is known of a unit with these traits, if it is worth knowing and can be known; null otherwise.
  Summaries::Summary* SummaryOf(const View::Unit& unit, const TraitsHolder& traits);
  Summaries::Summary* SummaryIn(Summaries& memo, const View::Unit& unit, const TraitsHolder& traits);
  // The comparison's answer from what is known of one side or both, or nothing if that can't tell.
  std::optional<int> BySummaries(TraitSpan left, TraitSpan right, Summaries::Summary* leftSummary,
                                 Summaries::Summary* rightSummary);
  // The candidate of a known side, whose traits at the places `matched` have an equal on the other.
  const View::Trait* KnownCandidate(Summaries::Summary& summary, std::span<const std::size_t> matched);
  // The first trait of the run that holds that candidate, or null if every trait is matched.
  static const View::Trait* FirstOfCandidateRun(const Summaries::Summary& summary,
                                                std::span<const std::size_t> matched);
  std::size_t ScanLeavingOut(Summaries::Summary& summary, std::size_t begin, std::size_t end, std::size_t run,
                             std::span<const std::size_t> leftOut);
  // Walks `scan` on until it reaches `to`, following the walks that it goes on as.
  void Extend(Summaries::Summary& summary, std::size_t& scan, std::size_t to);
  int PlainTraits(TraitSpan left, TraitSpan right);
  int PlainOrder(const View::Trait& left, const View::Trait& right);
  bool AnyPlainMissing(TraitSpan traits, TraitSpan among);

  // The ranks that outlive this comparison, where both units are ours throughout and a scope is open; null otherwise.

  // Ranking the traits of a unit ranks the traits of theirs, once for every rival. Without this record, nested traits
  // would cost time exponential in their depth.
  Ranks rankedSiblings_;

  // A unit with a long run of traits that is met once is walked. One met again is learnt of, as the candidate of a
  // walk is met by every trait that follows it. What is learnt of a unit of ours throughout lasts with the scope, as
  // the comparisons of a load or a search meet the units inside a probe again and again; of any other unit, for this
  // comparison. Made when first needed, as most comparisons meet no such unit.
  using Learnt = OrderScope::Learnt;
  std::unique_ptr<Learnt> learnt_;

  const ProbeScope* probe_;
  OrderScope* order_;
  std::size_t unitsCompared_ = 0;  // How much a ranking cost, and so whether a scope should note it.
};

// Most texts that are compared are equal, and comparing their bytes finds that out faster than the walk of characters
// that ordering them needs.
int CompareTexts(const Kind::String& left, const Kind::String& right) {
  if (left.size() == right.size() && std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0)
    return 0;
  return Sign(left <=> right);
}

struct PerformValueCompare {
  template <class Left, class Right>
  void Apply(const Left& /*left*/, const Right& /*right*/) {
    result = Sign(IndexOfKind<KindOf<Left>> <=> IndexOfKind<KindOf<Right>>);
  }

  template <class Value>
  requires DataKind<KindOf<Value>>
  void Apply(const Value& left, const Value& right) {
    if constexpr (std::is_same_v<KindOf<Value>, Kind::Error>)
      result = CompareErrors(left, right);
    else if constexpr (std::is_same_v<KindOf<Value>, Kind::String>)
      result = CompareTexts(left.GetValue(), right.GetValue());
    else
      result = Sign(left.GetValue() <=> right.GetValue());
  }

  void Apply(const View::ArrayValue& left, const View::ArrayValue& right) { result = comparison.Arrays(left, right); }
  void Apply(const View::CompositeValue& left, const View::CompositeValue& right) {
    result = comparison.Composites(left, right);
  }

  Comparison& comparison;
  int result = 0;
};

class ArrayComparisonWalker final : public ArrayElementsWalker {
 public:
  explicit ArrayComparisonWalker(Comparison& comparison) : comparison_(comparison) {}

  bool OnPair(const View::Unit& left, const View::Unit& right) override {
    return Decide(comparison_.Units(left, right));
  }
  bool OnLeftOverflow(const View::Unit& /*left*/) override { return Decide(1); }
  bool OnRightOverflow(const View::Unit& /*right*/) override { return Decide(-1); }

  int GetResult() const { return result_; }

 private:
  bool Decide(int result) {
    result_ = result;
    return result != 0;
  }

  Comparison& comparison_;
  int result_ = 0;
};

// Can't stop at a pair that differs: a name that one side lacks may still come, and outranks it.
class CompositeComparisonWalker final : public CompositePropertyWalker {
 public:
  explicit CompositeComparisonWalker(Comparison& comparison) : comparison_(comparison) {}

  bool OnPair(const View::Property& left, const View::Property& right) override {
    if (result_ == 0)
      result_ = comparison_.Units(left.GetValue(), right.GetValue());
    return false;
  }

  bool OnLeftOnly(const View::Property& left) override {
    if (!leftOnlyName_)
      leftOnlyName_ = left.GetName();
    result_ = 1;
    return false;
  }

  bool OnRightOnly(const View::Property& right) override {
    result_ = leftOnlyName_ ? Sign(*leftOnlyName_ <=> right.GetName()) : -1;
    return true;
  }

  int GetResult() const { return result_; }

 private:
  Comparison& comparison_;
  int result_ = 0;
  std::optional<Title> leftOnlyName_;
};

// Finds on each side the least trait that the other side lacks. Paired traits are equal, so they decide nothing.
class TraitsComparisonWalker final : public UnitTraitsWalker {
 public:
  explicit TraitsComparisonWalker(Comparison& comparison) : comparison_(comparison) {}

  bool OnPair(const View::Trait& /*left*/, const View::Trait& /*right*/) override { return false; }

  bool OnLeftOnly(const View::Trait& left) override {
    comparison_.Consider(left, leftCandidate_);
    return false;
  }

  bool OnRightOnly(const View::Trait& right) override { return !comparison_.Consider(right, rightCandidate_); }

  int GetResult() const { return comparison_.Candidates(leftCandidate_, rightCandidate_); }

 private:
  Comparison& comparison_;
  const View::Trait* leftCandidate_ = nullptr;
  const View::Trait* rightCandidate_ = nullptr;
};

// Null unless the collection is known to have exactly one trait.
const View::Trait* OnlyTraitOf(const TraitsHolder* own) {
  return own != nullptr && own->GetItems().size() == 1 ? own->GetItems().front() : nullptr;
}

bool IsLeaf(const View::Unit& unit) { return !IsContainer(unit) && !HasAnyTrait(unit); }

int Comparison::Units(const View::Unit& left, const View::Unit& right) {
  ++unitsCompared_;
  if (&left == &right)
    return 0;
  if (PerformValueCompare compare{*this}; ApplyToBareTwins(compare, left, right))
    return compare.result;
  const int byValue = Values(left, right);
  return byValue != 0 ? byValue : Traits(left, right);
}

int Comparison::Values(const View::Unit& left, const View::Unit& right) {
  PerformValueCompare compare{*this};
  BinaryValueOperation::Run(compare, left, right);
  return compare.result;
}

int Comparison::Traits(const View::Unit& left, const View::Unit& right) {
  const bool leftHasAny = HasAnyTrait(left);
  const bool rightHasAny = HasAnyTrait(right);
  return leftHasAny && rightHasAny ? TraitsOfBoth(left, right) : Sign(leftHasAny <=> rightHasAny);
}

int Comparison::TraitsOfBoth(const View::Unit& left, const View::Unit& right) {
  Common::CheckStackDepth();

  const auto* ownLeft = AsOwn<TraitsHolder>(left.GetTraits());
  const auto* ownRight = AsOwn<TraitsHolder>(right.GetTraits());

  // Two lone traits decide whether they pair or not. Skipping that test keeps a chain of traits linear.
  const View::Trait* leftOnly = OnlyTraitOf(ownLeft);
  const View::Trait* rightOnly = OnlyTraitOf(ownRight);
  if (leftOnly != nullptr && rightOnly != nullptr && leftOnly->GetName() == rightOnly->GetName())
    return Units(leftOnly->GetValue(), rightOnly->GetValue());

  if (ownLeft != nullptr && ownRight != nullptr) {
    if (ownLeft->HoldsOnlyPlainTraits() && ownRight->HoldsOnlyPlainTraits())
      return PlainTraits(ownLeft->GetItems(), ownRight->GetItems());
    Summaries::Summary* leftSummary = SummaryOf(left, *ownLeft);
    Summaries::Summary* rightSummary = SummaryOf(right, *ownRight);
    if (leftSummary != nullptr || rightSummary != nullptr) {
      if (const std::optional<int> result =
              BySummaries(ownLeft->GetItems(), ownRight->GetItems(), leftSummary, rightSummary))
        return *result;
    }
  }

  // The walker keeps the traits that it ranks, so they have to outlive it.
  const TraitList leftTraits(left.GetTraits());
  const TraitList rightTraits(right.GetTraits());
  TraitsComparisonWalker walker(*this);
  if (leftTraits.HoldsCopies() || rightTraits.HoldsCopies())
    return WalkCopies(leftTraits, rightTraits, walker);
  WalkTraitPairs(leftTraits, rightTraits, walker);
  return walker.GetResult();
}

// Copies are gone when the lists are. What is learnt of them goes too, before other units come to lie at their
// addresses; and none of it goes to a scope, which knows nothing of such copies.
int Comparison::WalkCopies(const TraitList& leftTraits, const TraitList& rightTraits, TraitsComparisonWalker& walker) {
  Ranks outer;
  std::unique_ptr<Learnt> outerLearnt;
  OrderScope* outerOrder = nullptr;
  const auto swapAll = [&] {
    std::swap(outer, rankedSiblings_);
    std::swap(outerLearnt, learnt_);
    std::swap(outerOrder, order_);
  };
  swapAll();
  WalkTraitPairs(leftTraits, rightTraits, walker);
  const int result = walker.GetResult();
  swapAll();
  return result;
}

bool Comparison::Consider(const View::Trait& trait, const View::Trait*& candidate) {
  if (candidate != nullptr && trait.GetName() != candidate->GetName())
    return false;
  if (candidate == nullptr || SiblingLess(trait.GetValue(), candidate->GetValue()))
    candidate = &trait;
  return true;
}

int Comparison::Candidates(const View::Trait* left, const View::Trait* right) {
  if (left == nullptr || right == nullptr)
    return Sign((left != nullptr) <=> (right != nullptr));
  if (const int byName = Sign(left->GetName() <=> right->GetName()); byName != 0)
    return byName;
  return Units(left->GetValue(), right->GetValue());
}

// The walk of the traits of both takes, on each side, the traits that have no equal on the other, and among those of
// the first name that has any, the least by the walk of the run. Where the units are ours throughout, that answer can
// be had another way: the traits of one side are looked up through their hashes among those of a side that is known,
// and the walk of a known side's run, leaving out the traits that have an equal, is one that was made before, or is
// made once.
std::optional<int> Comparison::BySummaries(TraitSpan left, TraitSpan right, Summaries::Summary* leftSummary,
                                           Summaries::Summary* rightSummary) {
  // The shorter side is looked up in the other, if that is known.
  const bool searchLeft = leftSummary != nullptr && (rightSummary == nullptr || left.size() >= right.size());
  Summaries::Summary& searched = searchLeft ? *leftSummary : *rightSummary;
  Summaries::Summary* otherSummary = searchLeft ? rightSummary : leftSummary;
  const TraitSpan others = searchLeft ? right : left;

  std::vector<bool> otherMatched(others.size());
  std::vector<std::size_t> searchedMatched;
  for (std::size_t place = 0; place < others.size(); ++place) {
    const View::Trait& trait = *others[place];
    std::optional<std::uint64_t> hash;
    if (otherSummary != nullptr)
      hash = otherSummary->hashes[place];
    else if (IsOwnTrait(trait))
      hash = HashUnit(trait.GetValue());
    if (!hash)
      return std::nullopt;
    if (otherSummary == nullptr)
      hash = TraitHash(trait, *hash);
    for (const auto& [unused, match] : searched.Bucket(*hash)) {
      const View::Trait& candidate = *searched.traits[match];
      if (candidate.GetName() == trait.GetName() && UnitsEqual(candidate.GetValue(), trait.GetValue())) {
        searchedMatched.push_back(match);
        otherMatched[place] = true;
      }
    }
  }
  std::ranges::sort(searchedMatched);
  searchedMatched.erase(std::unique(searchedMatched.begin(), searchedMatched.end()), searchedMatched.end());
  std::vector<std::size_t> matched;
  if (otherSummary != nullptr) {
    for (std::size_t place = 0; place < others.size(); ++place)
      if (otherMatched[place])
        matched.push_back(place);
  }
  const auto order = [&](const View::Trait* searchedSide, const View::Trait* otherSide) {
    return searchLeft ? Candidates(searchedSide, otherSide) : Candidates(otherSide, searchedSide);
  };

  // Candidates of two names, or a side without one, are ranked by their names alone, which the first trait of each
  // side that has no equal tells. Only candidates of one name need the walks, and a walk can read the rest of a long
  // run for each trait that it leaves out.
  const View::Trait* searchedFirst = FirstOfCandidateRun(searched, searchedMatched);
  const View::Trait* otherFirst = nullptr;
  if (otherSummary != nullptr) {
    otherFirst = FirstOfCandidateRun(*otherSummary, matched);
  } else if (const auto unmatched = std::ranges::find(otherMatched, false); unmatched != otherMatched.end()) {
    otherFirst = others[unmatched - otherMatched.begin()];
  }
  if (searchedFirst == nullptr || otherFirst == nullptr || searchedFirst->GetName() != otherFirst->GetName())
    return order(searchedFirst, otherFirst);

  const View::Trait* otherCandidate = nullptr;
  if (otherSummary != nullptr) {
    otherCandidate = KnownCandidate(*otherSummary, matched);
  } else {
    for (std::size_t place = 0; place < others.size(); ++place)
      if (!otherMatched[place] && !Consider(*others[place], otherCandidate))
        break;
  }
  return order(KnownCandidate(searched, searchedMatched), otherCandidate);
}

// The probe of a search that a memo serves is learnt of at once; any other unit when it is met again.
ProbeMemo::Summaries::Summary* Comparison::SummaryOf(const View::Unit& unit, const TraitsHolder& traits) {
  if (traits.GetItems().size() < LongRun)
    return nullptr;
  if (probe_ != nullptr && &unit == &probe_->GetProbe())
    return SummaryIn(probe_->GetSummaries(), unit, traits);
  // Whether the unit is ours throughout is asked only once it is met again, as finding that out reads it whole.
  if (order_ != nullptr) {
    Learnt& lasting = order_->GetLearnt();
    const bool metBefore = lasting.summaries.known.contains(&unit) || !lasting.metOnce.insert(&unit).second;
    if (metBefore && order_->MayRemember(unit, unit))
      return SummaryIn(lasting.summaries, unit, traits);
  }
  if (!learnt_)
    learnt_ = std::make_unique<Learnt>();
  if (!learnt_->summaries.known.contains(&unit) && learnt_->metOnce.insert(&unit).second)
    return nullptr;
  return SummaryIn(learnt_->summaries, unit, traits);
}

// Null for a unit whose traits are not all ours throughout.
ProbeMemo::Summaries::Summary* Comparison::SummaryIn(Summaries& memo, const View::Unit& unit,
                                                     const TraitsHolder& traits) {
  // What is known holds while the unit stays as it was, as whoever opened the scope vouches; a list that has moved or
  // changed its length since is learnt of anew all the same.
  if (const auto found = memo.known.find(&unit); found != memo.known.end()) {
    const TraitSpan known = found->second.traits;
    if (known.data() == traits.GetItems().data() && known.size() == traits.GetItems().size())
      return found->second.usable ? &found->second : nullptr;
    memo.known.erase(found);
  }

  // A trait of another implementation is read only as the walk reads it, so none may be there.
  Summaries::Summary summary;
  summary.traits = traits.GetItems();
  summary.usable = std::ranges::all_of(summary.traits, [](const View::Trait* trait) { return IsOwnTrait(*trait); });
  for (std::size_t place = 0; place < summary.traits.size() && summary.usable; ++place) {
    const View::Trait& trait = *summary.traits[place];
    const std::optional<std::uint64_t> hash = HashUnit(trait.GetValue());
    summary.usable = hash.has_value();
    const std::uint64_t key = hash ? TraitHash(trait, *hash) : 0;
    summary.hashes.push_back(key);
    summary.byHash.emplace_back(key, place);
    if (place + 1 == summary.traits.size() || summary.traits[place + 1]->GetName() != trait.GetName())
      summary.runEnds.push_back(place + 1);
  }
  if (summary.usable) {
    std::ranges::sort(summary.byHash);
    summary.runScans.resize(summary.runEnds.size(), NoScan);
  } else {
    summary = Summaries::Summary();
    summary.traits = traits.GetItems();
  }
  Summaries::Summary& kept = memo.known.emplace(&unit, std::move(summary)).first->second;
  return kept.usable ? &kept : nullptr;
}

const View::Trait* Comparison::FirstOfCandidateRun(const Summaries::Summary& summary,
                                                   std::span<const std::size_t> matched) {
  std::size_t begin = 0;
  for (const std::size_t end : summary.runEnds) {
    const std::size_t inRun = std::ranges::lower_bound(matched, end) - matched.begin();
    if (inRun < end - begin)
      return summary.traits[begin];
    matched = matched.subspan(inRun);
    begin = end;
  }
  return nullptr;
}

// The walk takes the first name whose run has a trait that is not matched.
const View::Trait* Comparison::KnownCandidate(Summaries::Summary& summary, std::span<const std::size_t> matched) {
  std::size_t begin = 0;
  for (std::size_t run = 0; run < summary.runEnds.size(); ++run) {
    const std::size_t end = summary.runEnds[run];
    const std::size_t inRun = std::ranges::lower_bound(matched, end) - matched.begin();
    if (inRun < end - begin)
      return summary.traits[ScanLeavingOut(summary, begin, end, run, matched.first(inRun))];
    matched = matched.subspan(inRun);
    begin = end;
  }
  return nullptr;
}

// A trait that the walk of the whole run did not take can be left out without changing what the walk holds
// afterwards. Only leaving out one that it took leads to another walk.
std::size_t Comparison::ScanLeavingOut(Summaries::Summary& summary, std::size_t begin, std::size_t end, std::size_t run,
                                       std::span<const std::size_t> leftOut) {
  std::vector<Summaries::Scan>& scans = summary.scans;
  if (summary.takenFirstBy.empty())
    summary.takenFirstBy.assign(summary.traits.size(), NoScan);
  if (summary.runScans[run] == NoScan) {
    scans.emplace_back().next = begin;
    summary.runScans[run] = scans.size() - 1;
  }
  std::size_t scan = summary.runScans[run];
  for (const std::size_t place : leftOut) {
    Extend(summary, scan, place + 1);
    if (!std::ranges::binary_search(scans[scan].picks, place))
      continue;
    if (const auto past = scans[scan].pastPick.find(place); past != scans[scan].pastPick.end()) {
      scan = past->second;
      continue;
    }
    // If the note of it can't be made, the walk is made again next time.
    Summaries::Scan& branch = scans.emplace_back();
    branch.next = place + 1;
    branch.initial = branch.held = scans[scan].HeldBefore(place);
    scans[scan].pastPick.emplace(place, scans.size() - 1);
    scan = scans.size() - 1;
  }
  Extend(summary, scan, end);
  // Some trait of the run is not left out, so the walk holds one.
  return *scans[scan].held;
}

// At the pick where a walk stopped, and before it, that walk still answers, as what it held before the pick is its own.
// Past the pick, the walk that took it first answers: that one has reached at least as far, and took the same traits
// from there on.
void Comparison::Extend(Summaries::Summary& summary, std::size_t& scan, std::size_t to) {
  const TraitSpan traits = summary.traits;
  while (summary.scans[scan].next < to) {
    Summaries::Scan& walk = summary.scans[scan];
    if (walk.joined) {
      scan = *walk.joined;
      continue;
    }
    const std::size_t place = walk.next;
    if (walk.held && !SiblingLess(traits[place]->GetValue(), traits[*walk.held]->GetValue(), Note::IfCostly)) {
      ++walk.next;
      continue;
    }
    walk.picks.push_back(place);
    walk.held = place;
    ++walk.next;
    if (summary.takenFirstBy[place] == NoScan)
      summary.takenFirstBy[place] = scan;
    else
      walk.joined = summary.takenFirstBy[place];
  }
}

int Comparison::PlainOrder(const View::Trait& left, const View::Trait& right) {
  if (const int byName = Sign(left.GetName() <=> right.GetName()); byName != 0)
    return byName;
  return Units(left.GetValue(), right.GetValue());
}

// Whether some trait of `traits` has no equal in `among`. Both are sorted in a total order, so each is searched for
// past the place where the one before it was found.
bool Comparison::AnyPlainMissing(TraitSpan traits, TraitSpan among) {
  // Equal traits pair one to one, and each list holds no two that are equivalent.
  if (traits.size() > among.size())
    return true;
  for (const View::Trait* trait : traits) {
    among = among.subspan(
        std::ranges::partition_point(among, [&](const View::Trait* other) { return PlainOrder(*other, *trait) < 0; }) -
        among.begin());
    if (among.empty() || PlainOrder(*among.front(), *trait) != 0)
      return true;
    among = among.subspan(1);
  }
  return false;
}

// The walk of the traits of both compares the least trait that each side lacks, and a side that lacks none is the
// lesser. Among plain traits, stored in their total order, equivalent ones are equal, so the two lists agree up to the
// first place where they part. The lesser trait there is the least that its side has alone, and every trait of the
// other side from there on is greater, so the answer is known as soon as it is known whether the other side has any
// trait alone. This costs the length of what the two have in common, and a search for each of the other side's traits
// that are left.
int Comparison::PlainTraits(TraitSpan left, TraitSpan right) {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t place = 0; place < common; ++place) {
    const int order = PlainOrder(*left[place], *right[place]);
    if (order < 0)
      return AnyPlainMissing(right.subspan(place), left.subspan(place + 1)) ? -1 : 1;
    if (order > 0)
      return AnyPlainMissing(left.subspan(place), right.subspan(place + 1)) ? 1 : -1;
  }
  return Sign(left.size() <=> right.size());
}

int Comparison::Arrays(const View::ArrayValue& left, const View::ArrayValue& right) {
  if (const int bySize = Sign(left.GetSize() <=> right.GetSize()); bySize != 0)
    return bySize;
  ArrayComparisonWalker walker(*this);
  WalkArrayElements(left, right, walker);
  return walker.GetResult();
}

// Tells whether `names` has a name that `items` lacks at or after `from`. With `Pairs::CompareUntilOneDiffers`, the
// units of the pairs before that name are compared too, until two differ, as the walk of pairs compares them: the names
// decide the order by then, but a unit of another implementation among them sees the calls that it always saw.
bool Comparison::AnyNameMissing(CompositeValueHolder::Items names, CompositeValueHolder::Items items, std::size_t from,
                                Pairs pairs) {
  for (const Construction::Property* property : names) {
    if (!SeekName(items, from, property->GetName()))
      return true;
    if (pairs == Pairs::CompareUntilOneDiffers && Units(property->GetValue(), items[from]->GetValue()) != 0)
      pairs = Pairs::Skip;
    ++from;
  }
  return false;
}

// The same answer as the walk of pairs. Equal trees pair every name in step, and pay one comparison of names a place.
// Where the names first part, the lesser of the two is the least name that its side has alone, and any that the other
// side has alone is greater, so all that is left to learn is whether the other side has one. A side with far more
// names than the other costs the logarithm of its size.
int Comparison::OwnComposites(CompositeValueHolder::Items left, CompositeValueHolder::Items right) {
  Common::CheckStackDepth();
  const std::size_t common = std::min(left.size(), right.size());
  int byPairs = 0;
  for (std::size_t place = 0; place < common; ++place) {
    const std::strong_ordering byName = left[place]->GetName() <=> right[place]->GetName();
    // The walk of pairs compares pairs in the left's order until two differ or a name of the left's alone comes. The
    // lesser name here is one that its side has alone: on the left, the walk compares no more pairs.
    if (std::is_lt(byName))
      return AnyNameMissing(right.subspan(place), left, place + 1, Pairs::Skip) ? -1 : 1;
    if (std::is_gt(byName)) {
      const Pairs pairs = byPairs == 0 ? Pairs::CompareUntilOneDiffers : Pairs::Skip;
      return AnyNameMissing(left.subspan(place), right, place + 1, pairs) ? 1 : -1;
    }
    if (byPairs == 0)
      byPairs = Units(left[place]->GetValue(), right[place]->GetValue());
  }
  // The names of one side begin those of the other.
  return left.size() == right.size() ? byPairs : Sign(left.size() <=> right.size());
}

int Comparison::Composites(const View::CompositeValue& left, const View::CompositeValue& right) {
  const auto* ownLeft = AsOwn<CompositeValueHolder>(left);
  const auto* ownRight = AsOwn<CompositeValueHolder>(right);
  if (ownLeft != nullptr && ownRight != nullptr)
    return OwnComposites(ownLeft->GetItems(), ownRight->GetItems());
  CompositeComparisonWalker walker(*this);
  WalkPropertyPairs(left, right, walker);
  return walker.GetResult();
}

// The units of a unit's traits lie deeper than it, so ranking two of them never asks for the same pair again, and the
// answer can be noted once it is known.
bool Comparison::SiblingLess(const View::Unit& left, const View::Unit& right, Note note) {
  if (IsLeaf(left) || IsLeaf(right))
    return Units(left, right) < 0;
  if (order_ != nullptr) {
    if (const std::optional<bool> known = order_->KnownRank(left, right))
      return *known;
  }
  const UnitPair pair(&left, &right);
  if (const auto known = rankedSiblings_.find(pair); known != rankedSiblings_.end())
    return known->second;
  const std::size_t before = unitsCompared_;
  const bool less = Units(left, right) < 0;
  const bool costly = unitsCompared_ - before >= OrderScope::WorthRemembering;
  if (order_ != nullptr && costly && order_->MayRemember(left, right))
    order_->LearnRank(left, right, less);
  else if (costly || note == Note::Always)
    rankedSiblings_.emplace(pair, less);
  return less;
}

}  // namespace

namespace {

[[gnu::tls_model("initial-exec")]] constinit thread_local const ProbeScope* innermostProbeScope = nullptr;

}  // namespace

ProbeMemo::ProbeMemo() = default;

ProbeMemo::~ProbeMemo() = default;

ProbeMemo::Summaries& ProbeMemo::GetSummaries() {
  if (!summaries_)
    summaries_ = std::make_unique<Summaries>();
  return *summaries_;
}

void ProbeMemo::Forget() noexcept { summaries_.reset(); }

ProbeScope::ProbeScope(ProbeMemo& memo, const View::Unit& probe)
    : memo_(memo), probe_(probe), outer_(std::exchange(innermostProbeScope, this)) {}

ProbeScope::~ProbeScope() { innermostProbeScope = outer_; }

const ProbeScope* ProbeScope::Current() { return innermostProbeScope; }

namespace {

[[gnu::tls_model("initial-exec")]] constinit thread_local OrderScope* innermostOrderScope = nullptr;

}  // namespace

OrderScope::OrderScope() : outer_(std::exchange(innermostOrderScope, this)) {}

OrderScope::OrderScope(OursAlone) : oursAlone_(true), outer_(std::exchange(innermostOrderScope, this)) {}

OrderScope::~OrderScope() {
  UnitWatcher::current = outerWatcher_;
  innermostOrderScope = outer_;
}

// Out of line, as these are, so that each level of nested comparisons takes as little stack as it can.
[[gnu::noinline]] bool OrderScope::MayRemember(const View::Unit& left, const View::Unit& right) {
  Known& known = GetKnown();
  return oursAlone_ || (IsOursThroughout(left, known.ours) && IsOursThroughout(right, known.ours));
}

OrderScope::Known& OrderScope::GetKnown() {
  if (!known_)
    known_ = std::make_unique<Known>();
  return *known_;
}

// Nothing that was not ours throughout was noted, and a unit that went no longer answers for its place.
[[gnu::noinline]] std::optional<bool> OrderScope::KnownRank(const View::Unit& left, const View::Unit& right) {
  return known_ ? known_->Recall(known_->ranks, left, right) : std::nullopt;
}

[[gnu::noinline]] std::optional<bool> OrderScope::KnownEquality(const View::Unit& left, const View::Unit& right) {
  return known_ ? known_->Recall(known_->equal, left, right) : std::nullopt;
}

void OrderScope::LearnRank(const View::Unit& left, const View::Unit& right, bool less) {
  GetKnown().Note(known_->ranks, left, right, less);
}

void OrderScope::LearnEquality(const View::Unit& left, const View::Unit& right, bool equal) {
  GetKnown().Note(known_->equal, left, right, equal);
}

OrderScope::Learnt& OrderScope::GetLearnt() {
  if (!learnt_)
    learnt_ = std::make_unique<Learnt>();
  return *learnt_;
}

EqualityMemo& OrderScope::GetEqualityMemo() {
  if (!equality_)
    equality_ = std::make_unique<EqualityMemo>();
  return *equality_;
}

// Pairs and hashes are remembered only of containers and units with traits. Whether a unit is ours is remembered of
// any unit but a plain leaf, an error without traits included, whose records may be another module's. Where there is
// no memory to count a place, what is known of pairs goes whole.
void OrderScope::OnGone(const View::Unit& unit) noexcept {
  if (known_)
    known_->ours.Erase(&unit);
  if (!IsLeaf(unit)) {
    hashes_.Forget(unit);
    if (equality_)
      equality_->Forget(unit);
    if (learnt_)
      learnt_->Forget(unit);
    if (known_) {
      try {
        ++known_->generations[&unit];
      } catch (const std::bad_alloc&) {
        known_->ranks.clear();
        known_->equal.clear();
        known_->generations.clear();
      }
    }
  }
  if (outerWatcher_ != nullptr)
    outerWatcher_->OnGone(unit);
}

OrderScope* OrderScope::Current() { return innermostOrderScope; }

int CompareUnits(const View::Unit& left, const View::Unit& right) { return Comparison().Units(left, right); }

int CompareUnitsOrNull(const View::Unit* left, const View::Unit* right) {
  if (left == nullptr || right == nullptr)
    return Sign((left != nullptr) <=> (right != nullptr));
  return CompareUnits(*left, *right);
}

int CompareValues(const View::Unit& left, const View::Unit& right) { return Comparison().Values(left, right); }

int CompareTraits(const View::Unit& left, const View::Unit& right) { return Comparison().Traits(left, right); }

int CompareArrays(const View::ArrayValue& left, const View::ArrayValue& right) {
  return Comparison().Arrays(left, right);
}

int CompareComposites(const View::CompositeValue& left, const View::CompositeValue& right) {
  return Comparison().Composites(left, right);
}

}  // namespace Ryn::Util
