#include "ryn/composite_value_holder.h"

#include <compare>
#include <memory>
#include <utility>

#include "ryn/null_unit.h"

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

void CompositeValueHolder::Remove(const Title& name) {
  if (const Place place = Locate(GetItems(), name); place.found)
    properties_.Erase(place.index);
}

Construction::Property* CompositeValueHolder::FindItem(const Title& name) const { return FindIn(GetItems(), name); }

Construction::Property* CompositeValueHolder::FindItem(std::string_view name) const { return FindIn(GetItems(), name); }

}  // namespace Ryn
