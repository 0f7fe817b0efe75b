// The merge of traits. Each trait of the diff unit is an entry about the object's traits of the same name: either a
// record (marked "FullDiff") that names the one trait it is meant for, or a plain entry that applies to them all.
// An entry that fits no trait is passed over.
#include <utility>

#include "ryn/merge_error.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/markers.h"
#include "ryn/util/merge.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

constexpr Common::SourceFile ThisFile{"ryn/merge_traits.cpp", 0xE221E3D4A188DB18};

void Require(bool condition, const Common::ErrorLocation& location) {
  if (!condition)
    throw ModuleError(MakeMergeError(location));
}

// Meets the entries for one trait of the object, and works out what becomes of it.
class DestinationTraitProcessor final : public ItemProcessor<const View::Trait> {
 public:
  DestinationTraitProcessor(const View::Unit& current, UnitFactory& factory) : current_(current), factory_(factory) {}

  bool Process(const View::Trait& entry) override {
    if (HasTrait(entry.GetValue(), Marker::FullDiff))
      return ProcessFullDiff(entry.GetValue());
    ProcessPackedDiff(entry.GetValue());
    return false;
  }

  // Null if the trait is removed.
  UnitPtr TakeResult() { return handled_ ? std::move(merged_) : CopyUnit(current_, factory_); }

 private:
  // Tells whether the record is the one for this trait.
  bool ProcessFullDiff(const View::Unit& entry) {
    Require(!handled_, ThisFile.At("ProcessFullDiff", 196));
    WithExpectedValue<Kind::Composite>(entry,
                                       [&](const View::CompositeValue& record) { FullDiffMergeOrRemove(record); });
    return handled_;
  }

  void FullDiffMergeOrRemove(const View::CompositeValue& record) {
    bool matched = false;
    const auto match = [&](const View::Property& previous) {
      matched = UnitsEqual(previous.GetValue(), current_) && !HasTrait(previous.GetValue(), Marker::Added);
    };
    Require(WithProperty(record, Marker::PreviousValue, match), ThisFile.At("Visit", 111));

    const auto apply = [&](const View::Property& change) { Apply(change.GetValue()); };
    if (matched)
      Require(WithProperty(record, Marker::NewValue, apply), ThisFile.At("Visit", 126));
  }

  void ProcessPackedDiff(const View::Unit& entry) {
    if (HasTrait(entry, Marker::Added))
      return;
    Require(!handled_, ThisFile.At("ProcessPackedDiff", 170));
    Apply(entry);
  }

  // The change is merged into the trait's unit as a diff, not put in its place.
  void Apply(const View::Unit& change) {
    handled_ = true;
    if (!HasTrait(change, Marker::Removed))
      merged_ = InternalMerge(current_, change, factory_);
  }

  const View::Unit& current_;
  UnitFactory& factory_;
  bool handled_ = false;
  UnitPtr merged_;
};

// Gives the result the traits that the entries add.
class AddedTraitsCollector final : public ItemProcessor<const View::Trait> {
 public:
  AddedTraitsCollector(Construction::Unit& result, UnitFactory& factory) : result_(result), factory_(factory) {}

  bool Process(const View::Trait& entry) override {
    try {
      if (UnitPtr added = CopyAddedUnit(entry.GetValue()))
        AddTrait(result_, entry.GetName(), std::move(added), factory_);
    } catch (const Common::Error& reason) {
      ThrowWithReason(MakeMergeError(ThisFile.At("Process", 280)), reason);
    }
    return false;
  }

 private:
  // Null if the entry adds nothing.
  UnitPtr CopyAddedUnit(const View::Unit& entry) const {
    UnitPtr added;
    if (HasTrait(entry, Marker::FullDiff)) {
      const auto copyNew = [&](const View::Property& newValue) { added = CopyUnit(newValue.GetValue(), factory_); };
      const auto readRecord = [&](const View::CompositeValue& record) {
        if (PropertyHasTrait(record, Marker::PreviousValue, Marker::Added) &&
            !WithProperty(record, Marker::NewValue, copyNew))
          ThrowPropertyNotFound(Marker::NewValue);
      };
      if (!WithValue<Kind::Composite>(entry, readRecord))
        Detail::ThrowTypeMismatch();
    } else if (HasTrait(entry, Marker::Added)) {
      added = CopyUnit(entry, factory_);
      RemoveTrait(*added, Marker::Added);
    }
    return added;
  }

  Construction::Unit& result_;
  UnitFactory& factory_;
};

}  // namespace

void MergeTraits(const View::Unit& object, const View::Unit& diff, Construction::Unit& result, UnitFactory& factory) {
  ForEachTrait(object, [&](const View::Trait& trait) {
    DestinationTraitProcessor processor(trait.GetValue(), factory);
    diff.GetTraits().ForEachNamed(trait.GetName(), processor);
    if (UnitPtr merged = processor.TakeResult())
      AddTrait(result, trait.GetName(), std::move(merged), factory);
  });

  AddedTraitsCollector collector(result, factory);
  diff.GetTraits().ForEach(collector);
}

}  // namespace Ryn::Util
