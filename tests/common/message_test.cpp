#include <gtest/gtest.h>

#include <cstdlib>

#include "common/catalogue.h"
#include "common/message_format.h"
#include "common/module_path.h"

namespace Common {
namespace {

TEST(Catalogue, HasItsTextsUnderTheirNumbers) {
  const std::pair<uint32_t, String> cases[] = {
      {0, u""},
      {214, u"RYN: Cannot access array unit at '{0}' by index '{1}'."},
      {215, u""},
      {235, u"RYN: Failed to merge object update.\nObject is '{0}'.\nDiff is '{1}'."},
      {266,
       u"RYN: There is a mismatch in object internal structure. Expected object type is '{0}', actual object "
       u"type is '{1}'."},
      {474, u""},
  };
  for (const auto& [entry, text] : cases)
    EXPECT_EQ(GetCatalogueText(MessageKey{entry}), text) << entry;
}

TEST(CatalogueDeathTest, OutlastsAnExitHandlerThatIsOlderThanItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const char16_t* text = nullptr;
  const auto run = [] {
    std::atexit([] {
      if (!IsInCatalogue(text))
        std::_Exit(1);
    });
    text = GetCatalogueText(MessageKey::OutOfRange);
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST(MessageFormat, FillsPlaceholders) {
  const std::pair<String, String> cases[] = {
      {u"{1}{0} and {1}.", u"ba and b."},
      {u"{0} {2} {1}", u"a {2} {1}"},
      {u"{x} {} {0 } {{0} {1{1} {0", u"{x} {} {0 } {a {1b {0"},
      {u"{00} {4294967297}", u"a b"},
      {u"{18446744073709551616}", u"{18446744073709551616}"},
      {u"{" + String(63, u'0') + u"1}", u"a"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(FormatCatalogueMessage2(text.c_str(), u"a", u"b"), expected);

  EXPECT_EQ(FormatCatalogueMessage(u"{0}{0}", u"<{0}>"), u"<{0}><{0}>");
  EXPECT_EQ(FormatCatalogueMessage(nullptr, u"a") + FormatCatalogueMessage2(nullptr, u"a", u"b"), u"");
}

TEST(ModulePath, IsNormalisedByItsTextAndWidenedByItsBytes) {
  const struct {
    std::string start, path, expected;
  } cases[] = {
      {"/opt/a", "lib/./x/../libryn.so", "/opt/a/lib/libryn.so"},
      {"/opt/a", "/a//b/../../../c", "/c"},
      {"/", "a/", "/a"},
      {"/a", "..", "/"},
  };
  for (auto [result, path, expected] : cases) {
    NormalizePath(result, path);
    EXPECT_EQ(result, expected) << path;
  }
  EXPECT_EQ(WidenPath("/\x7F\xC3\xA9"), u"/\x7F\xF8C3\xF8A9");
}

}  // namespace
}  // namespace Common
