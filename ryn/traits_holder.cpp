#include "ryn/traits_holder.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "ryn/null_unit.h"
#include "ryn/util/compare.h"
#include "ryn/util/trait_utils.h"

namespace Ryn {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/traits_holder.cpp", 0x5CD0989439B91BD0};

// Up to this many, traits are added one by one.
constexpr std::size_t FewTraits = 16;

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

// Where the trait belongs among `size` traits that `at` gives by position, or nothing if the search meets an
// equivalent one.
//
// The order of units has cycles, which the standard algorithms don't allow for. It also makes the place depend on
// which traits are probed, and stored order depends on the place: so this is a plain bisection, with no shortcut.
template <class At>
std::optional<std::size_t> FindPlace(std::size_t size, At at, const View::Trait& trait) {
  std::size_t first = 0;
  std::size_t last = size;
  while (first < last) {
    const std::size_t middle = first + (last - first) / 2;
    const std::weak_ordering order = OrderTraits(at(middle), trait);
    if (std::is_eq(order))
      return std::nullopt;
    if (std::is_lt(order))
      first = middle + 1;
    else
      last = middle;
  }
  return first;
}

// Among units of the kinds up to strings, with no traits of their own and no NaN, the order has no cycles.
bool IsOrderedTotally(const View::Trait& trait) {
  const View::Unit& unit = trait.GetValue();
  bool total = false;
  View::VisitValue(unit, [&]<class Value>(const Value& value) {
    using K = KindOf<Value>;
    if constexpr (std::is_same_v<K, Kind::Double>)
      total = !std::isnan(value.GetValue());
    else
      total = IndexOfKind<K> <= ValueTypeIndex::String;
  });
  return total && !Util::HasAnyTrait(unit);
}

// Whether adding the traits one by one comes to the same as sorting them all. Units are only ever compared with those
// of traits of the same name, so a name that stands once is never the cause of a cycle.
bool IsOrderedTotally(TraitSpan present, const std::vector<Construction::TraitPtr>& added) {
  std::vector<const View::Trait*> all(present.begin(), present.end());
  for (const Construction::TraitPtr& trait : added)
    all.push_back(trait.get());
  std::ranges::sort(all, {}, &View::Trait::GetName);
  for (std::size_t first = 0, last = 0; first < all.size(); first = last) {
    while (last < all.size() && all[last]->GetName() == all[first]->GetName())
      ++last;
    const auto run = std::span(all).subspan(first, last - first);
    if (run.size() > 1 && !std::ranges::all_of(run, [](const View::Trait* trait) { return IsOrderedTotally(*trait); }))
      return false;
  }
  return true;
}

// A sender who knew the priorities could order traits so that the tree became a chain, so they start afresh in each
// process. Any start but 0 does.
std::uint32_t PrioritySeed() {
  static const std::uint32_t seed = [] {
    std::uint32_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
      value = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return value != 0 ? value : 1;
  }();
  return seed;
}

// The traits in their order while more are placed among them. Any position is reached in logarithmic time, so the
// bisection of `Add` can be replayed exactly, probe for probe, without shifting a list. It is a tree of random
// priorities in which a node's place is its position: the nodes to its left come before it.
class PlacementTree {
 public:
  explicit PlacementTree(std::size_t capacity) { nodes_.reserve(capacity); }

  std::size_t GetSize() const { return SizeOf(root_); }

  const View::Trait& At(std::size_t position) const {
    std::uint32_t node = root_;
    for (;;) {
      const std::size_t before = SizeOf(nodes_[node].left);
      if (position == before)
        return *nodes_[node].trait;
      if (position < before) {
        node = nodes_[node].left;
      } else {
        position -= before + 1;
        node = nodes_[node].right;
      }
    }
  }

  // Within the capacity.
  void Insert(std::size_t position, const View::Trait& trait) {
    const auto added = static_cast<std::uint32_t>(nodes_.size());
    const std::uint32_t priority = NextPriority();
    nodes_.push_back({&trait, None, None, 1, priority});

    // Down to where the new node belongs by its priority, counting it into every subtree on the way.
    std::uint32_t* link = &root_;
    while (*link != None && nodes_[*link].priority > priority) {
      Node& node = nodes_[*link];
      ++node.size;
      const std::size_t before = SizeOf(node.left);
      if (position <= before) {
        link = &node.left;
      } else {
        position -= before + 1;
        link = &node.right;
      }
    }

    // The subtree that stood there is split: its first `position` nodes go to the left of the new one.
    std::uint32_t rest = std::exchange(*link, added);
    nodes_[added].size += SizeOf(rest);
    std::uint32_t* left = &nodes_[added].left;
    std::uint32_t* right = &nodes_[added].right;
    while (rest != None) {
      Node& node = nodes_[rest];
      const std::size_t before = SizeOf(node.left);
      if (position <= before) {
        node.size -= static_cast<std::uint32_t>(position);
        *right = std::exchange(rest, node.left);
        right = &node.left;
      } else {
        node.size = static_cast<std::uint32_t>(position);
        position -= before + 1;
        *left = std::exchange(rest, node.right);
        left = &node.right;
      }
    }
    *left = None;
    *right = None;
  }

  // The traits in their order.
  std::vector<const View::Trait*> List() const {
    std::vector<const View::Trait*> list;
    list.reserve(GetSize());
    std::vector<std::uint32_t> path;
    for (std::uint32_t node = root_; node != None || !path.empty(); node = nodes_[node].right) {
      for (; node != None; node = nodes_[node].left)
        path.push_back(node);
      node = path.back();
      path.pop_back();
      list.push_back(nodes_[node].trait);
    }
    return list;
  }

 private:
  static constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

  struct Node {
    const View::Trait* trait;
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t size;
    std::uint32_t priority;
  };

  std::uint32_t SizeOf(std::uint32_t node) const { return node != None ? nodes_[node].size : 0; }

  std::uint32_t NextPriority() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
  }

  std::vector<Node> nodes_;
  std::uint32_t root_ = None;
  std::uint32_t random_ = PrioritySeed();
};

// The new list, and which of the added traits it holds.
struct Outcome {
  std::vector<const View::Trait*> list;
  std::vector<bool> taken;
};

// Adding to a list whose order is total: a stable sort puts the first of equivalent traits first, and only that one
// is kept, unless the list has its equivalent already.
Outcome SortIn(TraitSpan present, const std::vector<Construction::TraitPtr>& added) {
  Outcome outcome{{}, std::vector<bool>(added.size())};
  outcome.list.reserve(present.size() + added.size());
  std::vector<std::size_t> order(added.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(
      order, [&](std::size_t left, std::size_t right) { return std::is_lt(OrderTraits(*added[left], *added[right])); });

  std::size_t next = 0;
  const View::Trait* lastTaken = nullptr;
  for (const std::size_t index : order) {
    const View::Trait& trait = *added[index];
    while (next < present.size() && std::is_lt(OrderTraits(*present[next], trait)))
      outcome.list.push_back(present[next++]);
    if (next < present.size() && std::is_eq(OrderTraits(*present[next], trait)))
      continue;
    if (lastTaken != nullptr && std::is_eq(OrderTraits(*lastTaken, trait)))
      continue;
    outcome.list.push_back(lastTaken = &trait);
    outcome.taken[index] = true;
  }
  outcome.list.insert(outcome.list.end(), present.begin() + static_cast<std::ptrdiff_t>(next), present.end());
  return outcome;
}

// Adding to any list: the bisection of `Add`, replayed for one trait after the other.
Outcome PlaceIn(TraitSpan present, const std::vector<Construction::TraitPtr>& added) {
  Outcome outcome{{}, std::vector<bool>(added.size())};
  PlacementTree tree(present.size() + added.size());
  for (const View::Trait* trait : present)
    tree.Insert(tree.GetSize(), *trait);
  const auto at = [&](std::size_t position) -> const View::Trait& { return tree.At(position); };
  for (std::size_t index = 0; index < added.size(); ++index) {
    if (const auto place = FindPlace(tree.GetSize(), at, *added[index])) {
      tree.Insert(*place, *added[index]);
      outcome.taken[index] = true;
    }
  }
  outcome.list = tree.List();
  return outcome;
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
  const TraitSpan present = GetItems();
  if (const auto place = FindPlace(
          present.size(), [&](std::size_t position) -> auto& { return *present[position]; }, *trait))
    traits_.Insert(*place, std::move(trait));
}

void TraitsHolder::AddAll(std::vector<Construction::TraitPtr>& traits) {
  if (traits.size() <= FewTraits) {
    for (Construction::TraitPtr& trait : traits)
      Add(std::move(trait));
    traits.clear();
    return;
  }

  const TraitSpan present = GetItems();
  const Outcome outcome = IsOrderedTotally(present, traits) ? SortIn(present, traits) : PlaceIn(present, traits);
  traits_.Refill(outcome.list.size(), [&](const View::Trait** out) noexcept { std::ranges::copy(outcome.list, out); });
  for (std::size_t index = 0; index < traits.size(); ++index)
    if (outcome.taken[index])
      static_cast<void>(traits[index].release());
  traits.clear();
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
