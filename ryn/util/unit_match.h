// Matching a unit against a pattern, which is an ordinary tree:
//
//   - a nil without traits matches everything; any other pattern requires its own kind;
//   - each trait names an operator, such as "Between" or "Like", and holds the operand; all must hold;
//   - the pattern's own value is compared only if it has no traits;
//   - a composite pattern requires each of its properties to be there and to match, and ignores the others.
#pragma once

#include "ryn/view/unit.h"

namespace Ryn {

using Predicate = bool (*)(const View::Unit& actual, const View::Unit& operand);

// An unknown operator or an operand that makes no sense raises `ErrorCode::BadPattern`, if the match gets that far.
bool MatchesPattern(const View::Unit& actual, const View::Unit& pattern);

// One of the twenty operators, by its exact name.
Predicate GetPatternByName(const Title& name);

}  // namespace Ryn
