// Laying out the items of a list in the list's order in memory.
//
// Items that arrive in another order than their list holds them, as a stream may send them, come out of the heap in the
// order in which they arrived, and a walk over a long list of them would then miss the cache at nearly every item.
// Moving them once the list is whole costs a few such walks, once, and every later walk reads memory in order.
// Only the addresses change: the same units, names and traits, in the same order, and nothing of them is called.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "ryn/construction/unit.h"
#include "ryn/own_holders.h"
#include "ryn/owned_list.h"

namespace Ryn {

// Moves a unit of ours, value and traits, into a newly allocated twin, and gives the one that it leaves, fit only to be
// destroyed; the thread's watcher is told first, as of a unit that goes. For any other unit it gives null and changes
// nothing. Throws std::bad_alloc having changed nothing but what the watcher forgot.
Construction::UnitPtr MoveToNewPlace(Construction::UnitPtr& unit);

// Whether a list is long and its items lie in memory in no order, as where they arrived out of order. Items that came
// in order, or in reverse, lie at addresses that run one way, while those of a shuffled list turn at two in three of
// them. Reads only the addresses.
template <class T>
bool LiesScattered(std::span<T* const> items) {
  constexpr std::size_t FewItems = 64;
  if (items.size() < FewItems)
    return false;
  const std::less<const void*> before;
  std::size_t turns = 0;
  for (std::size_t i = 2; i < items.size(); ++i)
    turns += before(items[i - 2], items[i - 1]) != before(items[i - 1], items[i]) ? 1 : 0;
  return turns > items.size() / 3;
}

// The places that a layout leaves, until it frees them at its end, so that the new places don't take them: from the
// highest address down, so that a heap that hands freed places out again last first, as ours does, gives them out in
// the order of their addresses. Room for a unit or a list is taken before it moves; a holder that has moved is freed at
// once where no room can be had for it, which only lays the list out less well.
class LeftPlaces {
 public:
  LeftPlaces() = default;
  LeftPlaces(const LeftPlaces&) = delete;
  LeftPlaces& operator=(const LeftPlaces&) = delete;
  ~LeftPlaces();

  std::vector<const View::Trait*> traits;
  std::vector<Construction::Property*> properties;
  std::vector<Construction::Unit*> units;
  std::vector<void*> blocks;  // Of lists, for `Heap::Release`.

  // Where room for it can't be had, the place is freed at once.
  template <class Holder>
  void Keep(std::unique_ptr<Holder> place) {
    auto& places = PlacesOf(place.get());
    MakeRoom(places, 1);
    places.push_back(place.release());
  }

  std::vector<const View::Trait*>& PlacesOf(const View::Trait* /*trait*/) { return traits; }
  std::vector<Construction::Property*>& PlacesOf(Construction::Property* /*property*/) { return properties; }

  // Room for `more`, so that keeping them can't fail. Grows by doubling, as room is made a little at a time.
  template <class Place>
  static void MakeRoom(std::vector<Place>& places, std::size_t more) {
    if (places.capacity() - places.size() < more)
      places.reserve(std::max(places.size() + more, 2 * places.capacity()));
  }
};

// Moves each item of `list` that is an `Own`, a property or a trait holder of ours, and its unit, to new places in the
// list's order, where the list lies scattered, and the few properties of a unit that is a small composite with it.
// Throws std::bad_alloc, with every item whole, where it was or where it went.
template <class Own, class T>
void LayOutInOrder(OwnedList<T>& list) {
  const typename OwnedList<T>::Items items = list.GetItems();
  if (!LiesScattered(items))
    return;
  LeftPlaces left;
  left.units.reserve(items.size());
  if constexpr (std::is_same_v<T, Construction::Property>)
    left.properties.reserve(items.size());
  else
    left.traits.reserve(items.size());

  for (std::size_t i = 0; i < items.size(); ++i) {
    // The list owns its items, also where it shows them as constant.
    auto* own = const_cast<Own*>(AsOwn<Own>(*items[i]));
    if (own == nullptr)
      continue;
    LeftPlaces::MakeRoom(left.units, 1);
    if (Construction::UnitPtr leftUnit = own->MoveValueToNewPlace()) {
      left.units.push_back(leftUnit.release());
      // The unit is the holder's own, also where it shows it as constant.
      if (const auto* composite = OwnValueOf<CompositeValueHolder>(own->GetValue()))
        const_cast<CompositeValueHolder*>(composite)->MoveFewAlong(left);
    }
    left.Keep(list.Exchange(i, std::make_unique<Own>(std::move(*own))));
  }
}

}  // namespace Ryn
