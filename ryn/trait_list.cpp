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

const View::Trait* TraitFinder::FindEqual(const View::Trait& wanted) {
  if (next_ < traits_.size() && IsSameTrait(wanted, *traits_[next_]))
    return traits_[next_++];

  std::size_t index = std::ranges::lower_bound(traits_, &wanted, KeyLess) - traits_.begin();
  for (; index < traits_.size() && !KeyLess(&wanted, traits_[index]); ++index) {
    if (index != next_ && IsSameTrait(wanted, *traits_[index])) {
      next_ = index + 1;
      jumped_ = true;
      return traits_[index];
    }
  }
  return nullptr;
}

}  // namespace Ryn::Util
