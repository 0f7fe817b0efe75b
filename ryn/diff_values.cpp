// The diff of two values. A changed value is told by the new one, never by a delta; only composites are taken apart.
#include <utility>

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

  bool OnRightOnly(const View::Property& right) override {
    Construction::CompositeValue& result = EnsureResult();  // Before the copy, which the factory sees.
    AddProperty(result, right.GetName(), CopyUnit(right.GetValue(), factory_), factory_);
    AddNilTraitToProperty(result, right.GetName(), Marker::Added, factory_);
    return false;
  }

  UnitPtr TakeResult() { return std::move(result_); }

 private:
  Construction::CompositeValue& EnsureResult() {
    if (!result_)
      result_ = factory_.CreateComposite();
    return ExpectValue<Kind::Composite>(*result_);
  }

  UnitFactory& factory_;
  UnitPtr result_;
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
