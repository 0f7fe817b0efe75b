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

// Searched by testing each trait, which is cheaper than hashing them.
constexpr std::size_t ShortRun = 8;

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

RunIndex::RunIndex(TraitSpan run) {
  hashes_.reserve(run.size());
  index_.Reserve(run.size());
  for (const View::Trait* trait : run) {
    const std::size_t hash = HashOf(trait->GetValue());
    index_.Add(hash, hashes_.size());
    hashes_.push_back(hash);
  }
  index_.Sort();
}

std::size_t RunIndex::HashOf(const View::Unit& unit) { return HashUnit(unit, NearLevels); }

const View::Trait* TraitFinder::FindEqual(const View::Trait& wanted) {
  if (next_ < traits_.size() && IsSameTrait(wanted, *traits_[next_]))
    return traits_[next_++];

  const auto found = [&](std::size_t index) {
    next_ = index + 1;
    jumped_ = true;
    return traits_[index];
  };
  const auto is = [&](std::size_t index) { return index != next_ && IsSameTrait(wanted, *traits_[index]); };

  std::size_t index = std::ranges::lower_bound(traits_, &wanted, KeyLess) - traits_.begin();
  const std::size_t end = std::ranges::upper_bound(traits_, &wanted, KeyLess) - traits_.begin();
  if (end - index <= ShortRun) {
    for (; index < traits_.size() && !KeyLess(&wanted, traits_[index]); ++index)
      if (is(index))
        return found(index);
    return nullptr;
  }

  if (!run_ || runStart_ != index) {
    run_.reset();
    run_.emplace(traits_.subspan(index, end - index));
    runStart_ = index;
  }
  for (const HashIndex::Entry& entry : run_->Bucket(RunIndex::HashOf(wanted.GetValue())))
    if (is(index + entry.second))
      return found(index + entry.second);
  return nullptr;
}

}  // namespace Ryn::Util
