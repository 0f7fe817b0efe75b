#include "ryn/util/accumulator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "ryn/in_memory_unit_factory.h"
#include "ryn/own_holders.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/assign.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {

using Construction::UnitPtr;

constexpr Common::SourceFile ThisFile{"ryn/accumulator.cpp", 0x91D4C6F25A38E07B};

namespace {

// The places of properties by name, of each name the one entered last. The entries lie side by side in one array, at
// most half full, and a name goes to the slot that its hash names or to the next free one after it. A slot takes eight
// bytes, so that a long table keeps as much of itself in the caches as it can: each look-up in it reads a slot at
// random. Names come from a sender, who could choose many that share a slot under a hash that is the same in every
// process; the keyed hash is drawn afresh in each process, and without its key he can't tell which names would share
// one.
class LatestByName {
 public:
  using Properties = std::span<const Construction::PropertyPtr>;

  Construction::Property* Find(Properties properties, const char* name) const {
    if (slots_.empty())
      return nullptr;
    const std::uint32_t after = slots_[SlotOf(properties, Util::HashNameKeyed(name), name)].after;
    return after != 0 ? properties[after - 1].get() : nullptr;
  }

  // Makes the property at the place the entry of its name. Throws std::bad_alloc, changing nothing.
  void Enter(Properties properties, std::size_t place) {
    if (place >= std::numeric_limits<std::uint32_t>::max())
      throw std::bad_alloc();  // No composite holds so many.
    const char* const name = properties[place]->GetName().GetText();
    const std::uint64_t hash = Util::HashNameKeyed(name);
    const auto after = static_cast<std::uint32_t>(place + 1);
    if (!slots_.empty()) {
      if (Slot& slot = slots_[SlotOf(properties, hash, name)]; slot.after != 0) {
        slot.after = after;
        return;
      }
    }
    if (2 * (size_ + 1) > slots_.size())
      Grow();
    slots_[SlotOf(properties, hash, name)] = {static_cast<std::uint32_t>(hash), after};
    ++size_;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;   // The low half of the name's hash, which holds the bits that choose its slot.
    std::uint32_t after = 0;  // One past the place of the property, and 0 for a free slot.
  };

  static constexpr std::size_t FewestSlots = 16;

  std::size_t Next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

  // The slot of the name, or the free one where it would go. The hashes are compared first, so that a look-up reads
  // the name of hardly any other property.
  std::size_t SlotOf(Properties properties, std::uint64_t hash, const char* name) const {
    const auto low = static_cast<std::uint32_t>(hash);
    std::size_t slot = low & (slots_.size() - 1);
    for (; slots_[slot].after != 0; slot = Next(slot)) {
      if (slots_[slot].hash == low && std::strcmp(properties[slots_[slot].after - 1]->GetName().GetText(), name) == 0)
        break;
    }
    return slot;
  }

  // Only the allocation can fail, and it comes first.
  void Grow() {
    std::vector<Slot> old(std::max(FewestSlots, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& entry : old) {
      if (entry.after == 0)
        continue;
      std::size_t slot = entry.hash & (slots_.size() - 1);
      while (slots_[slot].after != 0)
        slot = Next(slot);
      slots_[slot] = entry;
    }
  }

  std::vector<Slot> slots_;  // A power of two of them, or none.
  std::size_t size_ = 0;
};

// Most composites have only a few properties out of order, and those are searched from the last one back, which costs
// less than a table. Past these many, all go into the table.
constexpr std::size_t FewPendingProperties = 16;

}  // namespace

struct UnitAccumulator::PendingItems {
  explicit PendingItems(Construction::Unit* owner) : unit(owner) {}

  // The property of the name that came last, or null.
  Construction::Property* Find(const Title& name) const {
    for (std::size_t place = properties.size(); place > entered; --place) {
      if (properties[place - 1]->GetName() == name)
        return properties[place - 1].get();
    }
    return entered > 0 ? latestByName.Find(properties, name.GetText()) : nullptr;
  }

  // Throws std::bad_alloc, and then the property waits all the same unless there was no room for it.
  void Add(Construction::PropertyPtr property) {
    properties.push_back(std::move(property));
    if (entered == 0 && properties.size() <= FewPendingProperties)
      return;
    for (; entered < properties.size(); ++entered)
      latestByName.Enter(properties, entered);
  }

  Construction::Unit* unit;
  std::vector<Construction::PropertyPtr> properties;
  LatestByName latestByName;  // Of the first `entered` properties. Those after them are searched.
  std::size_t entered = 0;
  std::optional<TraitPlacer> traits;
};

UnitAccumulator::AccumulatorFrame::AccumulatorFrame(State initialState, const Title& itsName)
    : name(itsName), state(initialState) {}

void UnitAccumulator::AccumulatorFrame::Own(UnitPtr newUnit) {
  owned = std::move(newUnit);
  unit = owned.get();
  made = true;
}

UnitAccumulator::UnitAccumulator(UnitPtr base, Construction::UnitFactory& factory)
    : factory_(factory),
      awaitsRootArray_(base && IsArray(*base)),
      laysOut_(&typeid(factory) == &typeid(Construction::InMemoryUnitFactory)),
      madeAll_(!base) {
  AccumulatorFrame& root = frames_.emplace_back(awaitsRootArray_ ? State::RootArray : State::Root);
  root.count = base ? static_cast<std::uint32_t>(GetArraySize(*base)) : 0;
  root.owned = std::move(base);
  root.unit = root.owned.get();
}

UnitAccumulator::~UnitAccumulator() = default;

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
  RequireTopUnit();
  if (Construction::Property* existing = FindProperty(frames_.back(), name)) {
    AccumulatorFrame& frame = Push(State::ExistingProperty, name);
    frame.unit = &existing->GetValue();
    TakeCarried(frame);
  } else {
    Push(State::NewProperty, name);
  }
}

void UnitAccumulator::BeginTrait(const Title& name) {
  RequireTopUnit();
  Push(State::NewTrait, name);
}

void UnitAccumulator::End() {
  AccumulatorFrame& top = frames_.back();
  if (frames_.size() == 1) {
    PlacePending(top);
    result_ = std::move(top.owned);
    top = AccumulatorFrame(State::Root);
    top.carriedFrom = carried_.size();
    return;
  }

  RequireTopUnit();
  AccumulatorFrame& parent = frames_[frames_.size() - 2];  // No frame is pushed onto one without a unit.
  if (top.state == State::ExistingProperty || top.state == State::OverwrittenArray ||
      top.state == State::ExistingElement) {
    if (top.pending)
      Carry(std::move(top.pending));
  } else if (KeepsItsUnit(top, parent)) {
    PlaceOwn(top);
  } else {
    PlacePending(top);
  }
  if (top.state == State::NewProperty)
    AttachProperty(parent, top.name, std::move(top.owned));
  else if (top.state == State::NewElement)
    AppendArrayElement(*parent.unit, std::move(top.owned));
  else if (top.state == State::NewTrait)
    AttachTrait(parent, top.name, std::move(top.owned));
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
  top.replacedNil = true;
  top.pending.reset();
  top.Own(std::move(incoming));
}

void UnitAccumulator::AddToExisting(UnitPtr incoming) {
  AccumulatorFrame& top = frames_.back();
  if (top.state == State::ExistingProperty) {
    AssignInto(*top.unit, *incoming);
  } else if (top.index < top.count) {
    Construction::Unit* element = GetArrayElement(*top.unit, top.index++);
    AccumulatorFrame& frame = Push(State::ExistingElement);
    frame.unit = element;
    TakeCarried(frame);
    AssignInto(*element, *incoming);
  } else {
    Push(State::NewElement).Own(std::move(incoming));
  }
}

// A container is patched by the events that follow, not by the value that announces them.
void UnitAccumulator::AssignInto(Construction::Unit& target, const View::Unit& incoming) {
  if (!IsContainer(target))
    AssignUnit(target, incoming, factory_);
}

Construction::Property* UnitAccumulator::FindProperty(AccumulatorFrame& frame, const Title& name) {
  if (frame.pending) {
    if (Construction::Property* found = frame.pending->Find(name))
      return found;
  }
  return Util::FindProperty(*frame.unit, name);
}

// A property of our own composite goes straight into it where that costs no shift: at either end, or in place of one
// of its name. Any other waits until the composite ends.
void UnitAccumulator::AttachProperty(AccumulatorFrame& parent, const Title& name, UnitPtr unit) {
  auto* composite = OwnValueOf<CompositeValueHolder>(*parent.unit);
  if (composite == nullptr)
    return AddProperty(*parent.unit, name, std::move(unit), factory_);

  Construction::PropertyPtr property = factory_.CreateProperty(name, std::move(unit));
  const CompositeValueHolder::Items present = composite->GetItems();
  const bool nothingWaits = !parent.pending || parent.pending->properties.empty();
  if (!property || (nothingWaits && (present.empty() || present.back()->GetName() < name ||
                                     present.front()->GetName() > name || composite->FindItem(name) != nullptr)))
    return composite->Set(std::move(property));

  if (!parent.pending)
    parent.pending = std::make_unique<PendingItems>(parent.unit);
  parent.pending->Add(std::move(property));
}

void UnitAccumulator::AttachTrait(AccumulatorFrame& parent, const Title& name, UnitPtr unit) {
  Construction::Traits& traits = parent.unit->GetTraits();
  Construction::TraitPtr trait = factory_.CreateTrait(name, std::move(unit));
  auto* own = AsOwn<TraitsHolder>(traits);
  if (own == nullptr || !trait)
    return traits.Add(std::move(trait));
  if (!parent.pending)
    parent.pending = std::make_unique<PendingItems>(parent.unit);
  std::optional<TraitPlacer>& placer = parent.pending->traits;
  if (!placer)
    placer.emplace(*own);
  placer->Add(std::move(trait));
}

// Items that waited came out of order, and lie in memory in the order in which they came. Where nobody else can know
// where they lie, they move into the order of their list, in which every walk visits them. That only speeds the walks,
// so without the memory for it they stay where they lie.
void UnitAccumulator::Place(PendingItems& items, bool layOut) {
  auto* composite = items.properties.empty() ? nullptr : OwnValueOf<CompositeValueHolder>(*items.unit);
  if (composite != nullptr)
    composite->SetAll(items.properties);
  if (items.traits)
    items.traits->Commit();
  if (!layOut)
    return;
  try {
    if (composite != nullptr)
      composite->LayOutInOrder();
    if (items.traits)
      items.traits->GetHolder().LayOutInOrder();
  } catch (const std::bad_alloc&) {
    // Every item is whole, where it was or where it went.
  }
}

// Deeper units first, so that each unit is whole before the one that holds it. A unit reached again takes its entry
// back when its next visit begins, and carries it anew when that visit ends, after every unit inside it: so no entry
// that is still to be placed belongs to a unit that the layout of an earlier one moves.
//
// What was carried inside a unit waits until the unit must be whole, or may go: at the root, and at the end of any
// unit that `KeepsItsUnit` is not sure of. Nothing else reads or drops a unit before the tree is done, and the
// look-ups of later visits find what waits. Placing it at the end of every unit around it instead would merge a long
// list that is reached again and again once for each of those units.
void UnitAccumulator::PlacePending(AccumulatorFrame& frame) {
  for (std::size_t entry = frame.carriedFrom; entry < carried_.size(); ++entry) {
    if (carried_[entry]) {
      carriedAt_.erase(carried_[entry]->unit);
      Place(*carried_[entry], laysOut_ && madeAll_);
    }
  }
  carried_.resize(frame.carriedFrom);
  if (frame.pending)
    Place(*frame.pending, laysOut_ && frame.made);
  frame.pending.reset();
}

// Whether the unit that ends stays in the tree as it is, unread until the tree is done: a new property of our own
// composite, under a name that it has no other unit for, or an element of our own array. A trait's unit is compared
// with its siblings as soon as it is attached, and dropped if it equals one; a value that follows another in a unit
// that is not our array is dropped; a unit that took the place of a nil goes in under the nil's name, in place of any
// unit that has it; and a unit of another implementation may do as it likes with what it is given.
bool UnitAccumulator::KeepsItsUnit(const AccumulatorFrame& frame, const AccumulatorFrame& parent) {
  if (frame.replacedNil)
    return false;
  if (frame.state == State::NewProperty)
    return OwnValueOf<CompositeValueHolder>(*parent.unit) != nullptr;
  return frame.state == State::NewElement && OwnValueOf<ArrayValueHolder>(*parent.unit) != nullptr;
}

// The unit's own items go in when it ends. A layout would move the units of its items, and what was carried inside it
// and still waits may belong to one of those; rather than find out, its items stay where they lie while anything
// inside it waits, at any depth.
void UnitAccumulator::PlaceOwn(AccumulatorFrame& frame) {
  while (carried_.size() > frame.carriedFrom && !carried_.back())
    carried_.pop_back();
  const bool othersWait = carried_.size() > frame.carriedFrom;
  if (frame.pending)
    Place(*frame.pending, laysOut_ && frame.made && !othersWait);
  frame.pending.reset();
}

void UnitAccumulator::Carry(std::unique_ptr<PendingItems> items) {
  Construction::Unit* unit = items->unit;
  carried_.push_back(std::move(items));
  carriedAt_.insert_or_assign(unit, carried_.size() - 1);
}

void UnitAccumulator::TakeCarried(AccumulatorFrame& frame) {
  const auto found = carriedAt_.find(frame.unit);
  if (found == carriedAt_.end())
    return;
  frame.pending = std::move(carried_[found->second]);
  carriedAt_.erase(found);
}

UnitAccumulator::AccumulatorFrame& UnitAccumulator::Push(State state, const Title& name) {
  AccumulatorFrame& frame = frames_.emplace_back(state, name);
  frame.carriedFrom = carried_.size();
  return frame;
}

Construction::Unit& UnitAccumulator::RequireTopUnit() {
  if (frames_.back().unit == nullptr)
    throw ModuleError(MakeTracedError(Common::ErrorCode::CorruptedStream,
                                      GetCatalogueText(Common::MessageKey::StructureMismatch),
                                      ThisFile.At("RequireTopUnit", 141)));
  return *frames_.back().unit;
}

}  // namespace Ryn::Util
