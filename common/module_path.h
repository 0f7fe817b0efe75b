// The path of the file that this code was loaded from.
#pragma once

#include <string>
#include <string_view>

#include "common/string.h"

namespace Common {

// Absolute, as of the moment of loading, and with links left unresolved. Empty when the system doesn't tell.
std::string GetModulePath();
String GetModulePathWide();

// A path is bytes in no known encoding, so a byte b above 0x7F becomes the private-use character 0xF800 + b.
String WidenPath(std::string_view path);

// Follows `path` from the directory `result`, by its text alone.
void NormalizePath(std::string& result, std::string_view path);

}  // namespace Common
