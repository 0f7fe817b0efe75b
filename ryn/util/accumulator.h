// From events back to a tree:
//
//   UnitBuildingWalker   passes the events of a walk or a stream on to a builder
//   UnitBuilder          the interface that takes them
//   UnitAccumulator      the builder: it makes a new tree of them, or lays them over an existing one
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/unordered_map.hpp>

#include "common/non_copyable.h"
#include "ryn/construction/unit_factory.h"
#include "ryn/util/unit_walker.h"

namespace Ryn::Util {

class UnitBuilder : public Common::NonCopyable {
 public:
  virtual ~UnitBuilder() = default;

  virtual void AddNil() = 0;
  virtual void AddBool(Kind::Bool value) = 0;
  virtual void AddByte(Kind::Byte value) = 0;
  virtual void AddSByte(Kind::SByte value) = 0;
  virtual void AddWord(Kind::Word value) = 0;
  virtual void AddSWord(Kind::SWord value) = 0;
  virtual void AddDWord(Kind::DWord value) = 0;
  virtual void AddSDWord(Kind::SDWord value) = 0;
  virtual void AddQWord(Kind::QWord value) = 0;
  virtual void AddSQWord(Kind::SQWord value) = 0;
  virtual void AddDouble(Kind::Double value) = 0;
  virtual void AddBlob(const Kind::Blob& value) = 0;
  virtual void AddGuid(const Kind::Guid& value) = 0;
  virtual void AddString(const Kind::String& value) = 0;
  virtual void AddError(const Kind::Error& value) = 0;
  virtual void BeginArray() = 0;
  virtual void BeginComposite() = 0;
  virtual void BeginProperty(const Title& name) = 0;
  virtual void BeginTrait(const Title& name) = 0;

  // Completes the innermost unit.
  virtual void End() = 0;

  // The last root that was completed, or null.
  virtual Construction::UnitPtr TakeResult() = 0;
};

class UnitBuildingWalker final : public UnitWalker {
 public:
  explicit UnitBuildingWalker(UnitBuilder& builder) : builder_(builder) {}

  void BeginUnit() override {}
  void EndUnit() override { builder_.End(); }
  void OnProperty(const Title& name) override { builder_.BeginProperty(name); }
  void OnTrait(const Title& name) override { builder_.BeginTrait(name); }

  void OnNil() override { builder_.AddNil(); }
  void OnBool(Kind::Bool value) override { builder_.AddBool(value); }
  void OnByte(Kind::Byte value) override { builder_.AddByte(value); }
  void OnSByte(Kind::SByte value) override { builder_.AddSByte(value); }
  void OnWord(Kind::Word value) override { builder_.AddWord(value); }
  void OnSWord(Kind::SWord value) override { builder_.AddSWord(value); }
  void OnDWord(Kind::DWord value) override { builder_.AddDWord(value); }
  void OnSDWord(Kind::SDWord value) override { builder_.AddSDWord(value); }
  void OnQWord(Kind::QWord value) override { builder_.AddQWord(value); }
  void OnSQWord(Kind::SQWord value) override { builder_.AddSQWord(value); }
  void OnDouble(Kind::Double value) override { builder_.AddDouble(value); }
  void OnBlob(const Kind::Blob& value) override { builder_.AddBlob(value); }
  void OnGuid(const Kind::Guid& value) override { builder_.AddGuid(value); }
  void OnString(const Kind::String& value) override { builder_.AddString(value); }
  void OnError(const Kind::Error& value) override { builder_.AddError(value); }
  void OnArray() override { builder_.BeginArray(); }
  void OnComposite() override { builder_.BeginComposite(); }

 private:
  UnitBuilder& builder_;
};

// Keeps its stack on the heap, so it takes any depth. Events may come in any order: one that has no unit to act on
// raises `ErrorCode::CorruptedStream`. After an error it is only good for destroying, which frees all that it holds.
class UnitAccumulator final : public UnitBuilder {
 public:
  // Builds a new tree. A property that is named twice is laid over its first occurrence.
  explicit UnitAccumulator(Construction::UnitFactory& factory) : UnitAccumulator(nullptr, factory) {}

  // Patches the base: properties are matched by name and elements by index, and what it lacks is added.
  UnitAccumulator(Construction::UnitPtr base, Construction::UnitFactory& factory);
  ~UnitAccumulator() override;

  void AddNil() override;
  void AddBool(Kind::Bool value) override;
  void AddByte(Kind::Byte value) override;
  void AddSByte(Kind::SByte value) override;
  void AddWord(Kind::Word value) override;
  void AddSWord(Kind::SWord value) override;
  void AddDWord(Kind::DWord value) override;
  void AddSDWord(Kind::SDWord value) override;
  void AddQWord(Kind::QWord value) override;
  void AddSQWord(Kind::SQWord value) override;
  void AddDouble(Kind::Double value) override;
  void AddBlob(const Kind::Blob& value) override;
  void AddGuid(const Kind::Guid& value) override;
  void AddString(const Kind::String& value) override;
  void AddError(const Kind::Error& value) override;
  void BeginArray() override;
  void BeginComposite() override;
  void BeginProperty(const Title& name) override;
  void BeginTrait(const Title& name) override;
  void End() override;
  Construction::UnitPtr TakeResult() override;

 private:
  // The `New...` states build a unit and attach it at their end. The others below the root work on a unit of the tree.
  enum class State : std::uint32_t {
    Root,
    NewProperty,
    ExistingProperty,
    OverwrittenArray,  // An existing property for which an array has arrived.
    NewTrait,
    NewElement,
    ExistingElement,
    RootArray,  // A base that is an array.
  };

  // What a unit of our own is given, where placing it at once would cost a shift of a list: properties out of order
  // wait until the unit ends, or, for a unit reached again, until a unit around it must be whole, and a look-up in the
  // meantime still finds them; traits are compared as each one comes, but enter the list at the same moment.
  struct PendingItems;

  // One unit under construction.
  struct AccumulatorFrame {
    explicit AccumulatorFrame(State initialState, const Title& itsName = {});

    void Own(Construction::UnitPtr newUnit);

    Title name;
    State state;
    Construction::Unit* unit = nullptr;     // Null until the value arrives.
    Construction::UnitPtr owned;            // The same unit, unless it belongs to the tree.
    std::uint32_t count = 0;                // How many elements there are to overwrite.
    std::uint32_t index = 0;                // The next of those.
    std::unique_ptr<PendingItems> pending;  // For `unit`, if it has any.
    std::size_t carriedFrom = 0;            // What was carried before this frame began.
    bool made = false;                      // This accumulator made the unit, so nobody else knows of its items.
    bool replacedNil = false;               // The unit took the place of a nil, and goes in under its name.
  };

  template <class K>
  void PlaceValue(const K& value);
  void PlaceUnit(Construction::UnitPtr incoming);
  void ReplaceNil(Construction::UnitPtr incoming);
  void AddToExisting(Construction::UnitPtr incoming);
  void AssignInto(Construction::Unit& target, const View::Unit& incoming);
  Construction::Unit& RequireTopUnit();
  Construction::Property* FindProperty(AccumulatorFrame& frame, const Title& name);
  void AttachProperty(AccumulatorFrame& parent, const Title& name, Construction::UnitPtr unit);
  void AttachTrait(AccumulatorFrame& parent, const Title& name, Construction::UnitPtr unit);
  void Place(PendingItems& items, bool layOut);
  void PlacePending(AccumulatorFrame& frame);
  void PlaceOwn(AccumulatorFrame& frame);
  static bool KeepsItsUnit(const AccumulatorFrame& frame, const AccumulatorFrame& parent);
  void Carry(std::unique_ptr<PendingItems> items);
  void TakeCarried(AccumulatorFrame& frame);
  AccumulatorFrame& Push(State state, const Title& name = {});

  Construction::UnitFactory& factory_;
  std::vector<AccumulatorFrame> frames_;  // Never empty; the first is the root's.
  Construction::UnitPtr result_;
  bool awaitsRootArray_ = false;  // The base is an array, and the incoming root has not yet said that it is one too.
  bool laysOut_ = false;          // The factory is the in-memory one, so that every item that it makes is ours.
  bool madeAll_ = false;          // No base was given, so that every unit of the tree is made here.

  // A unit of the tree can be reached again, through a name given twice, so what it was given waits until a unit that
  // holds it must be whole, rather than until each visit ends. The entries of the units inside a unit come before its
  // own; an entry taken back leaves a null.
  std::vector<std::unique_ptr<PendingItems>> carried_;
  boost::unordered_map<const Construction::Unit*, std::size_t> carriedAt_;
};

}  // namespace Ryn::Util
