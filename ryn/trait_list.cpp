#include "ryn/trait_list.h"

#include <algorithm>
#include <compare>

#include "ryn/util/compare.h"
#include "ryn/util/equality.h"
#include "ryn/util/value_type.h"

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

}  // namespace

TraitSpan TraitList::Gather(const View::Traits& traits) {
  auto gather = MakeProcessor<const View::Trait>([&](const View::Trait& trait) { gathered_.push_back(&trait); });
  traits.ForEach(gather);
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
