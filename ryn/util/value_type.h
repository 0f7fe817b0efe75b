// Asking a unit for its kind.
#pragma once

#include "common/string.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

// Learns a unit's kind by letting it show its value once to a visitor that notes only the static
// kind of the interface it receives and reads none of the data. A unit that shows no value leaves
// the index at `None`, which the single-kind tests and `IsContainer` all reject.
class GetValueTypeIndexVisitor {
 public:
  template <class Value>
  void operator()(const Value& /*value*/) {
    index_ = IndexOfKind<KindOf<Value>>;
  }

  ValueTypeIndex GetResult() const { return index_; }

 private:
  ValueTypeIndex index_ = ValueTypeIndex::None;
};

inline ValueTypeIndex GetValueTypeIndex(const View::Unit& unit) {
  GetValueTypeIndexVisitor visitor;
  View::Detail::UnitVisitorAdaptor<GetValueTypeIndexVisitor> reader(visitor);
  unit.Accept(reader);
  return visitor.GetResult();
}

// "nil" to "composite". An index that names no kind is shown as an unsigned number.
Common::String GetValueTypeName(ValueTypeIndex index);

inline bool IsNil(const View::Unit& unit) { return GetValueTypeIndex(unit) == ValueTypeIndex::Nil; }
inline bool IsArray(const View::Unit& unit) { return GetValueTypeIndex(unit) == ValueTypeIndex::Array; }
inline bool IsComposite(const View::Unit& unit) { return GetValueTypeIndex(unit) == ValueTypeIndex::Composite; }

inline bool IsContainer(const View::Unit& unit) {
  // Kept in a local so that the two comparisons cost one visit.
  const ValueTypeIndex index = GetValueTypeIndex(unit);
  return index == ValueTypeIndex::Array || index == ValueTypeIndex::Composite;
}

// Compares kinds only: a Byte 5 and a Word 5 differ, while two units that show no value count as
// the same.
inline bool SameValueType(const View::Unit& left, const View::Unit& right) {
  return GetValueTypeIndex(left) == GetValueTypeIndex(right);
}

}  // namespace Ryn::Util
