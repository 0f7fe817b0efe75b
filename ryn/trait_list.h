// Traits side by side, for the algorithms that match those of one unit with those of another.
//
// Equal traits can't be found by bisection alone, because the order of arrays and composites has cycles. But every
// collection is also sorted by a coarser key that has none: the name, the kind, and for all other kinds the value.
// Equal traits have the same key, so only the run of traits that share one has to be searched.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Looks for one trait after another. It first tries the place after its last find, so two collections that are much
// alike are matched in linear time, however many of their traits share a key. Elsewhere it searches the run of the
// wanted key, and a long one of our own units through their hashes.
class TraitFinder {
 public:
  explicit TraitFinder(TraitSpan traits) : traits_(traits) {}

  // A trait of the same name with an equal unit, or null.
  const View::Trait* FindEqual(const View::Trait& wanted);

  // Every trait has been found, one after the other.
  bool FoundAllInOrder() const { return !jumped_ && next_ == traits_.size(); }

 private:
  // The index of the run of the wanted key that starts at `first`, made when the run is first searched. Null where
  // the run's end can't be found without reading a unit that is not ours.
  const UnitIndex* IndexOfRun(std::size_t first, const View::Trait& wanted);

  // Whether the hashes tell that the wanted trait's unit differs from the one at the place after the last find, once
  // a test of another against that one has failed.
  bool DiffersFromNext(const View::Trait& wanted);

  TraitSpan traits_;
  std::size_t next_ = 0;
  bool jumped_ = false;
  std::size_t failedAt_ = SIZE_MAX;            // The place after the last find, where a test in step failed;
  bool hashedFailed_ = false;                  // once a second test comes there,
  std::optional<std::uint64_t> hashOfFailed_;  // the hash of its unit, if it has one.
  std::optional<UnitIndex> run_;               // Of the last run that had to be searched,
  std::size_t runStart_ = 0;                   // which starts here.
};

}  // namespace Ryn::Util
