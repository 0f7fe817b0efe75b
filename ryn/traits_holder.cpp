#include "ryn/traits_holder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "ryn/in_memory_unit_factory.h"
#include "ryn/null_unit.h"
#include "ryn/own_holders.h"
#include "ryn/property_holder.h"
#include "ryn/relocation.h"
#include "ryn/trait_holder.h"
#include "ryn/trait_keys.h"
#include "ryn/util/compare.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"

namespace Ryn {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/traits_holder.cpp", 0x5CD0989439B91BD0};

// The first so many that a placer is given go straight in by `Add`. Few traits cost a few shifts of the list at most,
// which is linear in its length, and less than a sort or a tree would for them.
constexpr std::size_t FewTraits = 16;

// Equivalent means that neither is less. Asking in one direction doesn't settle that, as a NaN is greater in both.
// `beforeUnits` hears of two traits of one name before their units are compared.
template <class BeforeUnits>
std::weak_ordering OrderTraitsSo(const View::Trait& left, const View::Trait& right, BeforeUnits beforeUnits) {
  if (const auto byName = left.GetName() <=> right.GetName(); std::is_neq(byName))
    return byName;
  beforeUnits(left, right);
  const int byUnit = Util::CompareUnits(left.GetValue(), right.GetValue());
  if (byUnit < 0)
    return std::weak_ordering::less;
  if (byUnit > 0 && Util::UnitLess(right.GetValue(), left.GetValue()))
    return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

std::weak_ordering OrderTraits(const View::Trait& left, const View::Trait& right) {
  return OrderTraitsSo(left, right, [](const View::Trait& /*left*/, const View::Trait& /*right*/) {});
}

// The order of a probe against the trait being placed where that is known without reading the probe; otherwise the
// probe itself.
struct Probe {
  std::optional<std::weak_ordering> known;
  const View::Trait* trait = nullptr;
};

// Where the trait belongs among `size` traits that `at` gives by position, as probes, or nothing if the search meets an
// equivalent one, in `order`, by default the one that `Add` compares by. With a memo, which the traits that `at` gives
// must outlive, comparisons learn of the probes.
//
// The order of units has cycles, which the standard algorithms don't allow for. It also makes the place depend on
// which traits are probed, and stored order depends on the place: so this is a plain bisection, with no shortcut.
template <class At, class Order = decltype(&OrderTraits)>
std::optional<std::size_t> FindPlace(std::size_t size, At at, const View::Trait& trait, Util::ProbeMemo* memo = nullptr,
                                     Order order = OrderTraits) {
  std::size_t first = 0;
  std::size_t last = size;
  while (first < last) {
    const std::size_t middle = first + (last - first) / 2;
    const Probe probe = at(middle);
    std::weak_ordering byOrder = std::weak_ordering::equivalent;
    if (probe.known) {
      byOrder = *probe.known;
    } else {
      // A trait of another implementation is read only as the comparison reads it.
      std::optional<Util::ProbeScope> scope;
      if (memo != nullptr && Util::IsOwnTrait(*probe.trait))
        scope.emplace(*memo, probe.trait->GetValue());
      byOrder = order(*probe.trait, trait);
    }
    if (std::is_eq(byOrder))
      return std::nullopt;
    if (std::is_lt(byOrder))
      first = middle + 1;
    else
      last = middle;
  }
  return first;
}

// A trait of ours whose unit is a plain scalar, or an array of ours without traits that holds only plain scalars. Among
// such units the order has no cycles, and `OrderPlainTraits` orders them without raising or calling anyone else's
// code. Anything else, a trait or unit of another implementation included, is not plain, and so takes the search of
// `Add` with exactly its calls.
bool IsPlain(const View::Trait& trait) {
  const auto* own = AsOwn<TraitHolder>(trait);
  if (own == nullptr)
    return false;
  const View::Unit& unit = own->GetValue();
  if (IsPlainScalar(unit))
    return true;
  const auto* array = AsOwn<Object<ArrayValueHolder>>(unit);
  return array != nullptr && array->IsBare() &&
         std::ranges::all_of(array->GetHolder().GetItems(),
                             [](const Construction::Unit* element) { return IsPlainScalar(*element); });
}

// The holder of a trait's unit where the trait is ours and its unit a composite of ours without traits, whose
// properties are all ours and hold plain scalars; null otherwise. Two such composites with the same names in the same
// order are ordered by their values in turn, so among them, and beside plain units, the order has no cycles. Composites
// of different names can form cycles, so a sort may meet composites of one sequence of names only.
const CompositeValueHolder* PlainCompositeOf(const View::Trait& trait) {
  const auto* own = AsOwn<TraitHolder>(trait);
  if (own == nullptr)
    return nullptr;
  const auto* composite = AsOwn<Object<CompositeValueHolder>>(own->GetValue());
  if (composite == nullptr || !composite->IsBare())
    return nullptr;
  const CompositeValueHolder& holder = composite->GetHolder();
  const bool plainProperties = std::ranges::all_of(holder.GetItems(), [](const Construction::Property* property) {
    return AsOwn<PropertyHolder>(*property) != nullptr && IsPlainScalar(property->GetValue());
  });
  return plainProperties ? &holder : nullptr;
}

// The unit of a trait that either of our factories made, or null. Nothing of any other trait is called.
const View::Unit* UnitOfOurTrait(const View::Trait& trait) {
  if (const auto* own = AsOwn<TraitHolder>(trait))
    return &own->GetValue();
  return Construction::IsVocabularyTrait(trait) ? &trait.GetValue() : nullptr;
}

// Whether the trait is ours and its unit a plain scalar, so that comparing it with another such meets no traits.
bool HoldsPlainScalar(const View::Trait& trait) {
  const View::Unit* unit = UnitOfOurTrait(trait);
  return unit != nullptr && IsPlainScalar(*unit);
}

// The order of two plain units, or of two plain composites of one sequence of names, the same as `Util::CompareUnits`
// gives, which for arrays and composites also guards the depth of the stack and may raise there. A sort may not raise,
// and neither holds anything deeper than plain scalars to guard against.
int ComparePlainUnits(const View::Unit& left, const View::Unit& right) {
  const auto* leftComposite = AsOwn<Object<CompositeValueHolder>>(left);
  const auto* rightComposite = AsOwn<Object<CompositeValueHolder>>(right);
  if (leftComposite != nullptr && rightComposite != nullptr) {
    const CompositeValueHolder::Items leftItems = leftComposite->GetHolder().GetItems();
    const CompositeValueHolder::Items rightItems = rightComposite->GetHolder().GetItems();
    for (std::size_t i = 0; i < leftItems.size(); ++i) {
      if (const int order = Util::CompareUnits(leftItems[i]->GetValue(), rightItems[i]->GetValue()); order != 0)
        return order;
    }
    return 0;
  }
  const auto* leftArray = AsOwn<Object<ArrayValueHolder>>(left);
  const auto* rightArray = AsOwn<Object<ArrayValueHolder>>(right);
  if (leftArray == nullptr || rightArray == nullptr)
    return Util::CompareUnits(left, right);
  const ArrayValueHolder::Items leftItems = leftArray->GetHolder().GetItems();
  const ArrayValueHolder::Items rightItems = rightArray->GetHolder().GetItems();
  if (leftItems.size() != rightItems.size())
    return leftItems.size() < rightItems.size() ? -1 : 1;
  for (std::size_t i = 0; i < leftItems.size(); ++i) {
    if (const int order = Util::CompareUnits(*leftItems[i], *rightItems[i]); order != 0)
      return order;
  }
  return 0;
}

// The order of traits whose units, where their names are equal, are plain, and so have no NaN, or plain composites of
// one sequence of names.
std::weak_ordering OrderPlainTraits(const View::Trait& left, const View::Trait& right) {
  if (const auto byName = left.GetName() <=> right.GetName(); std::is_neq(byName))
    return byName;
  return ComparePlainUnits(left.GetValue(), right.GetValue()) <=> 0;
}

// Room for `growing` items beyond `fixed` ones, growing by doubling what grows.
template <class Item>
void GrowTo(std::vector<Item>& items, std::size_t fixed, std::size_t growing) {
  if (const std::size_t grown = GrownCapacity(items.capacity(), fixed, growing); grown != items.capacity())
    items.reserve(grown);
}

}  // namespace

// What the sort of waiting traits reads of each, gathered in one pass in the order in which they came, which is mostly
// the order in which they lie in memory: the text of the name, the kind of a plain unit or a plain composite, and for a
// plain number, truth value or nil a word that orders it as its value does, or for a composite that of its first value,
// with that value's kind. The sort compares these, and reads the traits themselves only where two of one name and kind
// have no such words or the same, so that it doesn't wait for memory at every comparison.
struct TraitSortKey {
  static constexpr std::uint8_t NoKind = 0xFF;

  const char* name;
  std::uint64_t word;
  std::uint32_t place;     // Among the waiting traits, or the holder's.
  std::uint8_t kind;       // The value's, for a plain unit or a plain composite.
  std::uint8_t firstKind;  // For a plain composite, that of its first value.
  bool worded : 1;
  bool plain : 1;
  bool present : 1;  // One of the holder's.
  bool taken : 1;    // Into the holder's new list.
  bool single : 1;   // A composite of one property, whose first value is all that orders it.
};

static_assert(sizeof(TraitSortKey) == 24, "a key is as small as it can be, as each waiting trait has two");

namespace {

TraitSortKey KeyOf(const View::Trait& trait, std::size_t place, bool present) {
  TraitSortKey key{};
  key.name = trait.GetName().GetText();
  key.place = static_cast<std::uint32_t>(place);
  key.kind = TraitSortKey::NoKind;
  key.firstKind = TraitSortKey::NoKind;
  key.plain = IsPlain(trait);
  key.present = present;
  const CompositeValueHolder* composite = key.plain ? nullptr : PlainCompositeOf(trait);
  bool worded = false;
  if (key.plain || composite != nullptr)
    KindAndWordOf(trait.GetValue(), key.kind, key.word, worded);
  if (composite != nullptr && !composite->GetItems().empty()) {
    KindAndWordOf(composite->GetItems().front()->GetValue(), key.firstKind, key.word, worded);
    key.single = composite->GetItems().size() == 1;
  }
  key.worded = worded;
  return key;
}

// The traits that keys stand for.
struct KeyedTraits {
  const View::Trait& operator[](const TraitSortKey& key) const {
    return key.present ? *present[key.place] : *waiting[key.place];
  }

  std::span<const Construction::TraitPtr> waiting;
  TraitSpan present;
};

// The same as `OrderPlainTraits` of the traits that the keys stand for.
std::weak_ordering OrderKeys(const TraitSortKey& left, const TraitSortKey& right, const KeyedTraits& traits) {
  if (left.name != right.name) {
    if (const int byName = std::strcmp(left.name, right.name); byName != 0)
      return byName <=> 0;
  }
  if (left.kind != right.kind && left.kind != TraitSortKey::NoKind && right.kind != TraitSortKey::NoKind)
    return left.kind <=> right.kind;
  if (left.worded && right.worded) {
    // Plain composites of one name have one sequence of names, so their first values pair, and only where those are
    // equivalent do the rest decide.
    if (left.firstKind != right.firstKind)
      return left.firstKind <=> right.firstKind;
    if (left.word != right.word || left.firstKind == TraitSortKey::NoKind || left.single)
      return left.word <=> right.word;
  }
  return OrderPlainTraits(traits[left], traits[right]);
}

// A stable merge sort of the keys in the room that `buffer` lends, so that it needs no memory.
void SortKeys(std::span<TraitSortKey> keys, std::span<TraitSortKey> buffer, const KeyedTraits& traits) noexcept {
  const auto less = [&](const TraitSortKey& left, const TraitSortKey& right) {
    return std::is_lt(OrderKeys(left, right, traits));
  };
  std::span<TraitSortKey> from = keys;
  std::span<TraitSortKey> to = buffer.first(keys.size());
  const std::size_t size = keys.size();
  for (std::size_t width = 1; width < size; width *= 2) {
    for (std::size_t first = 0; first < size; first += 2 * width) {
      const std::size_t middle = std::min(first + width, size);
      const std::size_t last = std::min(first + 2 * width, size);
      std::merge(from.begin() + first, from.begin() + middle, from.begin() + middle, from.begin() + last,
                 to.begin() + first, less);
    }
    std::swap(from, to);
  }
  if (from.data() != keys.data())
    std::ranges::copy(from, keys.begin());
}

// Writes the holder's traits with the waiting ones merged in, in the order of their sorted keys, gives the end, and
// counts those taken that are not plain. A trait that is equivalent to one before it is left out; the others are
// released into the list once all are merged, as a comparison may read the last one taken. As the stable sort keeps
// the first of equivalent traits first, the one kept is the one that `Add` would have kept.
const View::Trait** MergeSorted(const KeyedTraits& traits, std::span<Construction::TraitPtr> waiting,
                                std::span<TraitSortKey> sorted, const View::Trait** out,
                                std::uint32_t& notPlain) noexcept {
  const TraitSpan present = traits.present;
  std::size_t next = 0;
  TraitSortKey nextKey{};
  if (!present.empty())
    nextKey = KeyOf(*present[0], 0, true);
  const TraitSortKey* lastTaken = nullptr;
  for (TraitSortKey& key : sorted) {
    while (next < present.size() && std::is_lt(OrderKeys(nextKey, key, traits))) {
      *out++ = present[next++];
      if (next < present.size())
        nextKey = KeyOf(*present[next], next, true);
    }
    if (next < present.size() && std::is_eq(OrderKeys(nextKey, key, traits)))
      continue;
    if (lastTaken != nullptr && std::is_eq(OrderKeys(*lastTaken, key, traits)))
      continue;
    notPlain += key.plain ? 0 : 1;
    *out++ = waiting[key.place].get();
    key.taken = true;
    lastTaken = &key;
  }
  for (const TraitSortKey& key : sorted) {
    if (key.taken)
      static_cast<void>(waiting[key.place].release());
  }
  return std::ranges::copy(present.subspan(next), out).out;
}

}  // namespace

// The traits in their order while more are placed among them. Any position is reached in logarithmic time, so the
// search of `Add` can be replayed exactly, probe for probe, without shifting a list.
//
// Its leaves hold runs of traits, beside the runs of their keys, and each inner node holds the count of traits below
// each of its children. The nodes are wide, so reaching a position reads a line or two at each of a few levels, where a
// binary tree would read a scattered node at each of some twenty. A full node is split in halves, so every node but the
// root is at least half full, and the tree stays shallow whatever the order in which traits come.
class TraitPlacer::Tree {
 public:
  // Room for `present` traits and `added` ones, so that inserting them needs no memory. Only the room for those added
  // grows by doubling.
  void Reserve(std::size_t present, std::size_t added) {
    const std::size_t fixedLeaves = LeavesFor(present);
    const std::size_t leaves = LeavesFor(present + added);
    GrowTo(leaves_, fixedLeaves, leaves - fixedLeaves);
    if (keyed_)
      GrowTo(keyLeaves_, fixedLeaves, leaves - fixedLeaves);
    const std::size_t fixedInners = InnersAbove(fixedLeaves);
    GrowTo(inners_, fixedInners, InnersAbove(leaves) - fixedInners);
  }

  std::size_t GetSize() const { return size_; }

  // Keys are kept only until this is called: their runs go, and so does the cost of keeping them.
  void DropKeys() noexcept {
    keyed_ = false;
    keyLeaves_ = std::vector<KeyLeaf>();
  }

  // The key and the trait at a position, each read only where it is asked for: a probe that its key decides reads no
  // more than the key. No key once they are dropped.
  struct Entry {
    const TraitKey* key;
    const View::Trait* const& trait;
  };

  Entry At(std::size_t position) const {
    std::uint32_t node = root_;
    for (std::uint32_t level = height_; level > 0; --level) {
      const Inner& inner = inners_[node];
      std::uint32_t child = 0;
      while (position >= inner.counts[child])
        position -= inner.counts[child++];
      node = inner.children[child];
    }
    return {keyed_ ? &keyLeaves_[node].keys[position] : nullptr, leaves_[node].traits[position]};
  }

  // Within the capacity.
  void Insert(std::size_t position, const View::Trait& trait, const TraitKey& key) noexcept {
    if (leaves_.empty()) {
      leaves_.emplace_back();
      if (keyed_)
        keyLeaves_.emplace_back();
    }

    // Down to the leaf, counting the trait into each child on the way. A place between two children is at the end of
    // the first.
    std::array<std::uint32_t, MaxHeight> parents{};
    std::array<std::uint32_t, MaxHeight> slots{};
    std::uint32_t node = root_;
    for (std::uint32_t level = height_; level > 0; --level) {
      Inner& inner = inners_[node];
      std::uint32_t child = 0;
      while (child + 1 < inner.size && position > inner.counts[child])
        position -= inner.counts[child++];
      ++inner.counts[child];
      parents[level - 1] = node;
      slots[level - 1] = child;
      node = inner.children[child];
    }
    ++size_;

    // Where a node was split, its parent takes the new right half in beside it, and may be split in turn.
    std::uint32_t split = InsertIntoLeaf(node, position, trait, key);
    std::uint32_t level = 0;
    for (; split != None && level < height_; ++level) {
      const std::uint32_t splitCount = CountBelow(level, split);
      inners_[parents[level]].counts[slots[level]] -= splitCount;
      split = InsertIntoInner(parents[level], slots[level] + 1, split, splitCount);
    }
    if (split == None)
      return;
    const std::uint32_t splitCount = CountBelow(level, split);
    const auto root = static_cast<std::uint32_t>(inners_.size());
    Inner& above = inners_.emplace_back();
    above.children[0] = root_;
    above.counts[0] = static_cast<std::uint32_t>(size_) - splitCount;
    above.children[1] = split;
    above.counts[1] = splitCount;
    above.size = 2;
    root_ = root;
    ++height_;
  }

  // Writes the traits in their order, and gives the end.
  const View::Trait** Write(const View::Trait** out) const noexcept {
    for (std::uint32_t leaf = leaves_.empty() ? None : 0; leaf != None; leaf = leaves_[leaf].next)
      out = std::copy_n(leaves_[leaf].traits.begin(), leaves_[leaf].size, out);
    return out;
  }

 private:
  static constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t LeafWidth = 32;
  static constexpr std::uint32_t InnerWidth = 16;
  // A holder has fewer than 2^32 traits, and a tree of h levels above its leaves holds at least 2^(3h + 2): a root of
  // two children, half-full inner nodes of eight and leaves of sixteen. So there are at most 9.
  static constexpr std::size_t MaxHeight = 16;

  // Of a full node's items, moves the upper half to the front of the new node's.
  template <class Item, std::size_t Width>
  static void MoveUpperHalf(std::array<Item, Width>& from, std::array<Item, Width>& to) noexcept {
    std::copy(from.begin() + Width / 2, from.end(), to.begin());
  }

  struct Leaf {
    static constexpr std::uint32_t Width = LeafWidth;

    void GiveUpperHalf(Leaf& right, std::uint32_t rightIndex) noexcept {
      MoveUpperHalf(traits, right.traits);
      right.next = std::exchange(next, rightIndex);
    }

    std::array<const View::Trait*, LeafWidth> traits;
    std::uint32_t size = 0;
    std::uint32_t next = None;  // The leaf that follows in the order; the first is leaf 0, which is never split off.
  };

  struct Inner {
    static constexpr std::uint32_t Width = InnerWidth;

    void GiveUpperHalf(Inner& right, std::uint32_t /*rightIndex*/) noexcept {
      MoveUpperHalf(counts, right.counts);
      MoveUpperHalf(children, right.children);
    }

    std::array<std::uint32_t, InnerWidth> counts;
    std::array<std::uint32_t, InnerWidth> children;
    std::uint32_t size = 0;
  };

  // Puts an item at `index` among the first `size` of `items`, which have room for one more.
  template <class Item, std::size_t Width>
  static void InsertItem(std::array<Item, Width>& items, std::uint32_t size, std::size_t index, Item item) noexcept {
    std::copy_backward(items.begin() + index, items.begin() + size, items.begin() + size + 1);
    items[index] = item;
  }

  // Makes room for an item at `index` of `node`: where the node is full, it first moves its upper half into a new node
  // to its right, which it gives, and points `node` and `index` at the half where the item goes; otherwise it gives
  // None.
  template <class Node>
  static std::uint32_t SplitIfFull(std::vector<Node>& nodes, std::uint32_t& node, std::size_t& index) noexcept {
    if (nodes[node].size < Node::Width)
      return None;
    const auto split = static_cast<std::uint32_t>(nodes.size());
    Node& right = nodes.emplace_back();
    Node& left = nodes[node];
    left.GiveUpperHalf(right, split);
    left.size = right.size = Node::Width / 2;
    if (index > left.size) {
      index -= left.size;
      node = split;
    }
    return split;
  }

  // Each of these puts an item into a node, and gives the new node where it had to split the node, or None.
  std::uint32_t InsertIntoLeaf(std::uint32_t leaf, std::size_t position, const View::Trait& trait,
                               const TraitKey& key) noexcept {
    const std::uint32_t full = leaf;
    const std::uint32_t split = SplitIfFull(leaves_, leaf, position);
    if (keyed_) {
      if (split != None) {
        KeyLeaf& right = keyLeaves_.emplace_back();
        MoveUpperHalf(keyLeaves_[full].keys, right.keys);
      }
      InsertItem(keyLeaves_[leaf].keys, leaves_[leaf].size, position, key);
    }
    InsertItem(leaves_[leaf].traits, leaves_[leaf].size++, position, &trait);
    return split;
  }

  std::uint32_t InsertIntoInner(std::uint32_t inner, std::size_t slot, std::uint32_t child,
                                std::uint32_t count) noexcept {
    const std::uint32_t split = SplitIfFull(inners_, inner, slot);
    Inner& node = inners_[inner];
    InsertItem(node.counts, node.size, slot, count);
    InsertItem(node.children, node.size++, slot, child);
    return split;
  }

  // Once a leaf has been split, each holds at least half of its width, and each inner node below the root half of its
  // children. These count what so many traits, or leaves, can need at most.
  static std::size_t LeavesFor(std::size_t traits) { return std::max<std::size_t>(1, traits / (LeafWidth / 2)); }

  static std::size_t InnersAbove(std::size_t leaves) {
    std::size_t inners = 0;
    for (std::size_t nodes = leaves; nodes > 1; inners += nodes)
      nodes = (nodes + InnerWidth / 2 - 1) / (InnerWidth / 2);
    return inners;
  }

  // The traits below a node at the given level, where 0 is that of the leaves.
  std::uint32_t CountBelow(std::uint32_t level, std::uint32_t node) const {
    if (level == 0)
      return leaves_[node].size;
    const Inner& inner = inners_[node];
    return std::accumulate(inner.counts.begin(), inner.counts.begin() + inner.size, std::uint32_t{0});
  }

  // The keys of the traits of the leaf of the same place.
  struct KeyLeaf {
    std::array<TraitKey, LeafWidth> keys;
  };

  std::vector<Leaf> leaves_;
  std::vector<KeyLeaf> keyLeaves_;
  bool keyed_ = true;
  std::vector<Inner> inners_;
  std::uint32_t root_ = 0;
  std::uint32_t height_ = 0;  // Of inner levels above the leaves.
  std::size_t size_ = 0;
};

const TraitsHolder EmptyTraitsHolder;

void TraitsHolder::ForEach(ItemProcessor<const View::Trait>& processor) const { ProcessItems(GetItems(), processor); }

void TraitsHolder::ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const {
  ProcessItems(FindNamed(name), processor);
}

template <class Order>
void TraitsHolder::PlaceBy(Construction::TraitPtr trait, Util::ProbeMemo* probes, Order order) {
  if (!trait)
    ThrowNullUnit(ThisFile.At("Add", 109));
  const TraitSpan present = GetItems();
  if (const auto place = FindPlace(
          present.size(),
          [&](std::size_t position) {
            return Probe{std::nullopt, present[position]};
          },
          *trait, probes, order)) {
    const bool plain = IsPlain(*trait);
    traits_.Insert(*place, std::move(trait));
    if (!plain)
      traits_.SetTally(traits_.GetTally() + 1);
  }
}

// A trait added on its own, through the object interface or by one of the C interface's calls that add a trait, has no
// scope open around it. What the comparisons of its placement learn then lasts for the placement: otherwise the search
// for a trait whose unit holds levels that each bear the next tests each level again for every level above it. None of
// the units compared changes meanwhile; only the list does, once the place is found. The scope opens only once the
// search is to compare two units of one name that may bear traits, as opening one costs more than most placements.
void TraitsHolder::Add(Construction::TraitPtr trait) {
  const bool anyOpen = Util::OrderScope::Current() != nullptr;
  std::optional<bool> addedIsPlain;
  std::optional<Util::OrderScope> scope;
  const auto openScope = [&](const View::Trait& probe, const View::Trait& added) {
    if (anyOpen || scope)
      return;
    if (!addedIsPlain)
      addedIsPlain = HoldsPlainScalar(added);
    if (!*addedIsPlain || !HoldsPlainScalar(probe))
      scope.emplace();
  };
  PlaceBy(std::move(trait), nullptr,
          [&](const View::Trait& probe, const View::Trait& added) { return OrderTraitsSo(probe, added, openScope); });
}

void TraitsHolder::TakeInOrder(std::vector<Construction::TraitPtr> traits) {
  if (traits.empty())
    return;
  traits_.Refill(traits.size(), [&](const View::Trait** out) noexcept {
    for (Construction::TraitPtr& trait : traits)
      *out++ = trait.release();
  });
  CountPlainness();
}

void TraitsHolder::LayOutInOrder() { Ryn::LayOutInOrder<TraitHolder>(traits_); }

void TraitsHolder::Place(Construction::TraitPtr trait, Util::ProbeMemo* probes) {
  PlaceBy(std::move(trait), probes, OrderTraits);
}

std::uint32_t TraitsHolder::Remove(const Title& name) {
  const TraitSpan named = FindNamed(name);
  const auto notPlain = std::ranges::count_if(named, [](const View::Trait* trait) { return !IsPlain(*trait); });
  traits_.Erase(named.data() - GetItems().data(), named.size());
  traits_.SetTally(traits_.GetTally() - static_cast<std::uint32_t>(notPlain));
  return static_cast<std::uint32_t>(named.size());
}

void TraitsHolder::CountPlainness() noexcept {
  const TraitSpan all = GetItems();
  traits_.SetTally(static_cast<std::uint32_t>(
      std::ranges::count_if(all, [](const View::Trait* trait) { return !IsPlain(*trait); })));
}

TraitSpan TraitsHolder::FindNamed(const Title& name) const {
  const TraitSpan all = GetItems();
  const auto first = std::ranges::lower_bound(all, name, {}, &View::Trait::GetName);
  if (first == all.end() || (*first)->GetName() != name)
    return all.first(0);
  return {first, std::ranges::upper_bound(first + 1, all.end(), name, {}, &View::Trait::GetName)};
}

TraitPlacer::TraitPlacer(TraitsHolder& holder) : holder_(holder) {}

TraitPlacer::~TraitPlacer() = default;

void TraitPlacer::Add(Construction::TraitPtr trait) {
  // `Add` refuses a null trait at once.
  if (!trait || addedDirectly_ < FewTraits) {
    holder_.Place(std::move(trait), &probes_);
    ++addedDirectly_;
    return;
  }
  MakeRoomForOneMore();
  if (tree_ || !MayWait(*trait)) {
    if (!tree_)
      StartReplaying();
    if (PlaceInTree(*trait, /*waited=*/false))
      waiting_.push_back(std::move(trait));
  } else {
    waiting_.push_back(std::move(trait));
  }
}

void TraitPlacer::Commit() noexcept {
  if (tree_ && !waiting_.empty()) {
    holder_.traits_.Refill(room_, [&](const View::Trait** out) noexcept { return tree_->Write(out); });
    for (Construction::TraitPtr& trait : waiting_)
      static_cast<void>(trait.release());
  } else if (!waiting_.empty()) {
    // Within the capacity, which grew with the waiting traits.
    keys_.resize(waiting_.size());
    keyBuffer_.resize(waiting_.size());
    for (std::size_t place = 0; place < waiting_.size(); ++place) {
      TraitSortKey& key = keys_[place] = KeyOf(*waiting_[place], place, false);
      // Traits mostly hold their own copies of a name's text. Where a trait's name is that of the one before it, its
      // key takes the same text, so that the sort finds the two names equal by where their texts lie.
      if (place > 0 && std::strcmp(key.name, keys_[place - 1].name) == 0)
        key.name = keys_[place - 1].name;
    }
    const KeyedTraits traits{waiting_, holder_.GetItems()};
    SortKeys(keys_, keyBuffer_, traits);
    // A list that is refilled counts nothing, so the count of the traits that are not plain goes on from before.
    std::uint32_t notPlain = holder_.traits_.GetTally();
    holder_.traits_.Refill(
        room_, [&](const View::Trait** out) noexcept { return MergeSorted(traits, waiting_, keys_, out, notPlain); });
    holder_.traits_.SetTally(notPlain);
  }
  if (tree_ && !waiting_.empty())
    holder_.CountPlainness();
  waiting_.clear();
  keys_.clear();
  keyBuffer_.clear();
  ForgetNames();
  probes_.Forget();
  tree_.reset();
  keyTables_.Forget();
  keysServe_ = true;
  keyProbes_ = keyDecisions_ = 0;
  holdsOnlyOwn_.reset();
  addedDirectly_ = 0;
}

// Whatever the commit needs is taken before the trait is, so that the commit needs nothing. The holder's list stays as
// it is while traits wait, so only their part of the room grows.
void TraitPlacer::MakeRoomForOneMore() {
  const std::size_t present = holder_.GetItems().size();
  const std::size_t waiting = waiting_.size() + 1;
  GrowTo(waiting_, 0, waiting);
  room_.Reserve(present, waiting);
  if (tree_)
    tree_->Reserve(present, waiting);
  else {
    GrowTo(keys_, 0, waiting);
    GrowTo(keyBuffer_, 0, waiting);
  }
}

// Whether the sort comes to the place that the search of `Add` would find for the trait, with no comparison that can
// raise: where the search would compare its unit with no other, or it and all others of its name are sortable. Notes
// the name of a trait that may wait, whether its traits are all sortable, and the first plain composite among them,
// for those that follow.
//
// Units are only ever compared with those of traits of the same name. A plain one meets plain ones, and plain
// composites of one sequence of names, in a total order, and a unit that meets none is placed by its name alone.
// Waiting reads names and units that `Add` might not, so only traits of ours wait, and only in a holder that has none
// but ours.
bool TraitPlacer::MayWait(const View::Trait& trait) {
  if (AsOwn<TraitHolder>(trait) == nullptr || !HoldsOnlyOwnTraits())
    return false;
  const auto known = sortableByName_.lower_bound(&trait.GetName());
  if (known != sortableByName_.end() && *known->first == trait.GetName())
    return known->second.sortable && known->second.Joins(trait);

  SortableRun run;
  const bool sortable = run.Joins(trait);
  const TraitSpan named = holder_.FindNamed(trait.GetName());
  run.sortable = sortable && std::ranges::all_of(named, [&](const View::Trait* other) { return run.Joins(*other); });
  if (!named.empty() && !run.sortable)
    return false;
  sortableByName_.emplace_hint(known, &trait.GetName(), run);
  return true;
}

bool TraitPlacer::SortableRun::Joins(const View::Trait& trait) {
  const CompositeValueHolder* composite = PlainCompositeOf(trait);
  if (composite == nullptr)
    return IsPlain(trait);
  if (shape == nullptr)
    shape = composite;
  return SameSequences(shape->GetItems(), composite->GetItems());
}

bool TraitPlacer::HoldsOnlyOwnTraits() {
  if (!holdsOnlyOwn_) {
    holdsOnlyOwn_ = std::ranges::all_of(holder_.GetItems(),
                                        [](const View::Trait* trait) { return AsOwn<TraitHolder>(*trait) != nullptr; });
  }
  return *holdsOnlyOwn_;
}

// Replaying the traits that waited compares each with sortable ones of its name, or with none, in the order that can't
// raise.
void TraitPlacer::StartReplaying() {
  const TraitSpan present = holder_.GetItems();
  auto tree = std::make_unique<Tree>();
  tree->Reserve(present.size(), waiting_.size() + 1);
  for (const View::Trait* trait : present) {
    tree->Insert(tree->GetSize(), *trait, KeyOfTrait(*trait, &keyTables_));
    keyTables_.Keep();
  }
  tree_ = std::move(tree);
  // Its keys lie in waiting traits, which the replay may drop. Forgotten only once the tree is made: a placer that
  // could not make it still needs them to tell which traits may wait.
  ForgetNames();

  std::size_t kept = 0;
  for (std::size_t index = 0; index < waiting_.size(); ++index) {
    if (PlaceInTree(*waiting_[index], /*waited=*/true))
      std::swap(waiting_[kept++], waiting_[index]);
  }
  waiting_.resize(kept);
  keys_ = std::vector<TraitSortKey>();
  keyBuffer_ = std::vector<TraitSortKey>();
}

void TraitPlacer::ForgetNames() noexcept {
  sortableByName_.clear();
  namesMemory_.release();
}

// Without reading the traits of the tree where their keys tell the order. A trait that waited is sortable, its key is
// made without tables, and its name's traits are compared without guarding the stack, so it can't throw: the replay of
// those that waited can't fail. Where the keys
// seldom tell, as among units that bear traits, reading them costs more than it saves, and they are no longer made.
bool TraitPlacer::PlaceInTree(const View::Trait& trait, bool waited) {
  constexpr std::size_t Trial = 4096;
  if (keysServe_ && keyProbes_ >= Trial && keyDecisions_ < keyProbes_ / 4) {
    keysServe_ = false;
    tree_->DropKeys();
  }
  const TraitKey key = keysServe_ ? KeyOfTrait(trait, waited ? nullptr : &keyTables_) : TraitKey{};
  const auto at = [&](std::size_t position) {
    const Tree::Entry entry = tree_->At(position);
    if (keysServe_) {
      ++keyProbes_;
      if (const std::optional<std::weak_ordering> known =
              OrderByKeys(*entry.key, key, waited ? StackGuard::None : StackGuard::AsTheComparison)) {
        ++keyDecisions_;
        return Probe{known};
      }
    }
    return Probe{std::nullopt, entry.trait};
  };
  std::optional<std::size_t> place;
  try {
    place = waited ? FindPlace(tree_->GetSize(), at, trait, nullptr, OrderPlainTraits)
                   : FindPlace(tree_->GetSize(), at, trait, &probes_);
  } catch (...) {
    keyTables_.Withdraw();
    throw;
  }
  if (!place) {
    keyTables_.Withdraw();
    return false;
  }
  keyTables_.Keep();
  tree_->Insert(*place, trait, key);
  return true;
}

}  // namespace Ryn
