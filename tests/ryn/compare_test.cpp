// Comparison and equality on chosen cases. compare_rules_test.cpp checks random ones.
#include "ryn/util/compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ryn/util/equality.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

void ExpectOrder(const Tree& left, const Tree& right, int order) {
  const Construction::UnitPtr other = right.Copy();  // So that no unit meets itself.
  const auto shown = [&] { return testing::PrintToString(left) + "\nagainst" + testing::PrintToString(right); };
  EXPECT_EQ(Util::CompareUnits(left, *other), order) << shown();
  EXPECT_EQ(Util::CompareUnits(*other, left), -order) << shown();
  EXPECT_EQ(Util::UnitLess(left, *other), order < 0) << shown();
  EXPECT_EQ(Util::UnitsEqual(left, *other), order == 0) << shown();
  EXPECT_EQ(Util::UnitsEqual(*other, left), order == 0) << shown();
}

void ExpectAscending(const std::vector<Tree>& trees) {
  for (std::size_t i = 0; i < trees.size(); ++i)
    for (std::size_t j = i; j < trees.size(); ++j)
      ExpectOrder(trees[i], trees[j], i == j ? 0 : -1);
}

TEST(Compare, KindsComeFirstAndThenValues) {
  const auto guid = [](Kind::Guid value) { return Value(value); };
  // clang-format off
  ExpectAscending({
      Nil(), false, true,
      Byte(1), Byte(200), SByte(-128), SByte(1),
      Word(1), Word(0x8000), SWord(-32768), SWord(1),
      1, 0x80000000U, SDWord(INT32_MIN), SDWord(1),
      QWord(1), QWord(1ULL << 32), QWord(1ULL << 63), SQWord(INT64_MIN), SQWord(1),
      -Infinity, -0.5, 0.25, Infinity,
      Blob(), Blob({1, 2}), Blob({1, 2, 0}), Blob({2}), Blob({0x80}),
      guid({0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}), guid({0, 0, 0, {0x80}}), guid({0, 0, 1, {}}), guid({0, 0, 0x8000, {}}),
      guid({0, 1, 0, {}}), guid({0, 0x8000, 0, {}}), guid({1, 0, 0, {}}), guid({0x80000000, 0, 0, {}}),
      "", "B", "a", Value(Kind::String(u"a\0", 2)), "ab", "b", u"\u0100", u"\U0001F600", u"\uFF01",
      Error(0), Error(1), Error(0x80000000),
      Array(), Array(5), Array(Tree(5).With("t")), Array(1, 1), Array(1, 2), Array(2, 0),
      Composite(),
  });
  // clang-format on
  ExpectOrder(0.0, -0.0, 0);
}

TEST(Compare, UnmatchedNamesOutrankValues) {
  ExpectAscending({Composite({{"x", 1}, {"y", 9}}), Composite({{"x", 2}, {"y", 0}})});
  ExpectAscending({Composite({{"a", 9}}), Composite({{"a", 0}, {"x", 0}})});
  ExpectAscending({Composite({{"a", 9}, {"x", 0}}), Composite({{"a", 0}, {"y", 0}})});
}

TEST(Compare, TheOrderOfCompositesKeepsItsCycle) {
  const Tree az = Composite({{"a", 0}, {"z", 0}});
  const Tree b = Composite({{"b", 0}});
  const Tree ab = Composite({{"a", 0}, {"b", 0}});
  ExpectOrder(az, b, -1);
  ExpectOrder(b, ab, -1);
  ExpectOrder(ab, az, -1);
}

TEST(Compare, TheEmptyNameIsTheLeastName) {
  ExpectAscending({Composite(), Composite({{"", 9}}), Composite({{"a", 0}})});
  ExpectAscending({Composite({{"a", 9}}), Composite({{"", 0}, {"a", 0}})});
  ExpectAscending({Composite({{"", 0}, {"z", 0}}), Composite({{"a", 0}})});
  EXPECT_EQ(Nil().With("t", Composite()).With("t", Composite({{"", 0}})).Copy()->GetTraits().Remove(Title("t")), 2U);
}

TEST(Compare, TraitsDecideAfterTheValue) {
  ExpectAscending(
      {1, Tree(1).With("a", 1), Tree(1).With("a", Tree(1).With("own")), Tree(1).With("a", 2), Tree(1).With("b", 0), 2});
  ExpectAscending({Nil().With("a", 2), Nil().With("a", 1).With("a", 2), Nil().With("a", 2).With("b")});
}

TEST(Compare, ANaNIsGreaterBothWaysAndEqualsOnlyItsOwnUnit) {
  const Tree nan = NaN;
  for (const Tree& other : {Tree(NaN), Tree(Infinity), Tree(0.0).With("t")}) {
    EXPECT_EQ(Util::CompareUnits(nan, other), 1);
    EXPECT_EQ(Util::CompareUnits(other, nan), 1);
    EXPECT_FALSE(Util::UnitsEqual(nan, other));
  }
  EXPECT_EQ(Util::CompareUnits(nan, nan), 0);
  EXPECT_TRUE(Util::UnitsEqual(nan, nan));
  EXPECT_EQ(Util::CompareValues(nan, nan), 1);
  EXPECT_FALSE(Util::UnitValuesEqual(nan, nan));

  const Tree holder = Array(nan).With("s", nan).With("t", nan);
  EXPECT_TRUE(Util::UnitValuesEqual(holder, holder));
  EXPECT_TRUE(Util::TraitsEqual(holder, holder));
  EXPECT_EQ(Util::CompareTraits(holder, holder), 0);
}

TEST(Compare, NoUnitIsLessThanAny) {
  EXPECT_EQ(Util::CompareUnitsOrNull(nullptr, nullptr), 0);
  EXPECT_EQ(Util::CompareUnitsOrNull(nullptr, Nil().Get()), -1);
  EXPECT_EQ(Util::CompareUnitsOrNull(Nil().Get(), nullptr), 1);
  EXPECT_EQ(Util::CompareUnitsOrNull(Tree(1).Get(), Tree(2).Get()), -1);
}

}  // namespace
}  // namespace Ryn::Testing
