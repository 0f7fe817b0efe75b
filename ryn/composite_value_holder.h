// The value of a composite unit: properties with unique names, sorted by name.
#pragma once

#include <compare>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ryn/construction/unit.h"
#include "ryn/owned_list.h"

namespace Ryn {

class LeftPlaces;

class CompositeValueHolder final : public Construction::CompositeValue {
 public:
  using Items = std::span<Construction::Property* const>;

  CompositeValueHolder() = default;
  CompositeValueHolder(CompositeValueHolder&& other) noexcept : properties_(std::move(other.properties_)) {}

  void ForEach(ItemProcessor<const View::Property>& processor) const override { ProcessItems(GetItems(), processor); }
  void ForEach(ItemProcessor<Modification::Property>& processor) override { ProcessItems(GetItems(), processor); }
  void ForEach(ItemProcessor<Construction::Property>& processor) override { ProcessItems(GetItems(), processor); }

  bool Find(const Title& name, ItemProcessor<const View::Property>& processor) const override {
    return ProcessNamed(name, processor);
  }
  bool Find(const Title& name, ItemProcessor<Modification::Property>& processor) override {
    return ProcessNamed(name, processor);
  }
  bool Find(const Title& name, ItemProcessor<Construction::Property>& processor) override {
    return ProcessNamed(name, processor);
  }

  View::PropertyEnumerator GetEnumerator() const override;
  Construction::PropertyEnumerator GetEnumerator() override;

  void Set(Construction::PropertyPtr property) override;
  void Remove(const Title& name) override;

  // Sets the properties as `Set` would one after the other, a later one replacing an earlier one of its name, but
  // sorts them once instead of shifting the list for each. None may be null. Leaves `properties` empty, except when
  // it throws, which changes nothing.
  void SetAll(std::vector<Construction::PropertyPtr>& properties);

  // For those who reach the holder through own_holders.h.
  Items GetItems() const { return properties_.GetItems(); }
  Construction::Property* FindItem(const Title& name) const;
  Construction::Property* FindItem(std::string_view name) const;  // The name must not hold a zero.
  void Reserve(std::size_t size) { properties_.Reserve(size); }

  // Moves the properties to new places in their order, where they lie scattered in memory. Only for a composite whose
  // properties, and their units, nobody else knows the addresses of. Throws std::bad_alloc, with every property whole.
  void LayOutInOrder();

  // Where there are only a few properties, moves their list, their holders and their units to new places, as a layout
  // moves the unit that holds them, so that a walk that reads the unit finds them next to it. Their old places go to
  // `left`. Only for a composite whose properties, and their units, nobody else knows the addresses of. Throws
  // std::bad_alloc, with every property whole, where it was or where it went.
  void MoveFewAlong(LeftPlaces& left);

 private:
  template <class Processor>
  bool ProcessNamed(const Title& name, Processor& processor) const {
    Construction::Property* property = FindItem(name);
    if (property != nullptr)
      processor.Process(*property);
    return property != nullptr;
  }

  OwnedList<Construction::Property> properties_;
};

// The first place at or after `from` whose name is not less than `name`. Steps that double in length keep a walk over
// names in step linear, and a jump far ahead logarithmic. Out of line, as `SeekName` tries the place in step before it.
std::size_t GallopToName(CompositeValueHolder::Items items, std::size_t from, const Title& name);

// Moves `place` to the first property at or after it whose name is not less than `name`, and tells whether that one
// has the name. The place itself is tried first: in equal trees the names pair in step, and then this costs a single
// comparison of names, without a call.
[[gnu::always_inline]] inline bool SeekName(CompositeValueHolder::Items items, std::size_t& place, const Title& name) {
  if (place == items.size())
    return false;
  const std::strong_ordering order = items[place]->GetName() <=> name;
  if (std::is_gteq(order))
    return std::is_eq(order);
  place = GallopToName(items, place + 1, name);
  return place < items.size() && items[place]->GetName() == name;
}

}  // namespace Ryn
