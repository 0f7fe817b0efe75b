#include "ryn/traits_holder.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "ryn/null_unit.h"
#include "ryn/util/compare.h"

namespace Ryn {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/traits_holder.cpp", 0x5CD0989439B91BD0};

// Equivalent means that neither is less. Asking in one direction doesn't settle that, as a NaN is greater in both.
std::weak_ordering OrderTraits(const View::Trait& left, const View::Trait& right) {
  if (const auto byName = left.GetName() <=> right.GetName(); std::is_neq(byName))
    return byName;
  const int byUnit = Util::CompareUnits(left.GetValue(), right.GetValue());
  if (byUnit < 0)
    return std::weak_ordering::less;
  if (byUnit > 0 && Util::UnitLess(right.GetValue(), left.GetValue()))
    return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

// Where the trait belongs, or nothing if the search meets an equivalent one.
//
// The order of units has cycles, which the standard algorithms don't allow for. It also makes the place depend on
// which traits are probed, and stored order depends on the place: so this is a plain bisection, with no shortcut.
std::optional<std::size_t> FindPlace(TraitSpan traits, const View::Trait& trait) {
  std::size_t first = 0;
  std::size_t last = traits.size();
  while (first < last) {
    const std::size_t middle = first + (last - first) / 2;
    const std::weak_ordering order = OrderTraits(*traits[middle], trait);
    if (std::is_eq(order))
      return std::nullopt;
    if (std::is_lt(order))
      first = middle + 1;
    else
      last = middle;
  }
  return first;
}

}  // namespace

const TraitsHolder EmptyTraitsHolder;

void TraitsHolder::ForEach(ItemProcessor<const View::Trait>& processor) const { ProcessItems(GetItems(), processor); }

void TraitsHolder::ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const {
  ProcessItems(FindNamed(name), processor);
}

void TraitsHolder::Add(Construction::TraitPtr trait) {
  if (!trait)
    ThrowNullUnit(ThisFile.At("Add", 109));
  if (const auto place = FindPlace(GetItems(), *trait))
    traits_.Insert(*place, std::move(trait));
}

std::uint32_t TraitsHolder::Remove(const Title& name) {
  const TraitSpan named = FindNamed(name);
  traits_.Erase(named.data() - GetItems().data(), named.size());
  return static_cast<std::uint32_t>(named.size());
}

TraitSpan TraitsHolder::FindNamed(const Title& name) const {
  const TraitSpan all = GetItems();
  const auto first = std::ranges::lower_bound(all, name, {}, &View::Trait::GetName);
  if (first == all.end() || (*first)->GetName() != name)
    return all.first(0);
  return {first, std::ranges::upper_bound(first + 1, all.end(), name, {}, &View::Trait::GetName)};
}

}  // namespace Ryn
