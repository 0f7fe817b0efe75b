// A unit that can be built and restructured: its values, shown to a `UnitBuilder`, its `Traits` and its `Property`.
//
// An operation that is given an owning pointer takes the object over, and destroys it if it fails. It refuses an empty
// pointer with `ErrorCode::NullUnit`, and changes nothing when it throws.
#pragma once

#include <cstdint>
#include <memory>

#include "ryn/modification/unit.h"

namespace Ryn::Construction {

class Property;

using PropertyPtr = std::unique_ptr<Property>;
using TraitPtr = std::unique_ptr<View::Trait>;
using PropertyEnumerator = Ryn::Detail::PropertyEnumerator<Property>;

class NilValue : public Modification::NilValue {};

template <class T>
class ScalarValue : public Modification::ScalarValue<T> {};

template <class T>
class ComplexValue : public Modification::ComplexValue<T> {};

class ArrayValue : public Modification::ArrayValue {
 public:
  using Modification::ArrayValue::ForEach;
  using Modification::ArrayValue::GetAt;
  using Modification::ArrayValue::GetBack;
  using Modification::ArrayValue::GetFront;

  // An index equal to the size appends.
  virtual void Insert(std::uint64_t index, UnitPtr unit) = 0;
  virtual void GetFront(ItemProcessor<Unit>& processor) = 0;
  virtual void GetBack(ItemProcessor<Unit>& processor) = 0;
  virtual void PushBack(UnitPtr unit) = 0;
  virtual void PushFront(UnitPtr unit) = 0;
  virtual void GetAt(std::uint64_t index, ItemProcessor<Unit>& processor) = 0;
  virtual void ForEach(ItemProcessor<Unit>& processor) = 0;
};

class CompositeValue : public Modification::CompositeValue {
 public:
  using Modification::CompositeValue::Find;
  using Modification::CompositeValue::ForEach;
  using Modification::CompositeValue::GetEnumerator;

  virtual void ForEach(ItemProcessor<Property>& processor) = 0;
  virtual bool Find(const Title& name, ItemProcessor<Property>& processor) = 0;

  // Replaces a property of the same name.
  virtual void Set(PropertyPtr property) = 0;

  // A name that is not there is no error.
  virtual void Remove(const Title& name) = 0;
  virtual PropertyEnumerator GetEnumerator() = 0;
};

template <class K>
using ValueOf = Ryn::Detail::SelectByKind<K, NilValue, ScalarValue, ComplexValue, ArrayValue, CompositeValue>;

using UnitBuilder = Ryn::Detail::UnitVisitor<ValueOf>;
using NullVisitor = Ryn::Detail::NullVisitor<UnitBuilder>;

namespace Detail {
template <class Op>
using UnitVisitorAdaptor = Ryn::Detail::UnitVisitorAdaptor<UnitBuilder, Op>;
}

class Traits : public Modification::Traits {
 public:
  // Drops the trait if one of the same name holds a unit that orders neither before nor after its own.
  virtual void Add(TraitPtr trait) = 0;

  // Removes every trait of the name and tells how many there were.
  virtual std::uint32_t Remove(const Title& name) = 0;
};

class Unit : public Modification::Unit {
 public:
  using Modification::Unit::Accept;
  using Modification::Unit::GetTraits;

  virtual void Accept(UnitBuilder& builder) = 0;
  virtual Traits& GetTraits() = 0;
};

class Property : public Modification::Property {
 public:
  using Modification::Property::GetValue;

  Unit& GetValue() override = 0;
};

template <class Op>
void VisitValue(Unit& unit, Op op) {
  Detail::UnitVisitorAdaptor<Op> builder(op);
  unit.Accept(builder);
}

}  // namespace Ryn::Construction
