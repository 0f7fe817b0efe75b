// The only place that looks behind an interface. Nearly every value that the algorithms meet is one of our own
// holders, and walking its items directly saves several virtual calls on each. Anything else (a decorator, a caller's
// own class) gives null here and takes the general route, with the same outcome.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "ryn/array_value_holder.h"
#include "ryn/composite_value_holder.h"
#include "ryn/object.h"
#include "ryn/traits_holder.h"

namespace Ryn {

// Compares addresses, because `==` on type information falls back to comparing names when the types differ. A twin
// from another copy of the library is then taken for a stranger, which is safe.
template <class Own, class Interface>
auto* AsOwn(Interface& object) {
  static_assert(std::is_final_v<Own>);
  using Result = std::conditional_t<std::is_const_v<Interface>, const Own, Own>;
  return &typeid(object) == &typeid(Own) ? static_cast<Result*>(&object) : nullptr;
}

// The value of a unit, if the unit is ours and holds an H.
template <class H, class Unit>
auto* OwnValueOf(Unit& unit) {
  auto* object = AsOwn<Object<H>>(unit);
  return object != nullptr ? &object->GetHolder() : nullptr;
}

// The holder that the in-memory factory gives kind K.
template <class K>
struct HolderOf {
  using Type =
      std::conditional_t<std::is_same_v<K, Kind::Nil>, NilValueHolder,
                         std::conditional_t<std::is_same_v<K, Kind::Array>, ArrayValueHolder, CompositeValueHolder>>;
};

template <ScalarKind K>
struct HolderOf<K> {
  using Type = ScalarValueHolder<K>;
};

template <ComplexKind K>
struct HolderOf<K> {
  using Type = ComplexValueHolder<K>;
};

// Most pairs that are compared are two of our own units of one kind, without traits. For those, this runs the step of a
// value-pair operation after a single dispatch and returns true. For all others it does nothing.
template <class Op>
bool ApplyToBareTwins(Op& op, const View::Unit& left, const View::Unit& right) {
  bool applied = false;
  View::VisitValue(left, [&]<class Value>(const Value& /*value*/) {
    using Own = Object<typename HolderOf<KindOf<Value>>::Type>;
    const Own* ownLeft = AsOwn<Own>(left);
    const Own* ownRight = AsOwn<Own>(right);
    applied = ownLeft != nullptr && ownRight != nullptr && ownLeft->IsBare() && ownRight->IsBare();
    if (!applied)
      return;
    // A value with GetValue goes as our holder, whose class is final, so that reading it is no virtual call. The
    // others go as their interfaces, which is what the operations' overloads for them take.
    if constexpr (DataKind<KindOf<Value>>)
      op.Apply(ownLeft->GetHolder(), ownRight->GetHolder());
    else
      op.Apply(static_cast<const Value&>(ownLeft->GetHolder()), static_cast<const Value&>(ownRight->GetHolder()));
  });
  return applied;
}

// True only if it is certain, so that the many units without traits cost no enumeration.
inline bool IsKnownEmpty(const View::Traits& traits) {
  const auto* own = AsOwn<TraitsHolder>(traits);
  return own != nullptr && own->GetItems().empty();
}

// Gives a new container room for as many items as its model has, where both are known.

inline void ReserveLike(Construction::ArrayValue& target, const View::ArrayValue& model) {
  if (auto* own = AsOwn<ArrayValueHolder>(target))
    own->Reserve(model.GetSize());
}

inline void ReserveLike(Construction::CompositeValue& target, const View::CompositeValue& model) {
  auto* own = AsOwn<CompositeValueHolder>(target);
  const auto* ownModel = AsOwn<CompositeValueHolder>(model);
  if (own != nullptr && ownModel != nullptr)
    own->Reserve(ownModel->GetItems().size());
}

}  // namespace Ryn
