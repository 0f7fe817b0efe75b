// The error for a unit of the wrong kind, and visitors that raise it for every kind but the one they expect.
// The visitors throw a plain `Common::Error`, the two `Throw...` functions a `ModuleError`.
#pragma once

#include "common/error.h"
#include "ryn/construction/unit.h"

namespace Ryn::Util {
namespace Detail {

// Both first write the call stack to the trace output.
Common::Error MakeTypeMismatchError();
Common::Error MakeTypeMismatchError(ValueTypeIndex expected, ValueTypeIndex actual);

[[noreturn]] void ThrowTypeMismatch();
[[noreturn]] void ThrowTypeMismatchOf(ValueTypeIndex expected, ValueTypeIndex actual);

}  // namespace Detail

template <class Visitor>
class TypeMismatchThrowingVisitor : public Ryn::Detail::UniformVisitor<Visitor, TypeMismatchThrowingVisitor<Visitor>> {
 public:
  explicit TypeMismatchThrowingVisitor(ValueTypeIndex expected) : expected_(expected) {}

  template <class Value>
  void Handle(Value& /*value*/) {
    throw Detail::MakeTypeMismatchError(expected_, IndexOfKind<KindOf<Value>>);
  }

 private:
  ValueTypeIndex expected_;
};

// Lets kind K pass, and does nothing with it until a subclass overrides that `Visit`.
template <class Visitor, class K>
class SingleKindVisitor : public TypeMismatchThrowingVisitor<Visitor> {
 public:
  using Expected = typename Visitor::template Value<K>;

  SingleKindVisitor() : TypeMismatchThrowingVisitor<Visitor>(IndexOfKind<K>) {}

  void Visit(Expected& /*value*/) override {}
};

}  // namespace Ryn::Util

namespace Ryn::View {

using TypeMismatchThrowingVisitor = Util::TypeMismatchThrowingVisitor<UnitReader>;
using ArrayVisitor = Util::SingleKindVisitor<UnitReader, Kind::Array>;
using CompositeVisitor = Util::SingleKindVisitor<UnitReader, Kind::Composite>;

class ForEachArrayElementVisitor final : public ArrayVisitor {
 public:
  explicit ForEachArrayElementVisitor(ItemProcessor<const Unit>& processor) : processor_(processor) {}

  void Visit(const ArrayValue& value) override { value.ForEach(processor_); }

 private:
  ItemProcessor<const Unit>& processor_;
};

}  // namespace Ryn::View

namespace Ryn::Construction {

using TypeMismatchThrowingVisitor = Util::TypeMismatchThrowingVisitor<UnitBuilder>;
using ArrayVisitor = Util::SingleKindVisitor<UnitBuilder, Kind::Array>;
using CompositeVisitor = Util::SingleKindVisitor<UnitBuilder, Kind::Composite>;

}  // namespace Ryn::Construction
