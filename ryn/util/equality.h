// Deep equality. Units of different kinds are never equal, and a NaN equals nothing but the very unit that holds it.
// A tree that is too deep for the stack raises an error; it is never "unequal".
#pragma once

#include <type_traits>

#include "ryn/util/compare.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

// Equal traits and equal values.
bool UnitsEqual(const View::Unit& left, const View::Unit& right);

// Ignores the traits of these two units, but not those of the units inside them.
bool UnitValuesEqual(const View::Unit& left, const View::Unit& right);

// Traits count as sets: neither their order nor a repetition matters.
bool TraitsEqual(const View::Unit& left, const View::Unit& right);

// Every trait of `source` has an equal one in `target`.
bool TraitsIncluded(const View::Unit& source, const View::Unit& target);

bool ArraysEqual(const View::ArrayValue& left, const View::ArrayValue& right);
bool CompositesEqual(const View::CompositeValue& left, const View::CompositeValue& right);

// For the values of one scalar or complex kind.
template <DataKind T>
bool DataEqual(View::ValueOf<T>& left, View::ValueOf<T>& right) {
  if constexpr (std::is_same_v<T, Kind::Error>)
    return CompareErrors(left, right) == 0;
  else
    return left.GetValue() == right.GetValue();
}

}  // namespace Ryn::Util
