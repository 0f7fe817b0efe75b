#include "common/message_format.h"

#include <cstdint>
#include <optional>

namespace Common {
namespace {

struct Placeholder {
  size_t position;
  std::u16string_view digits;

  size_t End() const { return position + digits.size() + 2; }
};

std::optional<Placeholder> FindPlaceholder(std::u16string_view text) {
  for (size_t open = text.find(u'{'); open != std::u16string_view::npos; open = text.find(u'{', open + 1)) {
    const size_t close = text.find_first_not_of(u"0123456789", open + 1);
    if (close == std::u16string_view::npos)
      break;
    if (close > open + 1 && text[close] == u'}')
      return Placeholder{open, text.substr(open + 1, close - open - 1)};
  }
  return std::nullopt;
}

// The first 63 digits count. Their value saturates at 64 bits, of which the low 32 are the index.
uint32_t ParsePlaceholderIndex(std::u16string_view digits) {
  uint64_t value = 0;
  for (const char16_t digit : digits.substr(0, 63)) {
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, digit - u'0', &value))
      return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

String FormatMessageArgs(std::u16string_view text, const std::vector<String>& args) {
  String result;
  while (const std::optional<Placeholder> placeholder = FindPlaceholder(text)) {
    const uint32_t index = ParsePlaceholderIndex(placeholder->digits);
    if (index >= args.size())
      break;
    result += text.substr(0, placeholder->position);
    result += args[index];
    text.remove_prefix(placeholder->End());
  }
  result += text;
  return result;
}

String FormatCatalogueMessage(const char16_t* text, std::u16string_view arg0) {
  return text ? FormatMessageArgs(text, {String(arg0)}) : String();
}

String FormatCatalogueMessage2(const char16_t* text, std::u16string_view arg0, std::u16string_view arg1) {
  if (!text)
    return {};
  // No braced list: when its second item throws, GCC 12 destroys the first after the list's storage has ended.
  std::vector<String> args;
  args.emplace_back(arg0);
  args.emplace_back(arg1);
  return FormatMessageArgs(text, args);
}

}  // namespace Common
