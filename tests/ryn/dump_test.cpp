/*
 * Fixes the exact text that DumpUnit and DumpUnitToStream write for trees of each kind, down to
 * spaces and line ends. Most checks go through one helper that shows a tree in each of its forms
 * and expects the same text from all of them. The last test puts foreign number formats into the
 * process's C and C++ locales and expects the text to stay the same.
 */
#include "ryn/util/dump.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "common/error_builder.h"
#include "common/text.h"
#include "tests/ryn/tree_forms.h"

namespace Ryn::Testing {
namespace {

// DumpUnit gives UTF-16, which is turned into UTF-8 here so that tests can compare it with plain
// literals.
std::string Dump(const View::Unit& unit) {
  std::string text;
  Common::Utf16ToUtf8(text, Util::DumpUnit(unit));
  return text;
}

void ExpectDump(const Tree& tree, const std::string& text) {
  InEachForm([&](Form& form) { EXPECT_EQ(Dump(form.Show(tree)), text); });
}

// Chains are built from the inside out: the innermost call makes the cause, and each outer call
// attaches it as its reason. Without an inner error an empty one is attached, which the dump must
// not show as a SubError.
Kind::Error Wrap(std::uint32_t code, const char16_t* message, Common::LineTag lineTag, const Kind::Error& inner = {}) {
  Kind::Error error = Common::MakeTracedError(code, message, {lineTag});
  Common::AttachReason(error, inner);
  return error;
}

// Doubles show six significant digits, so 1.23456789 gives 1.23457 and 1000000 gives 1e+06. A
// string ends at its first zero: three characters, "a", zero, "b", show as "a". Codes of errors
// are decimal, but line tags are hexadecimal without leading zeros, and an empty message is left
// out altogether.
TEST(Dump, ShowsEachKind) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const struct {
    Tree tree;
    std::string text;
  } cases[] = {
      {Nil(), "(NIL)"},
      {true, "(b) = 1"},
      {false, "(b) = 0"},
      {Byte(255), "(h) = 255"},
      {SByte(-128), "(a) = -128"},
      {Word(65535), "(t) = 65535"},
      {SWord(-32768), "(s) = -32768"},
      {4294967295u, "(j) = 4294967295"},
      {SDWord(INT32_MIN), "(i) = -2147483648"},
      {QWord(UINT64_MAX), "(y) = 18446744073709551615"},
      {SQWord(INT64_MIN), "(x) = -9223372036854775808"},
      {0.1, "(d) = 0.1"},
      {100000.0, "(d) = 100000"},
      {1000000.0, "(d) = 1e+06"},
      {1.23456789, "(d) = 1.23457"},
      {0.00001, "(d) = 1e-05"},
      {-0.0, "(d) = -0"},
      {-Infinity, "(d) = -inf"},
      {std::numeric_limits<double>::quiet_NaN(), "(d) = nan"},
      {Blob({1, 2, 3}), "(Blob) Size = 3"},
      {Value(Kind::Guid{0x0102ABCD, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}),
       "(Common::Guid) = 0102ABCD-0506-0708-090A-0B0C0D0E0F10"},
      {u"é\U0001F600\n", "(Common::String) = é\U0001F600\n"},
      {Value(Kind::String(u"a\0b", 3)), "(Common::String) = a"},
      {Error(0), "(Common::Error) Code = 0 LineTag = 0"},
      {Value(Wrap(0xFFFFFFFF, u"é", 0x0ABC000000000DEF)),
       "(Common::Error) Code = 4294967295 LineTag = abc000000000def Message = é"},
      {Array(), "(Array)"},
      {Composite(), "(Composite)"},
  };
  for (const auto& c : cases)
    ExpectDump(c.tree, " Root " + c.text + "\n");
}

// Each level adds two spaces, and properties come sorted by name, not in the order given here. The
// traits of a trait are written on its line with their indents kept but no line ends, hence the
// runs of spaces within brackets. An empty name leaves just the space before the kind, and the
// byte 0xFF, which isn't valid UTF-8, shows as U+FFFD.
TEST(Dump, IndentsTraitsAndThenChildren) {
  ExpectDump(Composite({{"Tag", Nil().With("Meta", Composite({{"a", true}}))},
                        {"Id", Tree(7).With("Key")},
                        {"List", Array(SWord(-1), Array(Composite()))},
                        {"", Nil().With("t", Tree(1).With("u", Array(2)).With("v"))},
                        {"z\xFF", Nil()}})
                 .With("Kind", "x"),
             " Root (Composite)\n"
             "   [Kind (Common::String) = x]\n"
             "    (NIL)\n"
             "     [t (j) = 1       [u (Array)         0 (j) = 2       ]       [v (NIL)]]\n"
             "   Id (j) = 7\n"
             "     [Key (NIL)]\n"
             "   List (Array)\n"
             "     0 (s) = -1\n"
             "     1 (Array)\n"
             "       0 (Composite)\n"
             "   Tag (NIL)\n"
             "     [Meta (Composite)       a (b) = 1     ]\n"
             "   z\uFFFD (NIL)\n");
}

TEST(Dump, ShowsAChainOfErrorsBeforeTheTraits) {
  const Tree chain = Value(Wrap(1, u"outer", 0xA, Wrap(2, u"", 0xB, Wrap(3, u"cause", 0))));
  ExpectDump(Array(chain.With("t", Value(Wrap(4, u"", 1, Wrap(5, u"", 2)))), Nil()),
             " Root (Array)\n"
             "   0 (Common::Error) Code = 1 LineTag = a Message = outer\n"
             "     (SubError) Code = 2 LineTag = b\n"
             "       (SubError) Code = 3 LineTag = 0 Message = cause\n"
             "     [t (Common::Error) Code = 4 LineTag = 1       (SubError) Code = 5 LineTag = 2]\n"
             "   1 (NIL)\n");
}

// Without line ends the given indent is all that parts the lines: each starts with ">", then two
// spaces for each level.
TEST(Dump, ToAStreamWithAnotherIndentAndNoLineEnds) {
  std::ostringstream stream;
  Util::DumpUnitToStream(Array("é").With("t"), ">", stream, false);
  EXPECT_EQ(stream.str(), ">Root (Array)>  [t (NIL)]>  0 (Common::String) = é");
}

// Makes both the C and the C++ locale write 9876.5 as 9.876,5. It brings its own locale file, in the C library's
// format, because a machine need not have any but "C".
class ForeignLocale {
 public:
  ForeignLocale() {
    struct Punctuation : std::numpunct<char> {
      char do_decimal_point() const override { return ','; }
      char do_thousands_sep() const override { return '.'; }
      // The character with the value 3, not the digit: groups of three digits.
      std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet and deletes it. A locale built this way has no name, so making it
    // global leaves the C locale alone, which has to be set separately below.
    std::locale::global(std::locale(std::locale::classic(), new Punctuation));

    // The magic number, six offsets, and then the point, the separator, the grouping, the first two as wide
    // characters, and an empty name of the character set.
    const std::uint32_t file[] = {0x20031114, 6, 32, 36, 40, 44, 48, 52, ',', '.', 3, ',', '.', 0};
    std::string folder = testing::TempDir() + "locale-XXXXXX";
    // The C locale then stays as it was, and the first assertion of the test reports it.
    if (mkdtemp(folder.data()) == nullptr)
      return;
    std::filesystem::create_directory(folder + "/foreign");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // setlocale reads it.
    std::ofstream(folder + "/foreign/LC_NUMERIC").write(reinterpret_cast<const char*>(file), sizeof(file));
    // The C library looks for locales in LOCPATH, which is needed just for the setlocale call.
    // Once the locale is loaded, the folder can go.
    setenv("LOCPATH", folder.c_str(), 1);
    std::setlocale(LC_NUMERIC, "foreign");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
  }

  // The classic locale has a name, "C", so making it global resets the C locale too.
  ~ForeignLocale() { std::locale::global(std::locale::classic()); }
};

TEST(Dump, IgnoresTheHostsLocales) {
  // Each number would change under the foreign formats: 1234567 would become 1.234.567, and 9876.5
  // would become 9.876,5.
  const Tree tree = Array(9876.5, 1234567, Blob(Kind::Blob(1000)), Value(Wrap(1000, u"", 0x12345)));
  const std::string expected =
      " Root (Array)\n"
      "   0 (d) = 9876.5\n"
      "   1 (j) = 1234567\n"
      "   2 (Blob) Size = 1000\n"
      "   3 (Common::Error) Code = 1000 LineTag = 12345\n";

  const ForeignLocale locale;
  // Proves that both locales took effect, since otherwise the checks below would pass without
  // testing anything. The first line goes by the C locale, the second by the C++ one.
  ASSERT_EQ(std::to_string(0.5), "0,500000");
  ASSERT_EQ((std::ostringstream() << 9876.5).str(), "9.876,5");

  EXPECT_EQ(Dump(tree), expected);
  // A stream takes the global locale when it is made, so this one has to be made while the foreign
  // locale is in place.
  std::ostringstream stream;
  Util::DumpUnitToStream(tree, " ", stream, true);
  EXPECT_EQ(stream.str(), expected);
}

}  // namespace
}  // namespace Ryn::Testing
