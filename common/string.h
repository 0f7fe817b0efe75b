// The text type of values, paths and messages.
#pragma once

#include <string>

namespace Common {

// UTF-16 code units; lone surrogates are allowed.
using String = std::u16string;

}  // namespace Common
