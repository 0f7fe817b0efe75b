/*
 * Checks how textual paths are cut into names and resolved against a tree, for lookups, deletion
 * and storing. Two readings of a path are at work: lookups treat both '.' and '^' as separators
 * and keep some doubled ones inside a name, while a put wants a leading '.' and cuts at '.' only.
 * Most tests are tables that run each path on a tree and compare the result, or the error code and
 * the raising function, with the expected one. A write-back depends on both readings, so one test
 * pins where they agree.
 */
#include "ryn/util/path_utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ryn/util/value_getter.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Root = std::shared_ptr<Construction::Unit>;

// What a lookup gave, as a tree: the unit, "null", or the code that it raised.
template <class Lookup>
Tree Outcome(Lookup lookup) {
  const View::Unit* found = nullptr;
  // A code of 0 means that nothing was raised, and only then does the pointer count.
  if (const std::uint32_t code = CodeRaisedBy([&] { found = lookup(); }))
    return Error(code);
  // A missing unit turns into a string unit with the text "null", so a tree under test must not
  // hold that text as a value.
  return found != nullptr ? Tree(*found) : Tree("null");
}

TEST(Paths, BothLookupsCutAndResolveTokensAlike) {
  const Tree a = Composite({{"b", 1}});
  // Names that contain separators and escapes stand beside the plain ones, each with its own
  // number, so a path that is cut wrongly finds another value or none.
  const Tree tree = Composite({{"a", a},
                               {"a..b", 2},
                               {".a", 3},
                               {"a..", Composite({{"b", 4}})},
                               {"a.b", 5},
                               {"a^b", 6},
                               {"a^^b", 7},
                               {"^a", 8},
                               {"&x;&d", 9},
                               {"&.;", 10},
                               {"é😀", 11},
                               {"0", 12},
                               {"", 13},
                               {"arr", Array(20, Array(21), 22)}});
  // A leading or trailing separator adds no name, and a doubled one inside stays in the name. So
  // "a...b" is "a.." and then "b", which gives 4, while "..a" loses its first dot and finds ".a",
  // which is 3. Escapes are resolved once, after the cut: "&&d;;" becomes "&.;", and the unknown
  // "&x;" stays as it is.
  const struct {
    const char* path;
    // For an array, a token that is no index gives null, but an index past the end raises. The
    // large ones guard against truncation: 0x100000002 cut to 32 bits would be 2 and would wrongly
    // find 22.
    Tree expected;
  } cases[] = {
      {"", tree},
      {".", tree},
      {"^", tree},
      {"a", a},
      {".a", a},
      {"a.", a},
      {"a^", a},
      {"a.b", 1},
      {"a..b", 2},
      {"..a", 3},
      {"a...b", 4},
      {"a&d;b", 5},
      {"a&c;b", 6},
      {"a^^b", 7},
      {".^a", 8},
      {"&x;&d", 9},
      {"&&d;;", 10},
      {"é😀", 11},
      {"0", 12},
      {"A", "null"},
      {"missing.b", "null"},
      {"a.b.c", "null"},
      {"arr.2", 22},
      {"arr.0x2", 22},
      {"arr. 2 ", 22},
      {"arr.1.0", 21},
      {"arr.x", "null"},
      {"arr.-1", "null"},
      {"arr.3", Error(0xFA000F)},
      {"arr.4294967296", Error(0xFA000F)},
      {"arr.0x100000002", Error(0xFA000F)},
      {"arr.18446744073709551615", Error(0xFA000F)},
  };
  const Root root = tree.Copy();
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome([&] { return Util::GetUnitAtPath(c.path, root.get()); }), c.expected) << c.path;
    EXPECT_EQ(Outcome([&] { return Util::FindUnitAtPath(c.path, root.get()); }), c.expected) << c.path;
    const Common::String wide = Util::GetValue<Kind::String>(Tree(c.path));
    // GetBranch differs from the other two lookups only where they give null: it raises 0xFA001B
    // instead. Errors such as an index out of range stay the same.
    EXPECT_EQ(Outcome([&] { return Util::GetBranch(wide, root.get()); }),
              c.expected == "null" ? Error(0xFA001B) : c.expected)
        << c.path;
  }
}

// A zero that a conversion gives, from an overlong sequence or from wide text, ends the name that it stands in but not
// the path, and each name around it is converted whole.
TEST(Paths, ZerosFromAConversionStayInThePath) {
  using namespace std::string_view_literals;
  // Each overlong pair C0 80 becomes a single zero byte. The literal is split because 'b' is a hex
  // digit and would otherwise be read as part of the escape "\x80".
  EXPECT_EQ(Util::UnitPath("a\xC0\x80\xC0\x80"
                           "b\xC3\xA9\xC0\x80")
                .GetText(),
            "a\0\0b\xC3\xA9\0"sv);
  EXPECT_EQ(Util::UnitPath(Common::String(u"\0\u00E9\0\0b.c"sv)).GetText(), "\0\xC3\xA9\0\0b.c"sv);
  // The character is a surrogate pair in the wide text and must come out as one sequence of four
  // bytes.
  EXPECT_EQ(Util::UnitPath(Common::String(u"x\U0001F600"sv)).GetText(), "x\xF0\x9F\x98\x80"sv);
}

TEST(Paths, ANullRootHasNoUnits) {
  EXPECT_EQ(Util::GetUnitAtPath("", nullptr), nullptr);
  EXPECT_FALSE(Util::HasUnitAtPath("^t", nullptr));
  // Only GetBranch treats the missing root as an error; the deletion does nothing, as the 0 on the
  // next line shows.
  EXPECT_EQ(CodeRaisedBy([] { Util::GetBranch("", nullptr); }), 0xFA001BU);
  EXPECT_EQ(CodeRaisedBy([] { Util::DeletePropertyAtPath(nullptr, "a"); }), 0U);
}

TEST(Paths, OnlyTheTraitAwareLookupStepsIntoTraits) {
  // The name "t" is both a property and a trait here, with different values, so the result tells
  // which of them a lookup took. "two" is a trait given twice, to provoke the error for a name
  // that is not unique.
  const Tree x = Composite({{"t", 1}, {"p", 2}}).With("t", Array(3).With("u", 4)).With("two", 1).With("two", 2);
  const Root root = Composite({{"x", x}}).With("x", 5).Copy();
  // For "x^t.0" the trait-aware lookup enters the trait "t", an array, and finds 3; the plain one
  // takes the property "t", which is 1 and has no items. A trait that is absent from a unit that
  // exists raises, but "missing^t" fails before any trait is sought and gives null.
  const struct {
    const char* path;
    Tree plain;
    Tree traitAware;
  } cases[] = {
      {"^x", x, 5},
      {"x.t", 1, 1},
      {"x^t.0", "null", 3},
      {"x^t^u", "null", 4},
      {"x^p", 2, Error(0xFA001D)},
      {"x^two", "null", Error(0xFA001C)},
      {"missing^t", "null", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome([&] { return Util::GetUnitAtPath(c.path, root.get()); }), c.plain) << c.path;
    EXPECT_EQ(Outcome([&] { return Util::FindUnitAtPath(c.path, root.get()); }), c.traitAware) << c.path;
  }
}

TEST(Paths, DeleteTakesOnlyProperties) {
  const auto make = [](const Tree& a, const Tree& element) { return Composite({{"a", a}, {"arr", Array(element)}}); };
  const Tree full = Composite({{"b", 1}, {"b..c", 2}, {"", 3}});
  const Tree tree = make(full, full);
  // The last name is deleted from the composite that the rest of the path reaches. If that is a
  // scalar or is not found, nothing happens; if it is an array, the call raises, and "arr.1" fails
  // on its range before its type. The trailing dot of ".a.b." does not select the property with
  // the empty name.
  const struct {
    const char* path;
    Tree after;
    std::uint32_t code = 0;
  } cases[] = {
      {"a", Composite({{"arr", Array(full)}})},
      {".a.b.", make(Composite({{"b..c", 2}, {"", 3}}), full)},
      {"a^b..c", make(Composite({{"b", 1}, {"", 3}}), full)},
      {"arr.0.b&d;&d;c", make(full, Composite({{"b", 1}, {"", 3}}))},
      {"", tree},
      {".", tree},
      {"a.missing", tree},
      {"a.b.c", tree},
      {"arr.x", tree},
      {"arr.0", tree, 0xFA000A},
      {"arr.1", tree, 0xFA000F},
  };
  for (const auto& c : cases) {
    // A deletion changes the tree in place, so each case needs its own copy.
    const Root root = tree.Copy();
    EXPECT_EQ(CodeRaisedBy([&] { Util::DeletePropertyAtPath(root.get(), c.path); }), c.code) << c.path;
    EXPECT_EQ(Tree(*root), c.after) << c.path;
  }
}

TEST(Paths, PutStoresOneUnitAndRemovesNoOther) {
  const Tree a = Composite({{"b", Tree(1).With("old")}}).With("kept");
  // The trait "kept" belongs to the composite that is passed through and survives. The trait "old"
  // goes, because the unit stored under "b" is replaced as a whole.
  const Tree stored = Composite({{"b", 9}}).With("kept");
  // An empty name between two dots is skipped, so ".a..b" stores at "b" inside "a" and leaves the
  // property "a..b" alone. Composites that the path lacks are made on the way, and "0" is then an
  // ordinary property name.
  const struct {
    const char* path;
    std::optional<Tree> before;
    Tree after;
  } cases[] = {
      {"", Array(1), 9},
      {".x", std::nullopt, Composite({{"x", 9}})},
      {".x.y", std::nullopt, Composite({{"x", Composite({{"y", 9}})}})},
      {".a.b", Composite({{"a", a}}), Composite({{"a", stored}})},
      {".x.0.z", Composite({{"a", a}}), Composite({{"a", a}, {"x", Composite({{"0", Composite({{"z", 9}})}})}})},
      {".a..b", Composite({{"a", a}, {"a..b", 2}}), Composite({{"a", stored}, {"a..b", 2}})},
      {"..a", Composite({{".a", 2}}), Composite({{".a", 2}, {"a", 9}})},
      {".a^b", Composite({{"a", a}}), Composite({{"a", a}, {"a^b", 9}})},
      {".a^", Composite({{"a", a}}), Composite({{"a", a}, {"a^", 9}})},
      {".é&d;&c;", Composite(), Composite({{"é.^", 9}})},
  };
  for (const auto& c : cases) {
    const Root root = c.before ? c.before->Copy() : nullptr;
    const Root result = Util::PutUnitInLocation(root, Tree(9).Copy(), c.path, Factory());
    EXPECT_EQ(Tree(*result), c.after) << c.path;
    // The root is changed in place and returned, except where there was none or the path is empty
    // and the stored unit takes its place.
    EXPECT_EQ(result == root, c.before && *c.path != '\0') << c.path;
  }
}

TEST(Paths, ARefusedPutChangesNothing) {
  const Tree tree = Composite({{"a", "text"}, {"arr", Array(Composite({{"x", 1}}), Array(2), 3)}});
  const Tree array = Array(Composite({{"x", 1}}));
  // A malformed end wins over what the tree would refuse: ".arr.9." reports its last separator,
  // not the index. In ".new.b." the error comes after two good names, yet no "new" may be left
  // behind.
  const struct {
    const char* path;
    Tree root;
    std::uint32_t code;
    // Several causes share the code 0xFA0001, so only the function tells them apart.
    const char* function;
  } cases[] = {
      {"a", tree, 0xFA0001, "WalkPath"},
      {"..", tree, 0xFA0001, "AdvanceAndUnescape"},
      {".new.b.", tree, 0xFA0001, "AdvanceAndUnescape"},
      {".arr.9.", tree, 0xFA0001, "AdvanceAndUnescape"},
      {".arr.3", tree, 0xFA000F, "CheckOutOfRange"},
      {".arr.1.1.x", tree, 0xFA000F, "CheckOutOfRange"},
      {".arr.4294967296", tree, 0xFA000F, "CheckOutOfRange"},
      {".arr.0", tree, 0xFA000A, "MakeTypeMismatchError"},
      {".arr.1.0", tree, 0xFA000A, "MakeTypeMismatchError"},
      {".arr.0.x", tree, 0xFA0001, "OnProperty"},
      {".arr.0.new", tree, 0xFA0001, "OnProperty"},
      {".arr.2.x", tree, 0xFA0001, "OnProperty"},
      {".arr.name", tree, 0xFA0001, "OnProperty"},
      {".a.b.c", tree, 0xFA0001, "OnProperty"},
      {".a", 1, 0xFA000A, "MakeTypeMismatchError"},
      {".a.b", array, 0xFA000A, "MakeTypeMismatchError"},
      {".0.x", array, 0xFA000A, "MakeTypeMismatchError"},
      {".1", array, 0xFA000F, "CheckOutOfRange"},
  };
  for (const auto& c : cases) {
    const Root root = c.root.Copy();
    const Raised raised = RaisedBy([&] { Util::PutUnitInLocation(root, Tree(9).Copy(), c.path, Factory()); });
    EXPECT_EQ(raised.code, c.code) << c.path;
    EXPECT_EQ(raised.function, c.function) << c.path;
    EXPECT_EQ(Tree(*root), c.root) << c.path;
  }
}

// A write-back reads a unit at the lookup reading of its path and stores it at the put reading.
TEST(Paths, AWriteBackPathMustReadAlikeAndAMalformedOneSaysWhy) {
  // ".a^b" is two names to a lookup but one to a put. ".a..b" is one name to a lookup, but to a
  // put it is "a" and then "b".
  const struct {
    const char* path;
    bool alike;
    const char* function;  // Of the put path's own error, for a malformed one.
  } cases[] = {
      {"", true, ""},
      {".a", true, ""},
      {".a.b", true, ""},
      {".a&c;b", true, ""},
      {".a^b", false, ""},
      {".a..b", false, ""},
      {".a.", false, "AdvanceAndUnescape"},
      {"a", false, "WalkPath"},
      {".", false, "WalkPath"},
      {"a^b", false, "WalkPath"},
  };
  for (const auto& c : cases) {
    // Stays false when the call raises, which is what the table expects of malformed paths.
    bool alike = false;
    const Raised raised = RaisedBy([&] { alike = Util::PathReadsAlikeInBothForms(c.path); });
    EXPECT_EQ(raised.function, c.function) << c.path;
    EXPECT_EQ(alike, c.alike) << c.path;
  }
}

TEST(Paths, WalkPathReportsTheNamesBeforeAnError) {
  struct Recorder final : Util::PathWalker {
    void OnProperty(const Title& token) override { events.emplace_back(token.GetText()); }
    void OnEmptyPath() override { events.emplace_back("(empty path)"); }

    std::vector<std::string> events;
  } recorder;
  Util::WalkPath("", recorder);
  // The walker is given the empty name between the two dots; leaving it out is up to the receiver.
  // '^' is not a separator here, and "&d;" arrives already resolved to a dot.
  Util::WalkPath(".a..b^c.&d;", recorder);
  // "x" and "y" are reported before the error at the last dot, so a walker that changes a tree as
  // names arrive would leave it half changed.
  EXPECT_EQ(RaisedBy([&] { Util::WalkPath(".x.y.", recorder); }).function, "AdvanceAndUnescape");
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"(empty path)", "a", "", "b^c", ".", "x", "y"}));
}

}  // namespace
}  // namespace Ryn::Testing
