#include "ryn/util/unit_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ryn/util/trait_utils.h"
#include "tests/ryn/tree_forms.h"
#include "tests/support/raised.h"

namespace Ryn::Testing {
namespace {

struct Case {
  const char* name;
  Tree pattern;
  std::vector<Tree> matching;
  std::vector<Tree> others;
};

template <class Matcher>
void ExpectVerdicts(Matcher matches, const std::vector<Case>& cases) {
  InEachForm([&](Form& form) {
    for (const Case& c : cases) {
      const auto expect = [&](const std::vector<Tree>& actuals, bool verdict) {
        for (const Tree& actual : actuals) {
          EXPECT_EQ(matches(Title(c.name), form.Show(actual), form.Show(c.pattern)), verdict)
              << c.name << testing::PrintToString(c.pattern) << testing::PrintToString(actual);
        }
      };
      expect(c.matching, true);
      expect(c.others, false);
    }
  });
}

void ExpectPatterns(const std::vector<Case>& cases) {
  ExpectVerdicts([](const Title&, auto& actual, auto& pattern) { return MatchesPattern(actual, pattern); }, cases);
}

// Here a case's name is the operator and its pattern is the operand, which reaches the operator as in a match: held by
// a trait. The operator is called directly, so that it also meets units of another kind than a pattern would let
// through.
void ExpectOperators(std::vector<Case> cases) {
  for (Case& c : cases)
    c.pattern = Nil().With(c.name, c.pattern);
  const auto holds = [](const Title& name, const View::Unit& actual, const View::Unit& pattern) {
    bool verdict = false;
    Util::WithUniqueTrait(pattern, name,
                          [&](const View::Unit& operand) { verdict = GetPatternByName(name)(actual, operand); });
    return verdict;
  };
  ExpectVerdicts(holds, cases);
}

Tree Marked(const Tree& tree) { return tree.With("mark"); }
Tree Range(const Tree& from, const Tree& to) { return Composite({{"From", from}, {"To", to}}); }
Tree Pair(const Tree& key, const Tree& value) { return Composite({{"first", key}, {"second", value}}); }

TEST(Pattern, WithoutOperatorsComparesValues) {
  ExpectPatterns({
      {"bare nil", Nil(), OneOfEachKind(), {}},
      {"number", 5, {5, Marked(5)}, {6, QWord(5), Nil()}},
      {"elements are not patterns", Array(1, Nil()), {Marked(Array(1, Nil()))}, {Array(1, 2), Array(Marked(1), Nil())}},
      {"empty composite", Composite(), {Composite(), Composite({{"a", 1}})}, {Array(), Nil()}},
      {"properties are patterns",
       Composite({{"a", Composite({{"x", 1}})}, {"b", Nil()}}),
       {Composite({{"a", Composite({{"x", 1}, {"y", 2}})}, {"b", "any"}, {"c", 3}})},
       {Composite({{"a", Composite({{"x", 1}})}}), Composite({{"a", Composite({{"x", 2}})}, {"b", Nil()}})}},
  });
}

TEST(Pattern, WithOperatorsNeedsItsKindAndAllOfThem) {
  ExpectPatterns({
      {"nil with an operator", Nil().With("AnyValue"), {Nil()}, {1}},
      {"own value plays no part", Tree(0).With("Greater", 3).With("Less", 10), {4, 9}, {0, 3, 10}},
      {"one operator twice", Tree(0).With("Not", 1).With("Not", 2), {3}, {1, 2}},
      {"operators and properties",
       Composite({{"a", Tree(0).With("Less", 5)}}).With("Is", "x"),
       {Composite({{"a", 1}}).With("Is", "x")},
       {Composite({{"a", 1}}), Composite({{"a", 5}}).With("Is", "x")}},
      {"nothing is looked up after a failure", Tree(0).With("Greater", 3).With("Unknown"), {}, {3, "other kind"}},
      {"nor in later properties", Composite({{"a", 1}, {"b", Nil().With("Unknown")}}), {}, {Composite({{"b", Nil()}})}},
  });
}

TEST(PatternOperators, Order) {
  ExpectOperators({
      {"AnyValue", 1, OneOfEachKind(), {}},
      {"EqualValue", Marked(3), {3, Tree(3).With("t")}, {4, SDWord(3)}},
      {"Greater", 3, {4, Marked(3)}, {2, 3, SDWord(4)}},
      {"GreaterEqual", 3, {3, 4}, {2, SDWord(4)}},
      {"Less", Marked(3), {2, 3}, {Marked(3), 4, Byte(2)}},
      {"LessEqual", 3, {2, 3}, {4, Marked(3), Byte(2)}},
      {"Between", Range(1, 10), {1, 5, 10, Marked(1)}, {0, 11, Marked(10), QWord(5)}},
      {"Between", Array(Pair("To", "c"), Pair("From", "a")), {"a", "b", "c"}, {"", "d"}},
      {"Between", Range(10, 1), {}, {1, 5, 10}},
  });
}

TEST(PatternOperators, Membership) {
  ExpectOperators({
      {"IncludedInArray", Marked(2), {Array(1, Marked(2))}, {Array(1, 2), Array(), Marked(2)}},
      {"ValueIncludedInArray", Marked(2), {Array(1, 2), Array(Marked(2))}, {Array(SDWord(2)), 2}},
      {"In", Array(1, Marked(2)), {1, Marked(2)}, {Marked(1), 2, 3}},
      {"ValueIn", Array(1, Marked(2)), {Marked(1), 2}, {3, SDWord(1)}},
      {"In", 1, {}, {1}},
      {"ValueIn", 1, {}, {1}},
      {"HasIntersection", Array(2, 3), {Array(1, Marked(3)), Array(2, 9)}, {Array(), Array(1, SDWord(2))}},
      {"HasIntersection", Array(), {}, {Array(), Array(1)}},
  });
}

TEST(PatternOperators, TraitsOfTheActual) {
  for (const char* name : {"Is", "PrimaryKey", "ForeignKey", "Source"}) {
    ExpectOperators({{name,
                      Marked(2),
                      {Nil().With(name, 1).With(name, 2), Nil().With(name, Tree(2).With("t"))},
                      {2, Nil().With(name, 1), Nil().With("other", 2)}}});
  }
  ExpectOperators({
      {"Source", Tree(2).With("AnyValue"), {Nil().With("Source", "x")}, {Nil().With("Is", 2)}},
      {"Is", Tree(2).With("AnyValue"), {}, {Nil().With("Is", "x")}},
  });
}

TEST(PatternOperators, Text) {
  const Tree texts = Array(1, "x", "abc", "y");
  ExpectOperators({
      {"Like", "a%c", {"ac", "abcbc", texts.With("Searchable")}, {"abcd", "Abc", 1, texts}},
      {"Like", "a_c", {"abc"}, {"ac", Array("ac", Array("abc").With("Searchable")).With("Searchable")}},
      {"Like", "", {"", "any"}, {Nil(), Array(1).With("Searchable")}},
      {"DirectRelative", "ab", {"ab", "abc"}, {"", "a", "xab", 1, Array("ab").With("Searchable")}},
      {"DirectRelative", "", {"", "a"}, {Nil()}},
  });
}

TEST(PatternOperators, Logic) {
  ExpectOperators({
      {"Not", Tree(0).With("Less", 3), {3, "other kind"}, {2}},
      {"Not", Nil(), {}, OneOfEachKind()},
      {"Or", Array(1, Tree(0).With("Greater", 5), Composite()), {1, 6, Composite({{"a", 1}})}, {2, "x"}},
      {"Or", Array(1, Tree(0).With("Unknown")), {1}, {}},
      {"Or", Array(), {1}, {}},
      {"Or", 2, {1}, {}},
  });
}

TEST(Pattern, MalformedOperatorsFail) {
  const auto bad = [](const std::string& message, const char* function, std::uint32_t line, std::uint64_t lineTag) {
    return Raised{0xFA000E, Thrown::ModuleError, "RYN: " + message, function, line, lineTag, false};
  };
  const auto missing = [](const std::string& bound) {
    const std::string message = "RYN: Element '" + bound + "' cannot be found.";
    return Raised{0xFA0020, Thrown::ModuleError, message, "EnsureUnitIsValid", 108, 0xa472747888eecdf2, false};
  };
  const std::string mismatch = "Object internal structure mismatch.";
  const Raised unknown =
      bad("Name 'like' of the trait is not registered for pattern.", "GetPatternByName", 312, 0x7579df73e32da1fb);
  const struct {
    Tree actual;
    const char* name;
    Tree operand;
    Raised expected;
  } cases[] = {
      {"a", "like", "a", unknown},
      {1, "Not", Tree(1).With("like"), unknown},
      {1, "Or", Array(2, Tree(1).With("like")), unknown},
      {"x", "Between", Range(1, QWord(9)),
       bad("Failed to check range inclusion.", "ValidateBetweenPattern", 60, 0x7579df73e32da0ff)},
      {1, "Between", 1, missing("To")},
      {1, "Between", Composite({{"From", 1}}), missing("To")},
      {"x", "Between", Composite({{"To", 1}}), missing("From")},
      {1, "Like", 1, bad(mismatch, "ValidateLikePattern", 144, 0x7579df73e32da153)},
      {1, "DirectRelative", 1, bad(mismatch, "DirectRelativePattern", 201, 0x7579df73e32da18c)},
      {1, "HasIntersection", 1, bad(mismatch, "HasIntersectionPattern", 264, 0x7579df73e32da1cb)},
      {Array(), "HasIntersection", 1, bad(mismatch, "HasIntersectionPattern", 267, 0x7579df73e32da1ce)},
  };
  InEachForm([&](Form& form) {
    for (const auto& c : cases) {
      const Tree pattern = c.actual.With(c.name, c.operand);
      EXPECT_EQ(RaisedBy([&] { MatchesPattern(form.Show(c.actual), form.Show(pattern)); }), c.expected) << c.name;
    }
  });
}

}  // namespace
}  // namespace Ryn::Testing
