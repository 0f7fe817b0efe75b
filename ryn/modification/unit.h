// A unit whose value can be changed in place, through a `UnitWriter`. Its traits stay read-only at this level.
#pragma once

#include "ryn/modification/values.h"
#include "ryn/view/unit.h"

namespace Ryn::Modification {

using UnitWriter = Ryn::Detail::UnitVisitor<ValueOf>;

namespace Detail {
template <class Op>
using UnitVisitorAdaptor = Ryn::Detail::UnitVisitorAdaptor<UnitWriter, Op>;
}

class Traits : public View::Traits {};

class Unit : public View::Unit {
 public:
  using View::Unit::Accept;

  virtual void Accept(UnitWriter& writer) = 0;
};

template <class Op>
void VisitValue(Unit& unit, Op op) {
  Detail::UnitVisitorAdaptor<Op> writer(op);
  unit.Accept(writer);
}

}  // namespace Ryn::Modification
