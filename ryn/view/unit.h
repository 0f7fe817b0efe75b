// A unit, read-only. It is one value, shown to a `UnitReader`, and a collection of `Traits` that describe it.
#pragma once

#include "common/non_copyable.h"
#include "ryn/view/item_processor.h"
#include "ryn/view/title.h"
#include "ryn/view/values.h"
#include "ryn/view/visitor.h"

namespace Ryn::View {

using UnitReader = Ryn::Detail::UnitVisitor<ValueOf>;
using NullVisitor = Ryn::Detail::NullVisitor<UnitReader>;

namespace Detail {
template <class Op>
using UnitVisitorAdaptor = Ryn::Detail::UnitVisitorAdaptor<UnitReader, Op>;
}

// A trait never changes: it is added or removed whole.
class Trait : public Common::NonCopyable {
 public:
  virtual ~Trait() = default;
  virtual const Title& GetName() const = 0;
  virtual const Unit& GetValue() const = 0;
};

// Several traits may share a name. They are enumerated by name, then by the order of the units that they hold.
class Traits : public Common::NonCopyable {
 public:
  virtual ~Traits() = default;
  virtual void ForEach(ItemProcessor<const Trait>& processor) const = 0;
  virtual void ForEachNamed(const Title& name, ItemProcessor<const Trait>& processor) const = 0;
};

// The kind of a unit never changes.
class Unit : public Common::NonCopyable {
 public:
  virtual ~Unit() = default;

  // Calls the one `Visit` that belongs to the unit's kind.
  virtual void Accept(UnitReader& reader) const = 0;
  virtual const Traits& GetTraits() const = 0;
};

// Calls a generic lambda, or any other set of overloads, with the unit's value.
template <class Op>
void VisitValue(const Unit& unit, Op op) {
  Detail::UnitVisitorAdaptor<Op> reader(op);
  unit.Accept(reader);
}

}  // namespace Ryn::View
