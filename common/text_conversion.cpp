#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "common/text.h"

namespace Common {
namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;
constexpr char32_t FirstHighSurrogate = 0xD800;
constexpr char32_t FirstLowSurrogate = 0xDC00;
constexpr char32_t FirstPairedCodePoint = 0x10000;
constexpr char32_t LastCodePoint = 0x10FFFF;

// The least code point that needs a sequence of so many bytes.
constexpr std::array<char32_t, 5> LeastOfLength{0, 0, 0x80, 0x800, FirstPairedCodePoint};

bool IsHighSurrogate(char32_t unit) { return (unit & ~0x3FFu) == FirstHighSurrogate; }
bool IsLowSurrogate(char32_t unit) { return (unit & ~0x3FFu) == FirstLowSurrogate; }

// Copies the leading characters from 0x01 to 0x7F, which are the same in both encodings, and returns their number.
template <class From, class To>
size_t CopyAsciiRun(std::basic_string_view<From> text, To* out) {
  using Unit = std::make_unsigned_t<From>;
  constexpr size_t PerWord = sizeof(uint64_t) / sizeof(Unit);
  constexpr uint64_t Ones = UINT64_MAX / static_cast<Unit>(-1);

  size_t count = 0;
  for (; text.size() - count >= PerWord; count += PerWord) {
    std::array<Unit, PerWord> units;
    std::memcpy(units.data(), text.data() + count, sizeof(units));
    // Subtracting one turns a zero into a value above 0x7F.
    const auto word = std::bit_cast<uint64_t>(units);
    if ((word | (word - Ones)) & ~(Ones * 0x7F))
      break;
    std::copy(units.begin(), units.end(), out + count);
  }
  for (; count < text.size() && static_cast<Unit>(text[count] - 1) < 0x7F; ++count)
    out[count] = static_cast<To>(text[count]);
  return count;
}

struct Sequence {
  char32_t codePoint;
  size_t length;
  bool wellFormed;
};

// Decodes what starts with a byte above 0x7F. A broken sequence costs only its first byte.
Sequence DecodeSequence(std::string_view text) {
  constexpr Sequence Broken{ReplacementCharacter, 1, false};
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = std::countl_one(lead);
  if (length < 2 || length > 4 || length > text.size())
    return Broken;
  char32_t codePoint = lead & (0x7F >> length);
  for (const char follower : text.substr(1, length - 1)) {
    if ((follower & 0xC0) != 0x80)
      return Broken;
    codePoint = codePoint << 6 | (follower & 0x3F);
  }
  if (codePoint > LastCodePoint)
    return {ReplacementCharacter, length, false};
  return {codePoint, length, codePoint >= LeastOfLength[length]};
}

char16_t* EncodeUtf16(char32_t codePoint, char16_t* out) {
  if (codePoint < FirstPairedCodePoint) {
    *out++ = static_cast<char16_t>(codePoint);
  } else {
    *out++ = static_cast<char16_t>(FirstHighSurrogate + ((codePoint - FirstPairedCodePoint) >> 10));
    *out++ = static_cast<char16_t>(FirstLowSurrogate + (codePoint & 0x3FF));
  }
  return out;
}

// For code points above 0x7F.
char* EncodeUtf8(char32_t codePoint, char* out) {
  const int length = codePoint < LeastOfLength[3] ? 2 : codePoint < LeastOfLength[4] ? 3 : 4;
  for (int index = length - 1; index > 0; --index, codePoint >>= 6)
    out[index] = static_cast<char>(0x80 | (codePoint & 0x3F));
  out[0] = static_cast<char>((0xFF00 >> length) | codePoint);
  return out + length;
}

}  // namespace

bool Utf8ToUtf16(String& out, std::string_view text) {
  // No sequence yields more units than it has bytes.
  out.resize(text.size());
  char16_t* next = out.data();
  bool wellFormed = true;
  while (true) {
    const size_t run = CopyAsciiRun(text, next);
    next += run;
    text.remove_prefix(run);
    if (text.empty() || text[0] == '\0')
      break;
    const Sequence sequence = DecodeSequence(text);
    next = EncodeUtf16(sequence.codePoint, next);
    text.remove_prefix(sequence.length);
    wellFormed &= sequence.wellFormed;
  }
  out.erase(next - out.data());
  return wellFormed;
}

void Utf16ToUtf8(std::string& out, std::u16string_view text) {
  out.resize(text.size());
  const size_t asciiLength = CopyAsciiRun(text, out.data());
  if (asciiLength == text.size())
    return;
  text.remove_prefix(asciiLength);

  // No unit yields more than three bytes.
  out.resize(asciiLength + 3 * text.size());
  char* next = out.data() + asciiLength;
  while (!text.empty() && text[0] != u'\0') {
    char32_t codePoint = text[0];
    text.remove_prefix(1);
    if (IsHighSurrogate(codePoint) && !text.empty() && IsLowSurrogate(text[0])) {
      codePoint = FirstPairedCodePoint + ((codePoint & 0x3FF) << 10 | (text[0] & 0x3FF));
      text.remove_prefix(1);
    }
    next = EncodeUtf8(codePoint, next);
    const size_t run = CopyAsciiRun(text, next);
    next += run;
    text.remove_prefix(run);
  }
  out.erase(next - out.data());
}

String Utf8ToUtf16String(const char* text) {
  String result;
  if (text)
    Utf8ToUtf16(result, text);
  return result;
}

std::string Utf16ToUtf8String(const char16_t* text) {
  std::string result;
  if (text)
    Utf16ToUtf8(result, text);
  return result;
}

std::unique_ptr<char16_t[]> WidenLiteral(const char* text) {
  if (!text)
    return nullptr;
  const size_t size = std::strlen(text) + 1;
  auto wide = std::make_unique<char16_t[]>(size);
  std::copy_n(reinterpret_cast<const unsigned char*>(text), size, wide.get());
  return wide;
}

}  // namespace Common
