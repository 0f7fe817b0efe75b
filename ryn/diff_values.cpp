// The diff of two values. A changed value is told by the new one, never by a delta; only composites are taken apart.
#include <utility>
#include <vector>

#include "ryn/own_holders.h"
#include "ryn/util/binary_value_operation.h"
#include "ryn/util/copy.h"
#include "ryn/util/diff.h"
#include "ryn/util/equality.h"
#include "ryn/util/markers.h"
#include "ryn/util/pair_walkers.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

struct DiffValueOperation {
  template <class Left, class Right>
  void Apply(const Left& /*left*/, const Right& right) {
    result = CopyValue(right, factory);
  }

  template <class Value>
  requires DataKind<KindOf<Value>>
  void Apply(const Value& left, const Value& right) {
    if (!DataEqual<KindOf<Value>>(left, right))
      result = CopyValue(right, factory);
  }

  void Apply(const View::NilValue& /*left*/, const View::NilValue& /*right*/) {}
  void Apply(const View::ArrayValue& left, const View::ArrayValue& right) { result = DiffArrays(left, right, factory); }
  void Apply(const View::CompositeValue& left, const View::CompositeValue& right) {
    result = DiffComposites(left, right, factory);
  }

  UnitFactory& factory;
  UnitPtr result = nullptr;
};

class CompositeDiffWalker final : public CompositePropertyWalker {
 public:
  explicit CompositeDiffWalker(UnitFactory& factory) : factory_(factory) {}

  bool OnPair(const View::Property& left, const View::Property& right) override {
    if (UnitPtr diff = DiffUnits(left.GetValue(), right.GetValue(), factory_))
      AddProperty(EnsureResult(), left.GetName(), std::move(diff), factory_);
    return false;
  }

  bool OnLeftOnly(const View::Property& left) override {
    AddNilProperty(EnsureResult(), left.GetName(), factory_);
    AddNilTraitToProperty(EnsureResult(), left.GetName(), Marker::Removed, factory_);
    return false;
  }

  // The walk brings the names that only the new side has after all of the old side's, yet each may sort between two of
  // those. Our own composite takes them all at once when the walk is over, so that they don't cost a shift of its list
  // each; until one has to wait, those that belong at its end go straight in. The factory is asked for the same things
  // in the same order either way. A waiting property can't be looked up, so it gets its marker before it waits; and
  // anything that the plain path would raise on, or that only `Set` may take, takes that path: a null property, one
  // that the factory named otherwise, and a composite of another implementation.
  bool OnRightOnly(const View::Property& right) override {
    Construction::CompositeValue& result = EnsureResult();  // Before the copy, which the factory sees.
    Construction::PropertyPtr property = factory_.CreateProperty(right.GetName(), CopyUnit(right.GetValue(), factory_));
    if (property == nullptr || !Waits(result, right.GetName()) || property->GetName() != right.GetName()) {
      AddProperty(result, std::move(property));
      AddNilTraitToProperty(result, right.GetName(), Marker::Added, factory_);
      return false;
    }
    Construction::TraitPtr added = factory_.CreateTrait(Marker::Added, factory_.CreateNil());
    property->GetValue().GetTraits().Add(std::move(added));
    waiting_.push_back(std::move(property));
    return false;
  }

  UnitPtr TakeResult() {
    if (!waiting_.empty())
      AsOwn<CompositeValueHolder>(EnsureResult())->SetAll(waiting_);
    return std::move(result_);
  }

 private:
  // Whether a property of this name waits for `TakeResult`: once one does, all that follow do too.
  bool Waits(Construction::CompositeValue& result, const Title& name) const {
    const auto* own = AsOwn<CompositeValueHolder>(result);
    if (own == nullptr)
      return false;
    const CompositeValueHolder::Items present = own->GetItems();
    return !waiting_.empty() || (!present.empty() && !(present.back()->GetName() < name));
  }

  Construction::CompositeValue& EnsureResult() {
    if (!result_)
      result_ = factory_.CreateComposite();
    return ExpectValue<Kind::Composite>(*result_);
  }

  UnitFactory& factory_;
  UnitPtr result_;
  std::vector<Construction::PropertyPtr> waiting_;  // Properties of names that the old side lacks, each marked "Added".
};

}  // namespace

UnitPtr DiffValues(const View::Unit& left, const View::Unit& right, UnitFactory& factory) {
  DiffValueOperation operation{factory};
  BinaryValueOperation::Run(operation, left, right);
  return std::move(operation.result);
}

UnitPtr DiffArrays(const View::ArrayValue& left, const View::ArrayValue& right, UnitFactory& factory) {
  if (ArraysEqual(left, right))
    return nullptr;
  UnitPtr replacement = CopyArrayValue(right, factory);
  AddNilTrait(*replacement, Marker::FullElementCopy, factory);
  return replacement;
}

UnitPtr DiffComposites(const View::CompositeValue& left, const View::CompositeValue& right, UnitFactory& factory) {
  CompositeDiffWalker walker(factory);
  WalkPropertyPairs(left, right, walker);
  return walker.TakeResult();
}

}  // namespace Ryn::Util
