// The values of units, changed in place. Composites keep their names; arrays take new elements as copies.
#pragma once

#include <cstdint>
#include <memory>

#include "ryn/view/values.h"

namespace Ryn::Construction {
class Unit;
using UnitPtr = std::unique_ptr<Unit>;
}  // namespace Ryn::Construction

namespace Ryn::Modification {

class Unit;

class NilValue : public View::NilValue {};

template <class T>
class ScalarValue : public View::ScalarValue<T> {
 public:
  virtual void SetValue(T value) = 0;
};

template <class T>
class ComplexValue : public View::ComplexValue<T> {
 public:
  virtual void SetValue(const T& value) = 0;
};

// The `...Copy` operations store a deep copy made by the in-memory factory, and destroy the unit that they are given.
// Popping from an empty array does nothing.
class ArrayValue : public View::ArrayValue {
 public:
  using View::ArrayValue::ForEach;
  using View::ArrayValue::GetAt;
  using View::ArrayValue::GetBack;
  using View::ArrayValue::GetFront;

  virtual void Clear() = 0;
  virtual void InsertCopy(std::uint64_t index, Construction::UnitPtr unit) = 0;
  virtual void RemoveAt(std::uint64_t index) = 0;
  virtual void GetFront(ItemProcessor<Unit>& processor) = 0;
  virtual void GetBack(ItemProcessor<Unit>& processor) = 0;
  virtual void PushBackCopy(Construction::UnitPtr unit) = 0;
  virtual void PushFrontCopy(Construction::UnitPtr unit) = 0;
  virtual void PopBack() = 0;
  virtual void PopFront() = 0;
  virtual void GetAt(std::uint64_t index, ItemProcessor<Unit>& processor) = 0;
  virtual void ForEach(ItemProcessor<Unit>& processor) = 0;
};

class Property : public View::Property {
 public:
  using View::Property::GetValue;

  virtual Unit& GetValue() = 0;
};

class CompositeValue : public View::CompositeValue {
 public:
  using View::CompositeValue::Find;
  using View::CompositeValue::ForEach;

  virtual void ForEach(ItemProcessor<Property>& processor) = 0;
  virtual bool Find(const Title& name, ItemProcessor<Property>& processor) = 0;
};

template <class K>
using ValueOf = Ryn::Detail::SelectByKind<K, NilValue, ScalarValue, ComplexValue, ArrayValue, CompositeValue>;

}  // namespace Ryn::Modification
