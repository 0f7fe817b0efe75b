#include "common/text.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstdio>

namespace Common {
namespace {

constexpr unsigned NoDigit = UINT_MAX;

unsigned DigitValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9')
    return unit - u'0';
  if (unit >= u'A' && unit <= u'Z')
    return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'z')
    return unit - u'a' + 10;
  return NoDigit;
}

bool ParseDigits(uint64_t& out, std::u16string_view digits, unsigned radix) {
  out = 0;
  for (const char16_t unit : digits) {
    const unsigned digit = DigitValue(unit);
    if (digit >= radix || __builtin_mul_overflow(out, radix, &out) || __builtin_add_overflow(out, digit, &out))
      return false;
  }
  return !digits.empty();
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (text.starts_with(u' '))
    text.remove_prefix(1);
  while (text.ends_with(u' '))
    text.remove_suffix(1);
  return text;
}

}  // namespace

void FormatGuid(std::span<char, GuidTextLength + 1> out, const Guid& guid) noexcept {
  const auto& bytes = guid.data4;
  std::snprintf(out.data(), out.size(), "%08X-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2,
                guid.data3, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
}

std::string GuidToString(const Guid& guid) {
  std::array<char, GuidTextLength + 1> text;
  FormatGuid(text, guid);
  return text.data();
}

String DecimalText(uint64_t value) {
  std::array<char, 20> digits;
  return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr};
}

bool StringToUInt64(uint64_t& out, const char16_t* text, unsigned radix) noexcept {
  const std::u16string_view number = TrimBlanks(text);
  if (radix == 10) {
    if (number.ends_with(u'h') || number.ends_with(u'H'))
      return ParseDigits(out, number.substr(0, number.size() - 1), 16);
    // Any number of zeros may stand before the x.
    const size_t zeros = number.find_first_not_of(u'0');
    if (zeros != 0 && zeros != std::u16string_view::npos && (number[zeros] == u'x' || number[zeros] == u'X'))
      return ParseDigits(out, number.substr(zeros + 1), 16);
  }
  return ParseDigits(out, number, radix);
}

bool LikeMatch(std::u16string_view text, std::u16string_view pattern, char16_t anySeq, char16_t anyOne) noexcept {
  if (pattern.empty())
    return true;
  // Only the latest any-sequence character ever has to take more text, so one restart point is enough.
  size_t restartPattern = 0;  // Just behind that character; 0 while there was none.
  size_t restartText = 0;
  size_t p = 0;
  for (size_t t = 0; t < text.size();) {
    if (p < pattern.size() && pattern[p] == anySeq) {
      restartPattern = ++p;
      restartText = t;
    } else if (p < pattern.size() && (pattern[p] == anyOne || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (restartPattern != 0) {
      p = restartPattern;
      t = ++restartText;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of(anySeq, p) == std::u16string_view::npos;
}

}  // namespace Common
