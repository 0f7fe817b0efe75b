#include "ryn/util/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ryn/util/value_getter.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Operation = void (*)(Modification::Unit&, const View::Unit&);

Tree Result(Operation operation, const Tree& target, const Tree& operand) {
  Construction::UnitPtr unit = target.Copy();
  operation(*unit, operand);
  return unit;
}

template <class T>
void ExpectIntegerRules() {
  const Tree min = Value(std::numeric_limits<T>::min());
  const Tree max = Value(std::numeric_limits<T>::max());
  const auto of = [](int number) { return Value(static_cast<T>(number)); };
  EXPECT_EQ(Result(Util::Increment, of(12), of(10)), of(22));
  EXPECT_EQ(Result(Util::Decrement, of(12), of(10)), of(2));
  EXPECT_EQ(Result(Util::BitwiseAnd, of(-4), of(-7)), of(-8));
  EXPECT_EQ(Result(Util::BitwiseOr, of(-4), of(6)), of(-2));
  EXPECT_EQ(Result(Util::Increment, max, of(1)), min);
  EXPECT_EQ(Result(Util::Decrement, min, of(1)), max);
}

TEST(Arithmetic, IntegersWrapAtTheirOwnWidth) {
  ExpectIntegerRules<Kind::Byte>();
  ExpectIntegerRules<Kind::SByte>();
  ExpectIntegerRules<Kind::Word>();
  ExpectIntegerRules<Kind::SWord>();
  ExpectIntegerRules<Kind::DWord>();
  ExpectIntegerRules<Kind::SDWord>();
  ExpectIntegerRules<Kind::QWord>();
  ExpectIntegerRules<Kind::SQWord>();
}

TEST(Arithmetic, DoublesAreStoredAsTheyCome) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Result(Util::Increment, 1.5, 2.25), 3.75);
  EXPECT_EQ(Result(Util::Decrement, 1.5, 2.25), -0.75);
  EXPECT_TRUE(std::isnan(Util::GetValue<double>(Result(Util::Decrement, infinity, infinity))));
}

TEST(Arithmetic, TraitsPlayNoPartAndAUnitMayBeItsOwnOperand) {
  const Construction::UnitPtr unit = Tree(3).With("t").Copy();
  Util::Increment(*unit, Tree(1).With("other"));
  Util::Increment(*unit, *unit);
  EXPECT_EQ(Tree(*unit), Tree(8).With("t"));
}

TEST(Arithmetic, EveryOtherPairIsRefusedAndLeavesTheTarget) {
  const struct {
    Operation operation;
    std::size_t lastKind;
  } operations[] = {{Util::Increment, 10}, {Util::Decrement, 10}, {Util::BitwiseAnd, 9}, {Util::BitwiseOr, 9}};
  const std::vector<Tree> kinds = OneOfEachKind();
  for (const auto& o : operations) {
    for (std::size_t i = 0; i < KindCount; ++i) {
      for (std::size_t j = 0; j < KindCount; ++j) {
        if (i == j && i >= 2 && i <= o.lastKind)
          continue;
        const Construction::UnitPtr unit = kinds[i].Copy();
        EXPECT_EQ(CodeRaisedBy([&] { o.operation(*unit, kinds[j]); }), 0xFA000CU) << i << " with " << j;
        EXPECT_EQ(Tree(*unit), kinds[i]);
      }
    }
  }
}

}  // namespace
}  // namespace Ryn::Testing
