#include "ryn/array_value_holder.h"

#include <utility>

#include "ryn/in_memory_unit_factory.h"
#include "ryn/null_unit.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/copy.h"

namespace Ryn {

using Construction::UnitPtr;

namespace {

constexpr Common::SourceFile ThisFile{"ryn/array_value_holder.cpp", 0x1D3B96EA4085BEF7};

// Every algorithm takes an element for a unit, so an empty pointer must never get in.
void CheckElement(const UnitPtr& unit) {
  if (!unit)
    ThrowNullUnit(ThisFile.At("CheckElement", 60));
}

}  // namespace

void CheckOutOfRange(std::uint64_t index, std::uint64_t size) {
  if (index >= size)
    throw ModuleError(MakeTracedError(Common::ErrorCode::OutOfRange, GetCatalogueText(Common::MessageKey::OutOfRange),
                                      ThisFile.At("CheckOutOfRange", 53)));
}

void ArrayValueHolder::Insert(std::uint64_t index, UnitPtr unit) {
  CheckOutOfRange(index, GetSize() + 1);
  CheckElement(unit);
  elements_.Insert(index, std::move(unit));
}

void ArrayValueHolder::PushBack(UnitPtr unit) {
  CheckElement(unit);
  elements_.PushBack(std::move(unit));
}

void ArrayValueHolder::PushFront(UnitPtr unit) { Insert(0, std::move(unit)); }

void ArrayValueHolder::InsertCopy(std::uint64_t index, UnitPtr unit) {
  CheckOutOfRange(index, GetSize() + 1);
  CheckElement(unit);
  Construction::InMemoryUnitFactory factory;
  elements_.Insert(index, Util::CopyUnit(*unit, factory));
}

void ArrayValueHolder::PushBackCopy(UnitPtr unit) { InsertCopy(GetSize(), std::move(unit)); }

void ArrayValueHolder::PushFrontCopy(UnitPtr unit) { InsertCopy(0, std::move(unit)); }

void ArrayValueHolder::Clear() { elements_.Erase(0, GetSize()); }

void ArrayValueHolder::RemoveAt(std::uint64_t index) {
  CheckOutOfRange(index, GetSize());
  elements_.Erase(index);
}

void ArrayValueHolder::PopBack() {
  if (!IsEmpty())
    elements_.Erase(GetSize() - 1);
}

void ArrayValueHolder::PopFront() {
  if (!IsEmpty())
    elements_.Erase(0);
}

void ArrayValueHolder::Replace(std::uint64_t index, UnitPtr unit) {
  CheckOutOfRange(index, GetSize());
  CheckElement(unit);
  elements_.Replace(index, std::move(unit));
}

Construction::Unit& ArrayValueHolder::At(std::uint64_t index) const {
  CheckOutOfRange(index, GetSize());
  return *GetItems()[index];
}

}  // namespace Ryn
