// Text helpers: UTF-8 and UTF-16, the text of guids and numbers, and LIKE matching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/guid.h"
#include "common/string.h"

namespace Common {

// The conversions replace the contents of `out`, reusing its capacity, and stop early at a zero. Stored data relies on
// their leniency: a lone surrogate passes both ways as three bytes, and an overlong form is decoded.

// False if the text was malformed. It is converted all the same, with U+FFFD for what has no value.
bool Utf8ToUtf16(String& out, std::string_view text);
void Utf16ToUtf8(std::string& out, std::u16string_view text);

// Null gives the empty string.
String Utf8ToUtf16String(const char* text);
std::string Utf16ToUtf8String(const char16_t* text);

// A zero-terminated copy in which each byte is one unit of the same value. Null gives null.
std::unique_ptr<char16_t[]> WidenLiteral(const char* text);

// As in 12345678-9ABC-DEF0-0123-456789ABCDEF. FormatGuid adds a zero.
constexpr size_t GuidTextLength = 36;
void FormatGuid(std::span<char, GuidTextLength + 1> out, const Guid& guid) noexcept;
std::string GuidToString(const Guid& guid);

String DecimalText(uint64_t value);

// Reads digits without a sign, with blanks allowed around them. Radix 10 also takes hexadecimal as in 0x1F or 1Fh.
// False for anything else and for an overflow; `out` then means nothing.
bool StringToUInt64(uint64_t& out, const char16_t* text, unsigned radix) noexcept;

// Whether the pattern matches the whole text, unit by unit and minding case. The empty pattern matches everything.
bool LikeMatch(std::u16string_view text, std::u16string_view pattern, char16_t anySeq, char16_t anyOne) noexcept;

}  // namespace Common
