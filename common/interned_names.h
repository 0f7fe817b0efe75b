// Lasting copies of the file and function texts of rebuilt errors.
#pragma once

#include <string_view>

namespace Common {

// The process's one zero-terminated copy of the text, valid until unload. Safe on any thread.
const char* InternName(std::string_view text);

}  // namespace Common
