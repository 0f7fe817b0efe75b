// Traits side by side, for the algorithms that match those of one unit with those of another.
//
// Equal traits can't be found by bisection alone, because the order of arrays and composites has cycles. But every
// collection is also sorted by a coarser key that has none: the name, the kind, and for all other kinds the value.
// Equal traits have the same key, so only the run of traits that share one has to be searched.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "common/non_copyable.h"
#include "ryn/construction/unit.h"
#include "ryn/own_holders.h"
#include "ryn/util/pair_walkers.h"
#include "ryn/util/unit_hash.h"

namespace Ryn::Util {

// Our own collection, or a sieve over one, whose traits live as long as it does.
bool IsOwnOrSievedOwn(const View::Traits& traits);

// The traits of a unit in their order. Those of our own collection are borrowed, and so are those that a sieve over one
// shows. Any other collection may hand out traits that live only for the call, so it is enumerated once and copied;
// the copies are our own units, and live as long as the list.
class TraitList : public Common::NonCopyable {
 public:
  explicit TraitList(const View::Traits& traits) {
    const auto* own = AsOwn<TraitsHolder>(traits);
    items_ = own != nullptr ? own->GetItems() : Gather(traits);
  }

  TraitSpan GetItems() const { return items_; }

  // The items are copies, which go with the list.
  bool HoldsCopies() const { return !copies_.empty(); }

 private:
  TraitSpan Gather(const View::Traits& traits);

  std::vector<Construction::TraitPtr> copies_;
  std::vector<const View::Trait*> gathered_;
  TraitSpan items_;
};

// As the walk of two units' traits, for a caller that needs the traits after the walk.
void WalkTraitPairs(const TraitList& left, const TraitList& right, UnitTraitsWalker& walker);

// Cuts the leading traits that share a key off a span that is not empty.
TraitSpan TakeRun(TraitSpan& traits);

// The traits of a run, by a hash of their units that stops a few levels down. Equal units share it, so a look-up only
// tests the traits of one bucket; units that are alike near their tops share a bucket too.
class RunIndex {
 public:
  explicit RunIndex(TraitSpan run);

  static std::size_t HashOf(const View::Unit& unit);
  std::size_t HashAt(std::size_t place) const { return hashes_[place]; }

  // The entries of the traits whose units have this hash, in their order in the run.
  std::span<const HashIndex::Entry> Bucket(std::size_t hash) const { return index_.Bucket(hash); }

 private:
  std::vector<std::size_t> hashes_;
  HashIndex index_;
};

// Looks for one trait after another. It first tries the place after its last find, so two collections that are much
// alike are matched in linear time, however many of their traits share a key. Elsewhere it searches the run of the
// wanted key, and a long one through a `RunIndex`.
class TraitFinder {
 public:
  explicit TraitFinder(TraitSpan traits) : traits_(traits) {}

  // A trait of the same name with an equal unit, or null.
  const View::Trait* FindEqual(const View::Trait& wanted);

  // Every trait has been found, one after the other.
  bool FoundAllInOrder() const { return !jumped_ && next_ == traits_.size(); }

 private:
  TraitSpan traits_;
  std::size_t next_ = 0;
  bool jumped_ = false;

  // Of the last long run that had to be searched, made when it first was.
  std::optional<RunIndex> run_;
  std::size_t runStart_ = 0;
};

}  // namespace Ryn::Util
