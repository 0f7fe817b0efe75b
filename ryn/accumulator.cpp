#include "ryn/util/accumulator.h"

#include <utility>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/assign.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {

using Construction::UnitPtr;

constexpr Common::SourceFile ThisFile{"ryn/accumulator.cpp", 0x91D4C6F25A38E07B};

void UnitAccumulator::AccumulatorFrame::Own(UnitPtr newUnit) {
  owned = std::move(newUnit);
  unit = owned.get();
}

UnitAccumulator::UnitAccumulator(UnitPtr base, Construction::UnitFactory& factory)
    : factory_(factory), awaitsRootArray_(base && IsArray(*base)) {
  AccumulatorFrame& root = frames_.emplace_back(awaitsRootArray_ ? State::RootArray : State::Root);
  root.count = base ? static_cast<std::uint32_t>(GetArraySize(*base)) : 0;
  root.Own(std::move(base));
}

template <class K>
void UnitAccumulator::PlaceValue(const K& value) {
  PlaceUnit(Construction::CreateUnit(factory_, value));
}

void UnitAccumulator::AddNil() { PlaceValue(Kind::Nil{}); }
void UnitAccumulator::AddBool(Kind::Bool value) { PlaceValue(value); }
void UnitAccumulator::AddByte(Kind::Byte value) { PlaceValue(value); }
void UnitAccumulator::AddSByte(Kind::SByte value) { PlaceValue(value); }
void UnitAccumulator::AddWord(Kind::Word value) { PlaceValue(value); }
void UnitAccumulator::AddSWord(Kind::SWord value) { PlaceValue(value); }
void UnitAccumulator::AddDWord(Kind::DWord value) { PlaceValue(value); }
void UnitAccumulator::AddSDWord(Kind::SDWord value) { PlaceValue(value); }
void UnitAccumulator::AddQWord(Kind::QWord value) { PlaceValue(value); }
void UnitAccumulator::AddSQWord(Kind::SQWord value) { PlaceValue(value); }
void UnitAccumulator::AddDouble(Kind::Double value) { PlaceValue(value); }
void UnitAccumulator::AddBlob(const Kind::Blob& value) { PlaceValue(value); }
void UnitAccumulator::AddGuid(const Kind::Guid& value) { PlaceValue(value); }
void UnitAccumulator::AddString(const Kind::String& value) { PlaceValue(value); }
void UnitAccumulator::AddError(const Kind::Error& value) { PlaceValue(value); }
void UnitAccumulator::BeginComposite() { PlaceValue(Kind::Composite{}); }

void UnitAccumulator::BeginArray() {
  AccumulatorFrame& top = frames_.back();
  if (top.state == State::ExistingProperty && !IsNil(*top.unit)) {
    top.state = State::OverwrittenArray;
    top.count = static_cast<std::uint32_t>(GetArraySize(*top.unit));
  } else if (top.state == State::RootArray && awaitsRootArray_) {
    awaitsRootArray_ = false;
  } else {
    PlaceValue(Kind::Array{});
  }
}

void UnitAccumulator::BeginProperty(const Title& name) {
  if (Construction::Property* existing = FindProperty(RequireTopUnit(), name))
    frames_.emplace_back(State::ExistingProperty, name).unit = &existing->GetValue();
  else
    frames_.emplace_back(State::NewProperty, name);
}

void UnitAccumulator::BeginTrait(const Title& name) {
  RequireTopUnit();
  frames_.emplace_back(State::NewTrait, name);
}

void UnitAccumulator::End() {
  AccumulatorFrame& top = frames_.back();
  if (frames_.size() == 1) {
    result_ = std::move(top.owned);
    top = AccumulatorFrame(State::Root);
    return;
  }

  RequireTopUnit();
  Construction::Unit& parent = *frames_[frames_.size() - 2].unit;  // No frame is pushed onto one without a unit.
  if (top.state == State::NewProperty)
    AddProperty(parent, top.name, std::move(top.owned), factory_);
  else if (top.state == State::NewElement)
    AppendArrayElement(parent, std::move(top.owned));
  else if (top.state == State::NewTrait)
    AddTrait(parent, top.name, std::move(top.owned), factory_);
  frames_.pop_back();
}

UnitPtr UnitAccumulator::TakeResult() { return std::move(result_); }

// An element has no event of its own to begin it: it is a value that arrives when the frame has its unit already.
void UnitAccumulator::PlaceUnit(UnitPtr incoming) {
  AccumulatorFrame& top = frames_.back();
  if (top.unit == nullptr)
    return top.Own(std::move(incoming));

  // A root that is neither nil nor an array keeps its value.
  const ValueTypeIndex kind = GetValueTypeIndex(*top.unit);
  if (kind == ValueTypeIndex::Nil)
    ReplaceNil(std::move(incoming));
  else if (top.state != State::Root || kind == ValueTypeIndex::Array)
    AddToExisting(std::move(incoming));
}

// A nil that belongs to the tree stays there until the new unit is attached under its name. Its traits go with it.
void UnitAccumulator::ReplaceNil(UnitPtr incoming) {
  AccumulatorFrame& top = frames_.back();
  if (top.state != State::Root)
    top.state = State::NewProperty;
  top.Own(std::move(incoming));
}

void UnitAccumulator::AddToExisting(UnitPtr incoming) {
  AccumulatorFrame& top = frames_.back();
  if (top.state == State::ExistingProperty) {
    AssignInto(*top.unit, *incoming);
  } else if (top.index < top.count) {
    Construction::Unit* element = GetArrayElement(*top.unit, top.index++);
    frames_.emplace_back(State::ExistingElement).unit = element;
    AssignInto(*element, *incoming);
  } else {
    frames_.emplace_back(State::NewElement).Own(std::move(incoming));
  }
}

// A container is patched by the events that follow, not by the value that announces them.
void UnitAccumulator::AssignInto(Construction::Unit& target, const View::Unit& incoming) {
  if (!IsContainer(target))
    AssignUnit(target, incoming, factory_);
}

Construction::Unit& UnitAccumulator::RequireTopUnit() {
  if (frames_.back().unit == nullptr)
    throw ModuleError(MakeTracedError(Common::ErrorCode::CorruptedStream,
                                      GetCatalogueText(Common::MessageKey::StructureMismatch),
                                      ThisFile.At("RequireTopUnit", 141)));
  return *frames_.back().unit;
}

}  // namespace Ryn::Util
