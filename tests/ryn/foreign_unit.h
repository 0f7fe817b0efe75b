// `ForeignUnit` shows a tree unchanged, but through none of our own holders, for which the algorithms have shortcuts.
#pragma once

#include "ryn/view/recursive_decoration.h"

namespace Ryn::Testing {

struct SieveOfNothing : View::SieveTraitsUnit {
  explicit SieveOfNothing(const View::Unit& inner)
      : SieveTraitsUnit(inner, Title::FromLiteral("no such trait"), View::SieveTraits::Mode::DropNamed) {}
};

using ForeignUnit = View::RecursiveDecoration::UnitDecorator<SieveOfNothing>;

}  // namespace Ryn::Testing
