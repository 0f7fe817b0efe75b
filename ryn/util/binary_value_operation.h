// Double dispatch over the values of two units. An operation is an object whose `Apply` overloads cover all 17 x 17
// pairs of kinds; a pair that none of them takes is a compile error. Results travel in the operation's own fields.
#pragma once

#include "ryn/modification/unit.h"

namespace Ryn::Util::BinaryValueOperation {

template <class Op, class Left>
struct RightResolver {
  template <class Right>
  void operator()(const Right& right) const {
    op.Apply(left, right);
  }

  Op& op;
  Left& left;
};

template <class Op>
struct LeftResolver {
  template <class Left>
  void operator()(Left& left) const {
    View::VisitValue(right, RightResolver<Op, Left>{op, left});
  }

  Op& op;
  const View::Unit& right;
};

// Both values are read-only.
template <class Op>
void Run(Op& op, const View::Unit& left, const View::Unit& right) {
  View::VisitValue(left, LeftResolver<Op>{op, right});
}

// The left value can be changed.
template <class Op>
void RunInPlace(Op& op, Modification::Unit& left, const View::Unit& right) {
  Modification::VisitValue(left, LeftResolver<Op>{op, right});
}

}  // namespace Ryn::Util::BinaryValueOperation
