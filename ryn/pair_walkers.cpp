/*
 * Matches the children of two units and hands them to a walker: pairs and left-only children
 * first, in the order of the left side, then the children that only the right side has. A walker
 * callback that returns true ends the whole walk, so a stop in the first pass must also keep the
 * second from starting. Composites and arrays take a direct route over their items if both sides
 * are our own holders, and otherwise go through the interfaces. Traits are first gathered into
 * lists, and both passes search those.
 */
#include "ryn/util/pair_walkers.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>

#include "common/stack_guard.h"
#include "ryn/own_holders.h"
#include "ryn/trait_list.h"
#include "ryn/util/enumerate.h"

namespace Ryn::Util {
namespace {

using Properties = CompositeValueHolder::Items;

// Finds names that are asked for in ascending order, in a single pass that leaps over long stretches of names that
// are not asked for: an equality test of a small composite with a large one ends at the first name of the small one.
class PropertyCursor {
 public:
  explicit PropertyCursor(Properties properties) : properties_(properties) {}

  // A hit moves the cursor past the property, so asking for the same name twice in a row misses
  // the second time. The cursor never goes back, which is why each pass needs a new one.
  const View::Property* Find(const Title& name) {
    if (!SeekName(properties_, next_, name))
      return nullptr;
    return properties_[next_++];
  }

 private:
  Properties properties_;
  std::size_t next_ = 0;
};

// Both lists must be in ascending order of name, as each is searched with the names of the other.
// With left {a, c} and right {a, b}, the first pass pairs a, which lowers `unpaired` from 2 to 1,
// and reports c as left only. The second pass then finds a in the left list and reports b as right
// only.
void WalkPropertiesInStep(Properties left, Properties right, CompositePropertyWalker& walker) {
  std::size_t unpaired = right.size();
  PropertyCursor inRight(right);
  for (const View::Property* property : left) {
    const View::Property* partner = inRight.Find(property->GetName());
    if (partner != nullptr)
      --unpaired;
    if (partner != nullptr ? walker.OnPair(*property, *partner) : walker.OnLeftOnly(*property))
      return;
  }
  // Everything on the right has met its partner, so a second pass would report nothing.
  if (unpaired == 0)
    return;

  PropertyCursor inLeft(left);
  for (const View::Property* property : right)
    if (inLeft.Find(property->GetName()) == nullptr && walker.OnRightOnly(*property))
      return;
}

// Needs no order of names, since each property is looked up in the other composite by its name.
void WalkPropertiesByName(const View::CompositeValue& left, const View::CompositeValue& right,
                          CompositePropertyWalker& walker) {
  bool stop = false;
  ForEachProperty(left, [&](const View::Property& property) {
    const auto onPair = [&](const View::Property& partner) { stop = walker.OnPair(property, partner); };
    // `onPair` has already set `stop` if there was a partner. Only a failed lookup leaves that to
    // this line.
    if (!WithProperty(right, property.GetName(), onPair))
      stop = walker.OnLeftOnly(property);
    return stop;
  });
  if (stop)
    return;

  ForEachProperty(right, [&](const View::Property& property) {
    // The empty callback makes this a mere test of presence, as the pairs were reported in the
    // first pass.
    return !WithProperty(left, property.GetName(), [](const View::Property&) {}) && walker.OnRightOnly(property);
  });
}

// Walks the indexes that both arrays have, and tells whether the walker stopped.
bool WalkCommonElements(const View::ArrayValue& left, const View::ArrayValue& right, std::uint64_t count,
                        ArrayElementsWalker& walker) {
  const auto* ownLeft = AsOwn<ArrayValueHolder>(left);
  const auto* ownRight = AsOwn<ArrayValueHolder>(right);
  bool stop = false;
  if (ownLeft != nullptr && ownRight != nullptr) {
    const auto leftItems = ownLeft->GetItems();
    const auto rightItems = ownRight->GetItems();
    // The items are indexed unchecked, so `count` must not exceed the size of either array.
    for (std::uint64_t index = 0; index < count && !stop; ++index)
      stop = walker.OnPair(*leftItems[index], *rightItems[index]);
    return stop;
  }
  for (std::uint64_t index = 0; index < count && !stop; ++index) {
    WithElement(left, index, [&](const View::Unit& element) {
      WithElement(right, index, [&](const View::Unit& partner) { stop = walker.OnPair(element, partner); });
    });
  }
  return stop;
}

template <class Report>
void WalkArrayOverflow(const View::ArrayValue& array, std::uint64_t first, Report report) {
  bool stop = false;
  for (std::uint64_t index = first; index < array.GetSize() && !stop; ++index)
    WithElement(array, index, [&](const View::Unit& element) { stop = report(element); });
}

}  // namespace

void WalkTraitPairs(const View::Unit& left, const View::Unit& right, UnitTraitsWalker& walker) {
  Common::CheckStackDepth();
  // The temporary lists live until the end of this statement, and so outlast the whole walk.
  WalkTraitPairs(TraitList(left.GetTraits()), TraitList(right.GetTraits()), walker);
}

void WalkTraitPairs(const TraitList& leftTraits, const TraitList& rightTraits, UnitTraitsWalker& walker) {
  TraitFinder inRight(rightTraits.GetItems());
  for (const View::Trait* trait : leftTraits.GetItems()) {
    const View::Trait* partner = inRight.FindEqual(*trait);
    if (partner != nullptr ? walker.OnPair(*trait, *partner) : walker.OnLeftOnly(*trait))
      return;
  }
  if (inRight.FoundAllInOrder())
    return;

  TraitFinder inLeft(leftTraits.GetItems());
  for (const View::Trait* trait : rightTraits.GetItems())
    if (inLeft.FindEqual(*trait) == nullptr && walker.OnRightOnly(*trait))
      return;
}

void WalkPropertyPairs(const View::CompositeValue& left, const View::CompositeValue& right,
                       CompositePropertyWalker& walker) {
  Common::CheckStackDepth();
  const auto* ownLeft = AsOwn<CompositeValueHolder>(left);
  const auto* ownRight = AsOwn<CompositeValueHolder>(right);
  // One foreign side is enough to send both by name, because walking in step needs the sorted
  // items of both.
  if (ownLeft != nullptr && ownRight != nullptr)
    WalkPropertiesInStep(ownLeft->GetItems(), ownRight->GetItems(), walker);
  else
    WalkPropertiesByName(left, right, walker);
}

void WalkArrayElements(const View::ArrayValue& left, const View::ArrayValue& right, ArrayElementsWalker& walker) {
  Common::CheckStackDepth();
  const std::uint64_t leftSize = left.GetSize();
  const std::uint64_t rightSize = right.GetSize();
  if (WalkCommonElements(left, right, std::min(leftSize, rightSize), walker))
    return;

  // With sizes 5 and 3, indexes 0 to 2 went out as pairs, and 3 and 4 now follow as left overflow.
  // Equal sizes leave nothing to report.
  if (leftSize > rightSize)
    WalkArrayOverflow(left, rightSize, [&](const View::Unit& element) { return walker.OnLeftOverflow(element); });
  else if (rightSize > leftSize)
    WalkArrayOverflow(right, leftSize, [&](const View::Unit& element) { return walker.OnRightOverflow(element); });
}

}  // namespace Ryn::Util
