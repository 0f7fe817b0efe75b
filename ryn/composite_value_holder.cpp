#include "ryn/composite_value_holder.h"

#include <algorithm>
#include <compare>
#include <memory>
#include <utility>

#include "ryn/null_unit.h"
#include "ryn/property_holder.h"
#include "ryn/relocation.h"

namespace Ryn {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/composite_value_holder.cpp", 0xFFB2C315D03A8EE4};

// Where a name is, or where it would go.
struct Place {
  std::size_t index;
  bool found;
};

std::strong_ordering CompareNames(const Title& stored, const Title& name) { return stored <=> name; }

std::strong_ordering CompareNames(const Title& stored, std::string_view name) {
  const char* next = stored.GetText();
  for (const char character : name) {
    if (*next != character)
      return static_cast<unsigned char>(*next) <=> static_cast<unsigned char>(character);
    ++next;
  }
  return static_cast<unsigned char>(*next) <=> 0;
}

// Streams and copies bring their names in ascending order, so the first probe is the last property.
template <class Name>
Place Locate(CompositeValueHolder::Items properties, const Name& name) {
  std::size_t first = 0;
  std::size_t last = properties.size();
  for (std::size_t probe = last - 1; first < last; probe = first + (last - first) / 2) {
    const std::strong_ordering order = CompareNames(properties[probe]->GetName(), name);
    if (std::is_eq(order))
      return {probe, true};
    if (std::is_lt(order))
      first = probe + 1;
    else
      last = probe;
  }
  return {first, false};
}

template <class Name>
Construction::Property* FindIn(CompositeValueHolder::Items properties, const Name& name) {
  const Place place = Locate(properties, name);
  return place.found ? properties[place.index] : nullptr;
}

// Reads the live composite at every step, so it sees later changes.
struct IteratorState {
  bool IsValid() const { return index < holder.GetItems().size(); }

  const CompositeValueHolder& holder;
  std::size_t index = 0;
};

IteratorState& StateAt(void* address) { return *static_cast<IteratorState*>(address); }

template <class Property>
Detail::PropertyEnumerator<Property> Enumerate(const CompositeValueHolder& holder) {
  return {
      .state = std::make_shared<IteratorState>(IteratorState{holder}),
      .current = [](void* state) -> Property* {
        return StateAt(state).IsValid() ? StateAt(state).holder.GetItems()[StateAt(state).index] : nullptr;
      },
      .advance = [](void* state) { StateAt(state).index += StateAt(state).IsValid() ? 1 : 0; },
      .valid = [](void* state) { return StateAt(state).IsValid(); },
  };
}

}  // namespace

View::PropertyEnumerator CompositeValueHolder::GetEnumerator() const { return Enumerate<const View::Property>(*this); }

Construction::PropertyEnumerator CompositeValueHolder::GetEnumerator() {
  return Enumerate<Construction::Property>(*this);
}

void CompositeValueHolder::Set(Construction::PropertyPtr property) {
  if (!property)
    ThrowNullUnit(ThisFile.At("Set", 104));
  const Place place = Locate(GetItems(), property->GetName());
  if (place.found)
    properties_.Replace(place.index, std::move(property));
  else
    properties_.Insert(place.index, std::move(property));
}

void CompositeValueHolder::SetAll(std::vector<Construction::PropertyPtr>& properties) {
  if (properties.empty())
    return;

  // Stable, so that of the properties of one name the last comes last.
  std::vector<Construction::Property*> incoming;
  incoming.reserve(properties.size());
  for (const Construction::PropertyPtr& property : properties)
    incoming.push_back(property.get());
  const auto byName = [](const Construction::Property* left, const Construction::Property* right) {
    return left->GetName() < right->GetName();
  };
  std::ranges::stable_sort(incoming, byName);
  const auto isShadowed = [&](std::size_t index) {
    return index + 1 < incoming.size() && incoming[index]->GetName() == incoming[index + 1]->GetName();
  };

  const Items present = GetItems();
  std::size_t size = present.size();
  for (std::size_t i = 0; i < incoming.size(); ++i)
    size += isShadowed(i) || FindItem(incoming[i]->GetName()) != nullptr ? 0 : 1;

  // What the new list leaves out is deleted once it stands.
  std::vector<Construction::Property*> dropped;
  dropped.reserve(incoming.size());
  properties_.Refill(size, [&](Construction::Property** out) noexcept {
    std::size_t next = 0;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      if (isShadowed(i)) {
        dropped.push_back(incoming[i]);
        continue;
      }
      while (next < present.size() && present[next]->GetName() < incoming[i]->GetName())
        *out++ = present[next++];
      if (next < present.size() && present[next]->GetName() == incoming[i]->GetName())
        dropped.push_back(present[next++]);
      *out++ = incoming[i];
    }
    std::ranges::copy(present.subspan(next), out);
  });
  for (Construction::PropertyPtr& property : properties)
    static_cast<void>(property.release());
  properties.clear();
  for (Construction::Property* property : dropped)
    delete property;
}

void CompositeValueHolder::Remove(const Title& name) {
  if (const Place place = Locate(GetItems(), name); place.found)
    properties_.Erase(place.index);
}

void CompositeValueHolder::LayOutInOrder() { Ryn::LayOutInOrder<PropertyHolder>(properties_); }

void CompositeValueHolder::MoveFewAlong(LeftPlaces& left) {
  constexpr std::size_t FewProperties = 8;
  const Items items = GetItems();
  if (items.empty() || items.size() > FewProperties)
    return;
  LeftPlaces::MakeRoom(left.blocks, 1);
  LeftPlaces::MakeRoom(left.units, items.size());
  left.blocks.push_back(properties_.MoveToNewBlock());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* own = AsOwn<PropertyHolder>(*GetItems()[i]);
    if (own == nullptr)
      continue;
    if (Construction::UnitPtr leftUnit = own->MoveValueToNewPlace())
      left.units.push_back(leftUnit.release());
    left.Keep(properties_.Exchange(i, std::make_unique<PropertyHolder>(std::move(*own))));
  }
}

[[gnu::noinline]] std::size_t GallopToName(CompositeValueHolder::Items items, std::size_t from, const Title& name) {
  std::size_t step = 1;
  std::size_t last = from;
  while (last < items.size() && items[last]->GetName() < name) {
    from = last + 1;
    last = from + step - 1;
    step *= 2;
  }
  last = std::min(last, items.size());
  return std::partition_point(items.begin() + from, items.begin() + last,
                              [&](const Construction::Property* property) { return property->GetName() < name; }) -
         items.begin();
}

Construction::Property* CompositeValueHolder::FindItem(const Title& name) const { return FindIn(GetItems(), name); }

Construction::Property* CompositeValueHolder::FindItem(std::string_view name) const { return FindIn(GetItems(), name); }

}  // namespace Ryn
