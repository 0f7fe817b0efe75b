// Enumerations with a lambda in place of a processor class. The lambda returns true to stop, or nothing.
#pragma once

#include <cstdint>

#include "ryn/view/unit.h"

namespace Ryn::Util {

template <class Function>
void ForEachElement(const View::ArrayValue& array, Function function) {
  auto processor = MakeProcessor<const View::Unit>(function);
  array.ForEach(processor);
}

template <class Function>
void ForEachProperty(const View::CompositeValue& composite, Function function) {
  auto processor = MakeProcessor<const View::Property>(function);
  composite.ForEach(processor);
}

template <class Function>
void ForEachTrait(const View::Unit& unit, Function function) {
  auto processor = MakeProcessor<const View::Trait>(function);
  unit.GetTraits().ForEach(processor);
}

template <class Function>
void ForEachTraitNamed(const View::Unit& unit, const Title& name, Function function) {
  auto processor = MakeProcessor<const View::Trait>(function);
  unit.GetTraits().ForEachNamed(name, processor);
}

// The next two lend the item to the lambda. Unlike a pointer to the item, that also works in a recursively decorated
// tree, whose items live only for the call.

template <class Function>
void WithElement(const View::ArrayValue& array, std::uint64_t index, Function function) {
  auto processor = MakeProcessor<const View::Unit>(function);
  array.GetAt(index, processor);
}

// Tells whether the property exists.
template <class Function>
bool WithProperty(const View::CompositeValue& composite, const Title& name, Function function) {
  auto processor = MakeProcessor<const View::Property>(function);
  return composite.Find(name, processor);
}

// Lends the unit of the property, and tells whether the property exists.
inline bool WithPropertyUnit(const View::CompositeValue& composite, const Title& name,
                             ItemProcessor<const View::Unit>& processor) {
  return WithProperty(composite, name, [&](const View::Property& property) { processor.Process(property.GetValue()); });
}

}  // namespace Ryn::Util
