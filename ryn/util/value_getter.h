// Reaching the value of a unit whose kind the caller expects. No kind is ever converted into another.
//
//   GetValue<T>, GetValueOr<T>   the data of a scalar or complex unit
//   CastValue<K>                 the value interface of a unit under construction, or null
//   WithValue<K>                 lends the value interface of any unit to a lambda
#pragma once

#include <type_traits>

#include "ryn/construction/unit.h"
#include "ryn/util/types_mismatch.h"

namespace Ryn::Util {

// What a getter does with a unit of another kind.
namespace TypeMismatchHandlers {

template <class T>
struct Throw {
  [[noreturn]] const T& operator()(ValueTypeIndex expected, ValueTypeIndex actual) const {
    Detail::ThrowTypeMismatchOf(expected, actual);
  }
};

template <class T>
struct ReturnFailSafeValue {
  const T& operator()(ValueTypeIndex /*expected*/, ValueTypeIndex /*actual*/) const { return failSafe; }

  const T& failSafe;
};

}  // namespace TypeMismatchHandlers

namespace Detail {

// Scalars are read by value; complex values by reference into the unit.
template <DataKind T>
using ValueResult = std::conditional_t<ScalarKind<T>, T, const T&>;

template <DataKind T, class Policy>
class UnitValueGetter {
 public:
  explicit UnitValueGetter(const Policy& policy) : policy_(policy) {}

  ValueResult<T> Read(const View::Unit& unit) {
    View::Detail::UnitVisitorAdaptor<UnitValueGetter> reader(*this);
    unit.Accept(reader);
    if (value_ == nullptr)
      return policy_(IndexOfKind<T>, actual_);
    return value_->GetValue();
  }

  template <class Value>
  void operator()(const Value& value) {
    if constexpr (std::is_same_v<KindOf<Value>, T>)
      value_ = &value;
    else
      actual_ = IndexOfKind<KindOf<Value>>;
  }

 private:
  View::ValueOf<T>* value_ = nullptr;
  ValueTypeIndex actual_ = ValueTypeIndex::None;
  const Policy& policy_;
};

// Keeps the address of a value of type V. What other kinds do is up to the base.
template <class V, class Base>
class UnitValueCastVisitor final : public Base {
 public:
  void Visit(V& visited) override { value = &visited; }

  V* value = nullptr;
};

}  // namespace Detail

// Raises the type mismatch, as a `ModuleError`, for a unit of another kind.
template <DataKind T>
Detail::ValueResult<T> GetValue(const View::Unit& unit) {
  const TypeMismatchHandlers::Throw<T> policy;
  return Detail::UnitValueGetter<T, TypeMismatchHandlers::Throw<T>>(policy).Read(unit);
}

template <DataKind T>
Detail::ValueResult<T> GetValueOr(const View::Unit& unit, const T& failSafe) {
  const TypeMismatchHandlers::ReturnFailSafeValue<T> policy{failSafe};
  return Detail::UnitValueGetter<T, TypeMismatchHandlers::ReturnFailSafeValue<T>>(policy).Read(unit);
}

template <class K>
Construction::ValueOf<K>* CastValue(Construction::Unit& unit) {
  Detail::UnitValueCastVisitor<Construction::ValueOf<K>, Construction::NullVisitor> cast;
  unit.Accept(cast);
  return cast.value;
}

// Tells whether the unit is of kind K. The value is lent rather than returned because the containers of a recursively
// decorated tree live only during the visit.
template <class K, class Function>
bool WithValue(const View::Unit& unit, Function function) {
  bool matched = false;
  View::VisitValue(unit, [&]<class Value>(const Value& value) {
    if constexpr (std::is_same_v<KindOf<Value>, K>) {
      matched = true;
      function(value);
    }
  });
  return matched;
}

// As `WithValue`, but another kind raises the type mismatch, as a plain `Common::Error`.
template <class K, class Function>
void WithExpectedValue(const View::Unit& unit, Function function) {
  View::VisitValue(unit, [&]<class Value>(const Value& value) {
    if constexpr (std::is_same_v<KindOf<Value>, K>)
      function(value);
    else
      throw Detail::MakeTypeMismatchError(IndexOfKind<K>, IndexOfKind<KindOf<Value>>);
  });
}

// As `CastValue`, but another kind raises the type mismatch, as a plain `Common::Error`.
template <class K>
Construction::ValueOf<K>& ExpectValue(Construction::Unit& unit) {
  Detail::UnitValueCastVisitor<Construction::ValueOf<K>, SingleKindVisitor<Construction::UnitBuilder, K>> cast;
  unit.Accept(cast);
  if (cast.value == nullptr)
    Detail::ThrowTypeMismatch();
  return *cast.value;
}

}  // namespace Ryn::Util
