#include "ryn/view/decorators.h"

#include <gtest/gtest.h>

#include <string>

#include "ryn/util/enumerate.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/view/recursive_decoration.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Bare = View::RecursiveDecoration::UnitDecorator<View::HideTraitsUnit>;

TEST(Decorators, ChangeOnlyTheTraitsOfTheTopUnit) {
  const Tree value = Composite({{"p", Tree(1).With("N")}});
  const Tree tree = value.With("N").With("M", Tree(1).With("N")).With("N", 2).With("O");
  const View::ExcludeTraitUnit excluded(tree, Title(std::string("N")));
  EXPECT_EQ(Tree(excluded), value.With("M", Tree(1).With("N")).With("O"));
  EXPECT_EQ(Tree(View::SieveTraitsUnit(tree, Title("N"), View::SieveTraits::Mode::KeepNamed)),
            value.With("N").With("N", 2));
  EXPECT_EQ(Tree(View::HideTraitsUnit(tree)), value);

  EXPECT_FALSE(Util::HasTrait(excluded, Title("N")));
  EXPECT_TRUE(Util::HasTrait(excluded, Title("M")));
  EXPECT_FALSE(Util::HasTrait(View::HideTraitsUnit(tree), Title("M")));
}

TEST(Decorators, ASieveStopsWhenAskedAndNotAtADroppedTrait) {
  const Tree tree = Nil().With("a").With("b").With("c");
  std::string seen;
  Util::ForEachTrait(View::ExcludeTraitUnit(tree, Title("a")), [&](const View::Trait& trait) {
    seen += trait.GetName().GetText();
    return true;
  });
  EXPECT_EQ(seen, "b");
}

TEST(RecursiveDecoration, HidesTraitsAtEveryDepthAndPassesEveryKindOn) {
  std::vector<Tree> marked;
  for (const Tree& tree : OneOfEachKind())
    marked.push_back(tree.With("t"));
  const Tree tree = Composite({{"p", Array(ArrayOf(marked).With("t")).With("t")}}).With("t");
  EXPECT_EQ(Tree(Bare(tree)), Composite({{"p", Array(ArrayOf(OneOfEachKind()))}}));
}

TEST(RecursiveDecoration, EveryWayToAnElementIsDecorated) {
  const Tree tree = Array(Tree(1).With("t"), Tree(2).With("t"), Tree(3).With("t"));
  std::vector<Tree> seen;
  auto collect = MakeProcessor<const View::Unit>([&](const View::Unit& element) {
    seen.emplace_back(element);
    return true;
  });
  Util::WithExpectedValue<Kind::Array>(Bare(tree), [&](const View::ArrayValue& array) {
    EXPECT_FALSE(array.IsEmpty());
    EXPECT_EQ(array.GetSize(), 3U);
    array.GetBack(collect);
    array.GetAt(1, collect);
    array.GetFront(collect);
    array.ForEach(collect);
    EXPECT_EQ(CodeRaisedBy([&] { array.GetAt(3, collect); }), 0xFA000FU);
  });
  EXPECT_EQ(ArrayOf(seen), Array(3, 2, 1, 1));
}

TEST(RecursiveDecoration, FindIsDecoratedAndTheEnumeratorIsEmpty) {
  const Tree tree = Composite({{"a", Tree(1).With("t")}});
  std::vector<Member> seen;
  const auto collect = [&](const View::Property& property) {
    seen.push_back({property.GetName().GetText(), property.GetValue()});
  };
  Util::WithExpectedValue<Kind::Composite>(Bare(tree), [&](const View::CompositeValue& composite) {
    EXPECT_TRUE(Util::WithProperty(composite, Title("a"), collect));
    EXPECT_FALSE(Util::WithProperty(composite, Title("b"), collect));
    EXPECT_FALSE(composite.GetEnumerator().IsValid());
  });
  EXPECT_EQ(CompositeOf(seen), Composite({{"a", 1}}));
}

}  // namespace
}  // namespace Ryn::Testing
