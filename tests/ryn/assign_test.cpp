#include "ryn/util/assign.h"

#include <gtest/gtest.h>

#include "ryn/util/path_utils.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

void ExpectRefusal(const Tree& target, const Tree& source, std::uint32_t code) {
  const Construction::UnitPtr unit = target.Copy();
  EXPECT_EQ(CodeRaisedBy([&] { Util::AssignUnit(*unit, source, Factory()); }), code);
  EXPECT_EQ(Tree(*unit), target);
}

TEST(Assign, TakesEveryKindFromItsOwnKindOnly) {
  const std::vector<Tree> targets = {Nil(),
                                     false,
                                     Byte(0),
                                     SByte(0),
                                     Word(0),
                                     SWord(0),
                                     0,
                                     SDWord(0),
                                     QWord(0),
                                     SQWord(0),
                                     0.0,
                                     Blob(),
                                     Guid(0),
                                     "",
                                     Error(0),
                                     Array(),
                                     Composite({{"a", 0}})};
  const std::vector<Tree> sources = OneOfEachKind();
  for (std::size_t i = 0; i < KindCount; ++i) {
    for (std::size_t j = 0; j < KindCount; ++j)
      if (i != j)
        ExpectRefusal(targets[i], sources[j], 0xFA0011);
    const Construction::UnitPtr unit = targets[i].Copy();
    Util::AssignUnit(*unit, sources[i], Factory());
    EXPECT_EQ(Tree(*unit), sources[i]);
  }
}

TEST(Assign, WritesValuesAndKeepsTheTargetsShape) {
  const Tree element = Composite({{"new", 1}}).With("own");
  const struct {
    const char* name;
    Tree target, source, expected;
  } cases[] = {
      {"further traits stay", Tree(5).With("s").With("t", 1), Tree(7).With("t", 1), Tree(7).With("s").With("t", 1)},
      {"further properties stay", Composite({{"a", Tree(1).With("t")}, {"b", 2}}), Composite({{"a", 9}}),
       Composite({{"a", Tree(9).With("t")}, {"b", 2}})},
      {"elements are replaced whole", Array(Composite({{"old", 1}}), 2).With("t"), Array(element),
       Array(element).With("t")},
      {"an empty source empties", Composite({{"a", Array(1, 2)}}), Composite({{"a", Array()}}),
       Composite({{"a", Array()}})},
  };
  for (const auto& c : cases) {
    const Construction::UnitPtr unit = c.target.Copy();
    Util::AssignUnit(*unit, c.source, Factory());
    EXPECT_EQ(Tree(*unit), c.expected) << c.name;
  }
}

TEST(Assign, KeepsTheTargetsUnitObjects) {
  const Construction::UnitPtr target = Nest(Nesting::Composites, 2, 1);
  const Construction::Unit* inner = Util::GetBranch("n.n", target.get());
  Util::AssignUnit(*target, *Nest(Nesting::Composites, 2, 2), Factory());
  ASSERT_EQ(Util::GetBranch("n.n", target.get()), inner);
  EXPECT_EQ(Tree(*inner), 2);
}

TEST(Assign, ReportsTheFirstRefusalAndWritesNothing) {
  const Tree target = Composite({{"a", Array(1)}, {"b", Composite({{"c", Tree(2).With("t", 1)}})}});
  const auto with = [](const Tree& b) { return Composite({{"a", Array(9)}, {"b", b}}); };
  const struct {
    const char* name;
    Tree source;
    std::uint32_t code;
  } cases[] = {
      {"traits come before kinds", Tree("text").With("t"), 0xFA0012},
      {"also in a property", with(Tree("text").With("t")), 0xFA0012},
      {"a trait with another value", with(Composite({{"c", Tree(9).With("t", 2)}})), 0xFA0012},
      {"another kind deep down", with(Composite({{"c", SDWord(9)}})), 0xFA0011},
      {"a further property deep down", with(Composite({{"c", 9}, {"d", 9}})), 0xFA0010},
      {"an earlier property's depths come first", Composite({{"b", Composite({{"c", Nil()}})}, {"z", 9}}), 0xFA0011},
      {"an earlier missing name comes first", Composite({{"A", 9}, {"a", Nil()}}), 0xFA0010},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusal(target, c.source, c.code);
  }
}

}  // namespace
}  // namespace Ryn::Testing
