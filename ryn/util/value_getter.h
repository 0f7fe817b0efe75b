// Reaching the value of a unit whose kind the caller expects. No kind is ever converted into another.
//
//   ReadValue<T>, ReadValueOr<T>   lend the data of a scalar or complex unit to a lambda
//   GetValue<T>, GetValueOr<T>     a copy of that data
//   CastValue<K>                   the value interface of a unit under construction, or null
//   WithValue<K>                   lends the value interface of any unit to a lambda
//
// A unit may make its value for the visit alone, so whatever is read of it is read during the visit.
#pragma once

#include <type_traits>
#include <utility>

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

// Hands the data of the unit, or what the policy gives for another kind, to `read` within the visit, and keeps what
// `read` returns, which must be default-constructible and assignable.
template <DataKind T, class Policy, class Read>
class UnitValueGetter {
 public:
  using Result = std::invoke_result_t<Read&, const T&>;

  UnitValueGetter(const Policy& policy, Read& read) : policy_(policy), read_(read) {}

  Result ReadFrom(const View::Unit& unit) {
    View::Detail::UnitVisitorAdaptor<UnitValueGetter> reader(*this);
    unit.Accept(reader);
    if (!kept_)
      Keep(policy_(IndexOfKind<T>, ValueTypeIndex::None));
    return std::move(result_);
  }

  template <class Value>
  void operator()(const Value& value) {
    if constexpr (std::is_same_v<KindOf<Value>, T>)
      Keep(value.GetValue());
    else
      Keep(policy_(IndexOfKind<T>, IndexOfKind<KindOf<Value>>));
  }

 private:
  void Keep(const T& data) {
    result_ = read_(data);
    kept_ = true;
  }

  const Policy& policy_;
  Read& read_;
  Result result_{};
  bool kept_ = false;
};

// Keeps the address of a value of type V. What other kinds do is up to the base.
template <class V, class Base>
class UnitValueCastVisitor final : public Base {
 public:
  void Visit(V& visited) override { value = &visited; }

  V* value = nullptr;
};

}  // namespace Detail

// Returns what `read` returns for the unit's own data, which it may not keep. A unit of another kind raises the type
// mismatch, as a `ModuleError`.
template <DataKind T, class Read>
auto ReadValue(const View::Unit& unit, Read read) {
  using Policy = TypeMismatchHandlers::Throw<T>;
  const Policy policy;
  return Detail::UnitValueGetter<T, Policy, Read>(policy, read).ReadFrom(unit);
}

// As `ReadValue`, but a unit of another kind lends the fail-safe value instead.
template <DataKind T, class Read>
auto ReadValueOr(const View::Unit& unit, const T& failSafe, Read read) {
  using Policy = TypeMismatchHandlers::ReturnFailSafeValue<T>;
  const Policy policy{failSafe};
  return Detail::UnitValueGetter<T, Policy, Read>(policy, read).ReadFrom(unit);
}

template <DataKind T>
T GetValue(const View::Unit& unit) {
  return ReadValue<T>(unit, [](const T& data) { return data; });
}

template <DataKind T>
T GetValueOr(const View::Unit& unit, const T& failSafe) {
  return ReadValueOr<T>(unit, failSafe, [](const T& data) { return data; });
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
