#include "ryn/composite_value_holder.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "ryn/null_unit.h"
#include "ryn/property_holder.h"
#include "ryn/relocation.h"
#include "ryn/trait_keys.h"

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

// Compares two names as titles by the words of their first eight bytes (`PrefixOf`), and reads their texts, past the
// words, only where the words tie and don't hold the whole names: a word whose last byte is zero does.
template <class LeftText, class RightText>
std::strong_ordering CompareByWords(std::uint64_t left, LeftText leftText, std::uint64_t right, RightText rightText) {
  if (left != right || (left & 0xFF) == 0)
    return left <=> right;
  return std::strcmp(leftText() + 8, rightText() + 8) <=> 0;
}

// A property that `SetAll` is given, as it sorts them: the word of its name, and its place among them.
struct Incoming {
  std::uint64_t word;
  std::size_t place;
};

using IncomingProperties = std::span<const Construction::PropertyPtr>;

const char* TextOf(IncomingProperties properties, const Incoming& item) {
  return properties[item.place]->GetName().GetText();
}

std::strong_ordering CompareIncoming(IncomingProperties properties, const Incoming& left, const Incoming& right) {
  return CompareByWords(
      left.word, [&] { return TextOf(properties, left); }, right.word, [&] { return TextOf(properties, right); });
}

// Walks the present properties and the sorted incoming ones together, in the order of the new list, and tells `out` of
// each one that the list keeps and each one that it drops. An incoming property drops the one of its name that comes
// before it, present or incoming.
template <class Out>
void Merge(CompositeValueHolder::Items present, std::span<const Incoming> incoming, IncomingProperties properties,
           Out& out) {
  const auto wordAt = [&](std::size_t next) {
    return next < present.size() ? PrefixOf(present[next]->GetName().GetText()).bytes : 0;
  };
  std::size_t next = 0;
  std::uint64_t presentWord = wordAt(next);
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    const Incoming& item = incoming[i];
    if (i + 1 < incoming.size() && std::is_eq(CompareIncoming(properties, item, incoming[i + 1]))) {
      out.DropIncoming(item.place);
      continue;
    }
    // Of the present property against the incoming one.
    std::strong_ordering order = std::strong_ordering::greater;
    const auto compareNext = [&] {
      return CompareByWords(
          presentWord, [&] { return present[next]->GetName().GetText(); }, item.word,
          [&] { return TextOf(properties, item); });
    };
    while (next < present.size() && std::is_lt(order = compareNext())) {
      out.KeepPresent(present[next]);
      presentWord = wordAt(++next);
    }
    if (next < present.size() && std::is_eq(order)) {
      out.DropPresent(present[next]);
      presentWord = wordAt(++next);
    }
    out.KeepIncoming(item.place);
  }
  for (; next < present.size(); ++next)
    out.KeepPresent(present[next]);
}

// Counts what a merge keeps, without reading the incoming properties.
struct SizeOfMerge {
  void KeepPresent(Construction::Property* /*property*/) { ++kept; }
  void KeepIncoming(std::size_t /*place*/) { ++kept; }
  void DropPresent(Construction::Property* /*property*/) {}
  void DropIncoming(std::size_t /*place*/) {}

  std::size_t kept = 0;
};

// Writes what a merge keeps to `out`, and adds what it drops to `dropped`, which has the room for it.
struct FillOfMerge {
  void KeepPresent(Construction::Property* property) noexcept { *out++ = property; }
  void KeepIncoming(std::size_t place) noexcept { *out++ = properties[place].get(); }
  void DropPresent(Construction::Property* property) noexcept { dropped.push_back(property); }
  void DropIncoming(std::size_t place) noexcept { dropped.push_back(properties[place].get()); }

  IncomingProperties properties;
  Construction::Property** out;
  std::vector<Construction::Property*>& dropped;
};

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

  // The properties lie scattered in memory, and their words settle nearly every comparison without reading them. The
  // places settle those of one name, so that of the properties of one name the last comes last.
  std::vector<Incoming> incoming;
  incoming.reserve(properties.size());
  for (std::size_t place = 0; place < properties.size(); ++place)
    incoming.push_back({PrefixOf(properties[place]->GetName().GetText()).bytes, place});
  std::ranges::sort(incoming, [&](const Incoming& left, const Incoming& right) {
    const std::strong_ordering order = CompareIncoming(properties, left, right);
    return std::is_lt(order) || (std::is_eq(order) && left.place < right.place);
  });

  const Items present = GetItems();
  SizeOfMerge size;
  Merge(present, incoming, properties, size);

  // What the new list leaves out is deleted once it stands. Each incoming property drops at most one.
  std::vector<Construction::Property*> dropped;
  dropped.reserve(incoming.size());
  properties_.Refill(size.kept, [&](Construction::Property** out) noexcept {
    FillOfMerge fill{properties, out, dropped};
    Merge(present, incoming, properties, fill);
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
