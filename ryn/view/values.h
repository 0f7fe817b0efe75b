// The values of units, read-only: `NilValue`, `ScalarValue`, `ComplexValue`, `ArrayValue`, and `CompositeValue` with
// its `Property`. A reference that one of them hands out is good until its source is changed or destroyed.
//
// At every level, the order of the virtual operations is a contract with separately built callers.
#pragma once

#include <cstdint>
#include <memory>

#include "common/non_copyable.h"
#include "ryn/view/item_processor.h"
#include "ryn/view/kinds.h"
#include "ryn/view/title.h"

namespace Ryn::Detail {

// Step it as `for (; e.IsValid(); e.advance(e.state.get())) Use(e.current(e.state.get()));`. Copies share one
// position. It must not outlive its composite.
template <class Property>
struct PropertyEnumerator {
  // Also safe on the empty enumerator, which decorated composites return.
  bool IsValid() const { return valid != nullptr && valid(state.get()); }

  std::shared_ptr<void> state;
  Property* (*current)(void* state) = nullptr;
  void (*advance)(void* state) = nullptr;
  bool (*valid)(void* state) = nullptr;
};

}  // namespace Ryn::Detail

namespace Ryn::View {

class Unit;

class NilValue : public Common::NonCopyable {
 public:
  using ValueKind = Kind::Nil;

  virtual ~NilValue() = default;
};

template <class T>
class ScalarValue : public Common::NonCopyable {
 public:
  using ValueKind = T;

  virtual ~ScalarValue() = default;
  virtual T GetValue() const = 0;
};

template <class T>
class ComplexValue : public Common::NonCopyable {
 public:
  using ValueKind = T;

  virtual ~ComplexValue() = default;
  virtual const T& GetValue() const = 0;
};

// Asking for an element that is not there raises `ErrorCode::OutOfRange`.
class ArrayValue : public Common::NonCopyable {
 public:
  using ValueKind = Kind::Array;

  virtual ~ArrayValue() = default;
  virtual bool IsEmpty() const = 0;
  virtual std::uint64_t GetSize() const = 0;
  virtual void GetFront(ItemProcessor<const Unit>& processor) const = 0;
  virtual void GetBack(ItemProcessor<const Unit>& processor) const = 0;
  virtual void GetAt(std::uint64_t index, ItemProcessor<const Unit>& processor) const = 0;
  virtual void ForEach(ItemProcessor<const Unit>& processor) const = 0;
};

class Property : public Common::NonCopyable {
 public:
  virtual ~Property() = default;
  virtual const Title& GetName() const = 0;
  virtual const Unit& GetValue() const = 0;
};

using PropertyEnumerator = Ryn::Detail::PropertyEnumerator<const Property>;

// Properties have unique names and are enumerated in the byte order of those.
class CompositeValue : public Common::NonCopyable {
 public:
  using ValueKind = Kind::Composite;

  virtual ~CompositeValue() = default;
  virtual void ForEach(ItemProcessor<const Property>& processor) const = 0;

  // Tells whether the property exists, whatever the processor answers.
  virtual bool Find(const Title& name, ItemProcessor<const Property>& processor) const = 0;
  virtual PropertyEnumerator GetEnumerator() const = 0;
};

template <class K>
using ValueOf = const Ryn::Detail::SelectByKind<K, NilValue, ScalarValue, ComplexValue, ArrayValue, CompositeValue>;

}  // namespace Ryn::View
