// Filling the numbered placeholders of a message: "{0}", "{1}" and so on.
#pragma once

#include <string_view>
#include <vector>

#include "common/string.h"

namespace Common {

// Arguments are not searched for placeholders. From the first placeholder without an argument on, the text stays as is.
String FormatMessageArgs(std::u16string_view text, const std::vector<String>& args);

// A null text, as from a catalogue that isn't loaded, gives the empty message.
String FormatCatalogueMessage(const char16_t* text, std::u16string_view arg0);
String FormatCatalogueMessage2(const char16_t* text, std::u16string_view arg0, std::u16string_view arg1);

}  // namespace Common
