// A tree as indented text for people. The text does not depend on any locale.
#pragma once

#include <iosfwd>
#include <string_view>

#include "common/string.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

// Raises `ErrorCode::OutOfRange` if the text would pass 2^31 - 1 code units.
Common::String DumpUnit(const View::Unit& unit);

// Writes UTF-8. Without `lineEnds` the whole tree is one line.
void DumpUnitToStream(const View::Unit& unit, std::string_view indent, std::ostream& stream, bool lineEnds);

}  // namespace Ryn::Util
