// The packed diff, and the diff of traits.
#include "ryn/util/diff.h"

#include <optional>
#include <utility>

#include "ryn/own_holders.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/markers.h"
#include "ryn/util/pair_walkers.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

UnitPtr Marked(UnitPtr unit, const Title& marker, UnitFactory& factory) {
  AddNilTrait(*unit, marker, factory);
  return unit;
}

// Gives the diff one record for each trait that only one side has. A trait whose unit changed makes two.
class DiffTraitsWalker final : public UnitTraitsWalker {
 public:
  DiffTraitsWalker(UnitFactory& factory, UnitPtr valueDiff) : factory_(factory), diff_(std::move(valueDiff)) {}

  bool OnPair(const View::Trait& /*left*/, const View::Trait& /*right*/) override { return false; }

  // Each record is made before its values, and the previous value before the new one, so that a factory sees the
  // same order of calls whichever side the trait is on.
  bool OnLeftOnly(const View::Trait& left) override {
    UnitPtr record = MakeRecord();
    AddProperty(*record, Marker::PreviousValue, CopyUnit(left.GetValue(), factory_), factory_);
    AddProperty(*record, Marker::NewValue, MarkedNil(Marker::Removed), factory_);
    AddRecord(left.GetName(), std::move(record));
    return false;
  }

  bool OnRightOnly(const View::Trait& right) override {
    UnitPtr record = MakeRecord();
    AddProperty(*record, Marker::PreviousValue, MarkedNil(Marker::Added), factory_);
    AddProperty(*record, Marker::NewValue, CopyUnit(right.GetValue(), factory_), factory_);
    AddRecord(right.GetName(), std::move(record));
    return false;
  }

  UnitPtr TakeResult() {
    if (records_)
      records_->Finish();
    return std::move(diff_);
  }

 private:
  UnitPtr MarkedNil(const Title& marker) { return Marked(factory_.CreateNil(), marker, factory_); }

  UnitPtr MakeRecord() { return Marked(factory_.CreateComposite(), Marker::FullDiff, factory_); }

  void AddRecord(const Title& name, UnitPtr record) {
    if (!diff_)
      diff_ = Marked(factory_.CreateComposite(), Marker::TraitsOnlyDiff, factory_);
    if (!records_)
      records_.emplace(*diff_, factory_);
    records_->Add(name, std::move(record));
  }

  UnitFactory& factory_;
  UnitPtr diff_;
  std::optional<TraitAdder> records_;  // Of `diff_`, once it has one.
};

}  // namespace

// The two trees stay as they are, and each unit of the diff is whole before it is compared with any other.
UnitPtr MakePackedDiff(const View::Unit& left, const View::Unit& right, UnitFactory& factory) {
  const OrderScope order;
  UnitPtr diff = DiffUnits(left, right, factory);
  return Marked(diff ? std::move(diff) : MakeEmptyDiff(factory), Marker::PackedDiff, factory);
}

UnitPtr MakeEmptyDiff(UnitFactory& factory) { return Marked(factory.CreateNil(), Marker::EmptyDiff, factory); }

bool IsEmptyDiff(const View::Unit& diff) { return HasTrait(diff, Marker::EmptyDiff); }

UnitPtr DiffUnits(const View::Unit& left, const View::Unit& right, UnitFactory& factory) {
  return DiffTraits(left, right, factory, DiffValues(left, right, factory));
}

// Out of line: inlined into `DiffUnits`, the walk of traits would add its frame to every level of a nested diff.
[[gnu::noinline]] UnitPtr DiffTraits(const View::Unit& left, const View::Unit& right, UnitFactory& factory,
                                     UnitPtr valueDiff) {
  // A whole replacement brings all its traits along, so there is nothing to record.
  if (valueDiff && HasTrait(*valueDiff, Marker::FullElementCopy)) {
    CopyTraits(right, *valueDiff, factory);
    return Marked(std::move(valueDiff), Marker::FixedTraitedFullCopy, factory);
  }
  if (IsKnownEmpty(left.GetTraits()) && IsKnownEmpty(right.GetTraits()))
    return valueDiff;

  DiffTraitsWalker walker(factory, std::move(valueDiff));
  WalkTraitPairs(left, right, walker);
  return walker.TakeResult();
}

}  // namespace Ryn::Util
