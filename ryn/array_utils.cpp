#include "ryn/util/array_utils.h"

#include <utility>

#include "ryn/own_holders.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/value_getter.h"

namespace Ryn {
namespace {

template <class Unit, class Array>
Unit* ElementAt(Array& array, std::uint64_t index) {
  Unit* found = nullptr;
  auto resolver = MakeProcessor<Unit>([&](Unit& element) { found = &element; });
  array.GetAt(index, resolver);
  return found;
}

bool Includes(const View::Unit& array, const View::Unit& unit, bool (*equal)(const View::Unit&, const View::Unit&)) {
  bool found = false;
  Util::WithValue<Kind::Array>(array, [&](const View::ArrayValue& value) {
    Util::ForEachElement(value, [&](const View::Unit& element) { return found = equal(unit, element); });
  });
  return found;
}

}  // namespace

const View::ArrayValue& GetArrayValue(const View::Unit& unit) {
  Util::Detail::UnitValueCastVisitor<const View::ArrayValue, View::ArrayVisitor> cast;
  unit.Accept(cast);
  if (cast.value == nullptr)
    Util::Detail::ThrowTypeMismatch();
  return *cast.value;
}

Construction::ArrayValue& GetArrayValue(Construction::Unit& unit) { return Util::ExpectValue<Kind::Array>(unit); }

void ForEachArrayElement(const View::Unit& unit, ItemProcessor<const View::Unit>& processor) {
  View::ForEachArrayElementVisitor visitor(processor);
  unit.Accept(visitor);
}

const View::Unit* GetArrayElement(const View::Unit& unit, std::uint64_t index) {
  const View::Unit* element = nullptr;
  Util::WithValue<Kind::Array>(
      unit, [&](const View::ArrayValue& array) { element = ElementAt<const View::Unit>(array, index); });
  return element;
}

Construction::Unit* GetArrayElement(Construction::Unit& unit, std::uint64_t index) {
  Construction::ArrayValue* array = Util::CastValue<Kind::Array>(unit);
  return array != nullptr ? ElementAt<Construction::Unit>(*array, index) : nullptr;
}

std::uint64_t GetArraySize(const View::Unit& unit) {
  std::uint64_t size = 0;
  Util::WithValue<Kind::Array>(unit, [&](const View::ArrayValue& array) { size = array.GetSize(); });
  return size;
}

bool ArrayIncludes(const View::Unit& array, const View::Unit& unit) { return Includes(array, unit, Util::UnitsEqual); }

bool ArrayIncludesValue(const View::Unit& array, const View::Unit& unit) {
  return Includes(array, unit, Util::UnitValuesEqual);
}

void AppendArrayElement(Construction::Unit& unit, Construction::UnitPtr element) {
  if (auto* own = OwnValueOf<ArrayValueHolder>(unit))
    own->PushBack(std::move(element));
  else if (auto* array = Util::CastValue<Kind::Array>(unit))
    array->PushBack(std::move(element));
}

void ReplaceArrayElement(Construction::ArrayValue& array, std::uint64_t index, Construction::UnitPtr element) {
  if (auto* own = AsOwn<ArrayValueHolder>(array))
    return own->Replace(index, std::move(element));

  // The insertion can fail, so it comes first.
  CheckOutOfRange(index, array.GetSize());
  array.Insert(index, std::move(element));
  array.RemoveAt(index + 1);
}

}  // namespace Ryn
