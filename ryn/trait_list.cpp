#include "ryn/trait_list.h"

#include <algorithm>
#include <compare>
#include <iterator>

#include "ryn/construction/factories.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/equality.h"
#include "ryn/util/value_type.h"
#include "ryn/view/decorators.h"

namespace Ryn::Util {
namespace {

bool KeyLess(const View::Trait* left, const View::Trait* right) {
  if (const auto byName = left->GetName() <=> right->GetName(); std::is_neq(byName))
    return std::is_lt(byName);
  if (IsContainer(left->GetValue()) && SameValueType(left->GetValue(), right->GetValue()))
    return false;
  return CompareValues(left->GetValue(), right->GetValue()) < 0;
}

bool IsSameTrait(const View::Trait& left, const View::Trait& right) {
  return left.GetName() == right.GetName() && UnitsEqual(left.GetValue(), right.GetValue());
}

const View::SieveTraits* AsSieveOfOwn(const View::Traits& traits) {
  const auto* sieve = AsOwn<View::SieveTraits>(traits);
  return sieve != nullptr && AsOwn<TraitsHolder>(sieve->GetInner()) != nullptr ? sieve : nullptr;
}

}  // namespace

bool IsOwnOrSievedOwn(const View::Traits& traits) {
  return AsOwn<TraitsHolder>(traits) != nullptr || AsSieveOfOwn(traits) != nullptr;
}

TraitSpan TraitList::Gather(const View::Traits& traits) {
  if (const View::SieveTraits* sieve = AsSieveOfOwn(traits)) {
    std::ranges::copy_if(AsOwn<TraitsHolder>(sieve->GetInner())->GetItems(), std::back_inserter(gathered_),
                         [&](const View::Trait* trait) { return sieve->Shows(*trait); });
    return gathered_;
  }
  copies_ = CopyEachTrait(traits, *Construction::GetInMemoryUnitFactory());
  gathered_.reserve(copies_.size());
  for (const Construction::TraitPtr& trait : copies_)
    gathered_.push_back(trait.get());
  return gathered_;
}

TraitSpan TakeRun(TraitSpan& traits) {
  std::size_t size = 1;
  while (size < traits.size() && !KeyLess(traits.front(), traits[size]))
    ++size;
  const TraitSpan run = traits.first(size);
  traits = traits.subspan(size);
  return run;
}

namespace {

// Where the run of the wanted key that starts at `first` ends, found by bisection. Nothing if the wanted unit or a
// probe is not ours: the plain search reads keys only up to the trait that it finds, and a unit of another
// implementation would see the reads beyond.
std::optional<std::size_t> RunEnd(TraitSpan traits, std::size_t first, const View::Trait& wanted) {
  if (!IsOwnUnit(OwnUnitOf(wanted)))
    return std::nullopt;
  std::size_t count = traits.size() - first;
  while (count > 0) {
    const std::size_t half = count / 2;
    const View::Trait* probe = traits[first + half];
    if (!IsOwnUnit(OwnUnitOf(*probe)))
      return std::nullopt;
    if (KeyLess(&wanted, probe)) {
      count = half;
    } else {
      first += half + 1;
      count -= half + 1;
    }
  }
  return first;
}

}  // namespace

const UnitIndex* TraitFinder::IndexOfRun(std::size_t first, const View::Trait& wanted) {
  if (!run_ || runStart_ != first) {
    const std::optional<std::size_t> end = RunEnd(traits_, first, wanted);
    if (!end)
      return nullptr;
    const TraitSpan run = traits_.subspan(first, *end - first);
    run_.emplace(run.size(), Hashing::WholeUnits, [&](std::size_t place) { return &OwnUnitOf(*run[place]); });
    runStart_ = first;
  }
  return &*run_;
}

// A trait that the test in step failed to pair stays where it is, and every trait that is wanted after it is tested
// against it again. Where both units are ours, their hashes settle most of those tests, so that a large unit there is
// read once rather than once for each trait that comes.
bool TraitFinder::DiffersFromNext(const View::Trait& wanted) {
  // A name that differs settles the test at once, reading no more than that.
  const View::Trait& failed = *traits_[next_];
  if (failedAt_ != next_ || !IsOwnTrait(wanted) || !IsOwnTrait(failed) || wanted.GetName() != failed.GetName())
    return false;
  if (!hashedFailed_) {
    hashOfFailed_ = HashUnit(OwnUnitOf(failed));
    hashedFailed_ = true;
  }
  if (!hashOfFailed_)
    return false;
  const std::optional<std::uint64_t> hash = HashUnit(OwnUnitOf(wanted));
  return hash && *hash != *hashOfFailed_;
}

// The plain search tests each trait of the wanted key in turn. Where the run of that key is long and our own, the
// index of its hashes tells which ones need the test.
const View::Trait* TraitFinder::FindEqual(const View::Trait& wanted) {
  if (next_ < traits_.size() && !DiffersFromNext(wanted)) {
    if (IsSameTrait(wanted, *traits_[next_]))
      return traits_[next_++];
    if (failedAt_ != next_) {
      failedAt_ = next_;
      hashedFailed_ = false;
    }
  }

  const auto found = [&](std::size_t index) {
    next_ = index + 1;
    jumped_ = true;
    return traits_[index];
  };
  const auto is = [&](std::size_t index) { return index != next_ && IsSameTrait(wanted, *traits_[index]); };

  const std::size_t first = std::ranges::lower_bound(traits_, &wanted, KeyLess) - traits_.begin();
  for (std::size_t index = first; index < traits_.size() && !KeyLess(&wanted, traits_[index]); ++index) {
    if (const UnitIndex* run = index == first ? IndexOfRun(first, wanted) : nullptr) {
      std::size_t place = 0;
      const auto test = [&](std::size_t at) { return is(place = first + at); };
      if (const std::optional<bool> inRun = run->FindByHash(OwnUnitOf(wanted), test))
        return *inRun ? found(place) : nullptr;
    }
    if (is(index))
      return found(index);
  }
  return nullptr;
}

}  // namespace Ryn::Util
