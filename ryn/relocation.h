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

// Moves each item of `list` that is an `Own`, a property or a trait holder of ours, and its unit, to new places in the
// list's order, where the list lies scattered. The places that they leave are freed only at the end, so that the new
// ones don't take them, and from the highest address down, so that a heap that hands freed places out again last first,
// as ours does, gives them out in the order of their addresses. Throws std::bad_alloc, with every item whole, where it
// was or where it went.
template <class Own, class T>
void LayOutInOrder(OwnedList<T>& list) {
  const typename OwnedList<T>::Items items = list.GetItems();
  if (!LiesScattered(items))
    return;
  // Owns the places that the items leave, until it frees them.
  struct LeftPlaces {
    ~LeftPlaces() {
      std::ranges::sort(holders, std::greater{});
      for (T* holder : holders)
        delete holder;
      std::ranges::sort(units, std::greater{});
      for (Construction::Unit* unit : units)
        delete unit;
    }

    std::vector<T*> holders;
    std::vector<Construction::Unit*> units;
  } left;
  left.holders.reserve(items.size());
  left.units.reserve(items.size());

  for (std::size_t i = 0; i < items.size(); ++i) {
    // The list owns its items, also where it shows them as constant.
    auto* own = const_cast<Own*>(AsOwn<Own>(*items[i]));
    if (own == nullptr)
      continue;
    if (Construction::UnitPtr leftUnit = own->MoveValueToNewPlace())
      left.units.push_back(leftUnit.release());
    left.holders.push_back(list.Exchange(i, std::make_unique<Own>(std::move(*own))).release());
  }
}

}  // namespace Ryn
