// From the language's orderings to the -1, 0 and 1 of our comparisons.
#pragma once

#include <compare>

namespace Ryn {

// Unordered counts as greater, which is why a NaN compares 1 in both directions.
constexpr int Sign(std::partial_ordering order) {
  if (std::is_lt(order))
    return -1;
  return std::is_eq(order) ? 0 : 1;
}

}  // namespace Ryn
