// `UnitDecorator<D>` shows a tree with the decoration D applied to every element and property unit. The classes
// before it wrap whatever is handed out on the way down; each lives only for the call that receives it.
#pragma once

#include <cstdint>

#include "ryn/view/decorators.h"

namespace Ryn::View::RecursiveDecoration {

// Decorates a tree lazily, one level for each step that a reader takes down. `UnitDecorator` wraps
// the reader, the wrapped reader wraps each container it is shown, the container wraps the
// processor it is given, and that processor wraps each item before passing it on. The wrappers
// hold references to what they wrap and copy no data, so the tree below must outlive them.
template <class Decorator>
class PropertyDecorator final : public Property {
 public:
  explicit PropertyDecorator(const Property& inner) : inner_(inner), unit_(inner.GetValue()) {}

  const Title& GetName() const override { return inner_.GetName(); }
  const Unit& GetValue() const override { return unit_; }

 private:
  const Property& inner_;
  // A member rather than a temporary, because `GetValue` returns a reference to it. It dies with
  // this property, so a receiver can't keep either.
  Decorator unit_;
};

template <class Item, class ItemDecorator>
class ProcessorDecorator final : public ItemProcessor<const Item> {
 public:
  explicit ProcessorDecorator(ItemProcessor<const Item>& outer) : outer_(outer) {}

  // The decorated item is a temporary that lasts until the outer processor returns. The outer
  // answer is handed back, so true still stops the inner enumeration.
  bool Process(const Item& item) override { return outer_.Process(ItemDecorator(item)); }

 private:
  ItemProcessor<const Item>& outer_;
};

template <class Decorator>
using UnitProcessorDecorator = ProcessorDecorator<Unit, Decorator>;

template <class Decorator>
using PropertyProcessorDecorator = ProcessorDecorator<Property, PropertyDecorator<Decorator>>;

template <class Decorator>
class ArrayValueDecorator final : public ArrayValue {
 public:
  explicit ArrayValueDecorator(const ArrayValue& inner) : inner_(inner) {}

  // Decoration neither adds nor drops elements, so size, emptiness and indexes are those of the
  // inner array.
  bool IsEmpty() const override { return inner_.IsEmpty(); }
  std::uint64_t GetSize() const override { return inner_.GetSize(); }

  void GetFront(ItemProcessor<const Unit>& processor) const override {
    UnitProcessorDecorator<Decorator> decorated(processor);
    inner_.GetFront(decorated);
  }

  void GetBack(ItemProcessor<const Unit>& processor) const override {
    UnitProcessorDecorator<Decorator> decorated(processor);
    inner_.GetBack(decorated);
  }

  void GetAt(std::uint64_t index, ItemProcessor<const Unit>& processor) const override {
    UnitProcessorDecorator<Decorator> decorated(processor);
    inner_.GetAt(index, decorated);
  }

  void ForEach(ItemProcessor<const Unit>& processor) const override {
    UnitProcessorDecorator<Decorator> decorated(processor);
    inner_.ForEach(decorated);
  }

 private:
  const ArrayValue& inner_;
};

template <class Decorator>
class CompositeValueDecorator final : public CompositeValue {
 public:
  explicit CompositeValueDecorator(const CompositeValue& inner) : inner_(inner) {}

  void ForEach(ItemProcessor<const Property>& processor) const override {
    PropertyProcessorDecorator<Decorator> decorated(processor);
    inner_.ForEach(decorated);
  }

  // Names aren't decorated, so the inner composite can search by the name as given, and its answer
  // stands.
  bool Find(const Title& name, ItemProcessor<const Property>& processor) const override {
    PropertyProcessorDecorator<Decorator> decorated(processor);
    return inner_.Find(name, decorated);
  }

  // Empty: an enumerator hands out pointers, and decorated properties don't live long enough for that.
  PropertyEnumerator GetEnumerator() const override { return {}; }

 private:
  const CompositeValue& inner_;
};

template <class Decorator>
class UnitReaderDecorator final : public DelegatingUnitReader {
 public:
  using DelegatingUnitReader::DelegatingUnitReader;

  // Only containers need wrapping; every other kind goes through the base class to the outer
  // reader unchanged. The wrapper lasts just for the visit.
  void Visit(const ArrayValue& value) override { Handle(ArrayValueDecorator<Decorator>(value)); }
  void Visit(const CompositeValue& value) override { Handle(CompositeValueDecorator<Decorator>(value)); }
};

template <class D>
class UnitDecorator final : public Unit {
 public:
  explicit UnitDecorator(const Unit& inner) : decoration_(inner) {}

  void Accept(UnitReader& reader) const override {
    // Passes on `UnitDecorator` itself, not `D`. With `D` alone, `HideTraitsUnit` would hide the
    // traits of an array's elements but show those of the elements inside them.
    UnitReaderDecorator<UnitDecorator> decorated(reader);
    decoration_.Accept(decorated);
  }

  // The traits are those that `D` shows, and their values aren't decorated any further.
  const Traits& GetTraits() const override { return decoration_.GetTraits(); }

 private:
  D decoration_;
};

}  // namespace Ryn::View::RecursiveDecoration
