#include "common/text.h"

#include <gtest/gtest.h>

#include <optional>

namespace Common {
namespace {

using namespace std::string_literals;

// Each case is tried at every position of an ASCII run, since runs are converted a word at a time.
constexpr size_t MaxRun = 18;

TEST(Text, DecodesUtf8) {
  const struct {
    std::string bytes;
    String units;
    bool wellFormed;
  } cases[] = {
      {"", u"", true},
      {"\x01\x7F\xC2\x80 and more ASCII \xDF\xBF\xE0\xA0\x80", u"\x01\x7F\x80 and more ASCII \x7FF\x800", true},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF", true},
      {"\xED\xA0\x80", u"\xD800", true},
      {"\xC0\x80z", u"\0z"s, false},
      {"\xE0\x9F\xBF", u"\x7FF", false},
      {"\xF0\x8F\xBF\xBF", u"\xFFFF", false},
      {"\xF4\x90\x80\x80", u"\xFFFD", false},
      {"\xE2\x82", u"\xFFFD\xFFFD", false},
      {"\x80\xF8\x88\x80\x80\x80\xFF", String(7, u'\xFFFD'), false},
      {"\xE2\0\xAC"s, u"\xFFFD", false},
      {"\0 and then \xFF"s, u"", true},
  };
  String out = u"left over";
  for (const auto& [bytes, units, wellFormed] : cases) {
    for (size_t run = 0; run < MaxRun; ++run) {
      EXPECT_EQ(Utf8ToUtf16(out, std::string(run, 'a') + bytes), wellFormed) << bytes;
      EXPECT_EQ(out, String(run, u'a') + units);
    }
  }
  EXPECT_FALSE(Utf8ToUtf16(out, std::string_view("\xE2\x82\xAC", 2)));
}

TEST(Text, EncodesUtf8) {
  const std::pair<String, std::string> cases[] = {
      {u"", ""},
      {u"\x7F\x80\x100 and more ASCII \x7FF\x800\xFFFF",
       "\x7F\xC2\x80\xC4\x80 and more ASCII \xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\xD83D\xDE00\xDBFF\xDFFF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {u"\xDC00\xD800z\xD800", "\xED\xB0\x80\xED\xA0\x80z\xED\xA0\x80"},
      {u"\0 and then more"s, ""},
      {u"é\0z"s, "é"},
  };
  std::string out = "left over";
  for (const auto& [units, bytes] : cases) {
    for (size_t run = 0; run < MaxRun; ++run) {
      Utf16ToUtf8(out, String(run, u'a') + units);
      EXPECT_EQ(out, std::string(run, 'a') + bytes);
    }
  }
}

TEST(Text, ConvertsZeroTerminatedTextsAndNull) {
  EXPECT_EQ(Utf8ToUtf16String("é") + Utf8ToUtf16String(nullptr), u"é");
  EXPECT_EQ(Utf16ToUtf8String(u"é") + Utf16ToUtf8String(nullptr), "é");
  EXPECT_EQ(String(WidenLiteral("é").get()), u"\xC3\xA9");
  EXPECT_EQ(WidenLiteral(nullptr), nullptr);
}

TEST(Text, PrintsGuidsAndNumbers) {
  EXPECT_EQ(GuidToString({0x02345678, 0x0ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}),
            "02345678-0ABC-DEF0-0123-456789ABCDEF");
  EXPECT_EQ(DecimalText(0), u"0");
  EXPECT_EQ(DecimalText(UINT64_MAX), u"18446744073709551615");
}

std::optional<uint64_t> Parse(const char* text, unsigned radix = 10) {
  uint64_t value = 0;
  return StringToUInt64(value, Utf8ToUtf16String(text).c_str(), radix) ? std::optional(value) : std::nullopt;
}

TEST(Text, ParsesNumbers) {
  for (const char* text : {"31", "  031  ", "0x1F", "00X1f ", "1Fh", " 1fH "})
    EXPECT_EQ(Parse(text), 31u) << text;
  for (const char* text : {"", " ", "h", "0x", "x10", "1x10", "0x0x1", "0x1Fh", "1hh", "1h2", "1 h", "1F", "4 2", "-1",
                           "+1", "1.", "\t1", "18446744073709551616", "0x10000000000000000"})
    EXPECT_EQ(Parse(text), std::nullopt) << text;
  EXPECT_EQ(Parse("0"), 0u);
  EXPECT_EQ(Parse("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(Parse("0xh", 36), 33u * 36 + 17);
  EXPECT_EQ(Parse("0x1F", 16), std::nullopt);
}

bool MatchesByDefinition(std::u16string_view text, std::u16string_view pattern) {
  if (pattern.empty())
    return text.empty();
  if (pattern[0] == u'%')
    return MatchesByDefinition(text, pattern.substr(1)) ||
           (!text.empty() && MatchesByDefinition(text.substr(1), pattern));
  return !text.empty() && (pattern[0] == u'_' || pattern[0] == text[0]) &&
         MatchesByDefinition(text.substr(1), pattern.substr(1));
}

std::vector<String> AllWords(std::u16string_view letters, size_t maxLength) {
  std::vector<String> words(1);
  for (size_t index = 0; words[index].size() < maxLength; ++index) {
    for (const char16_t letter : letters)
      words.push_back(words[index] + letter);
  }
  return words;
}

TEST(Text, LikeMatchesTheWholeTextForEveryShortPattern) {
  const std::vector<String> texts = AllWords(u"aA%", 5);
  for (const String& pattern : AllWords(u"aA%_", 5)) {
    for (const String& text : texts) {
      ASSERT_EQ(LikeMatch(text, pattern, u'%', u'_'), pattern.empty() || MatchesByDefinition(text, pattern))
          << Utf16ToUtf8String(text.c_str()) << " like " << Utf16ToUtf8String(pattern.c_str());
    }
  }
}

}  // namespace
}  // namespace Common
