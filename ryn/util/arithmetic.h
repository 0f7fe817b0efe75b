// Updates of a number in place. The operand must be of exactly the target's kind: an integer kind, or for the first
// two a double. Integers wrap around. Every other pair raises `ErrorCode::MergeFailed`, as a plain `Common::Error`, and
// leaves the target alone.
#pragma once

#include "ryn/modification/unit.h"

namespace Ryn::Util {

void Increment(Modification::Unit& target, const View::Unit& operand);
void Decrement(Modification::Unit& target, const View::Unit& operand);
void BitwiseAnd(Modification::Unit& target, const View::Unit& operand);
void BitwiseOr(Modification::Unit& target, const View::Unit& operand);

}  // namespace Ryn::Util
