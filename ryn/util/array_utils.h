// Reaching the array inside a unit. Each function says what it does with a unit that is not an array.
//
// Those that return a pointer or a reference suit only trees that keep what they hand out, as the library's own do;
// see enumerate.h for the others.
#pragma once

#include <cstdint>

#include "ryn/construction/unit.h"

namespace Ryn {

// Raises `ErrorCode::OutOfRange` unless the index is below the size.
void CheckOutOfRange(std::uint64_t index, std::uint64_t size);

// Not an array: the type mismatch.
const View::ArrayValue& GetArrayValue(const View::Unit& unit);
Construction::ArrayValue& GetArrayValue(Construction::Unit& unit);
void ForEachArrayElement(const View::Unit& unit, ItemProcessor<const View::Unit>& processor);

// Not an array: null. An index past the end raises `ErrorCode::OutOfRange`.
const View::Unit* GetArrayElement(const View::Unit& unit, std::uint64_t index);
Construction::Unit* GetArrayElement(Construction::Unit& unit, std::uint64_t index);

// Not an array: 0.
std::uint64_t GetArraySize(const View::Unit& unit);

// Not an array: false. The first compares values and traits, the second values alone.
bool ArrayIncludes(const View::Unit& array, const View::Unit& unit);
bool ArrayIncludesValue(const View::Unit& array, const View::Unit& unit);

// Not an array: the element is destroyed, and that is no error.
void AppendArrayElement(Construction::Unit& unit, Construction::UnitPtr element);

// Destroys the element at the index and puts the new one there. If it throws, the array is as it was.
void ReplaceArrayElement(Construction::ArrayValue& array, std::uint64_t index, Construction::UnitPtr element);

}  // namespace Ryn
