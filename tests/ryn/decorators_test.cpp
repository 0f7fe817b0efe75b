#include "ryn/view/decorators.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ryn/util/enumerate.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/view/recursive_decoration.h"
#include "tests/ryn/foreign_unit.h"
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

// A sieve told that every trait inside our collection is ours hands out the same traits, in the same order, stopping
// where it is asked to, for every name and both modes, and reads only a few of those that it hides: here the hidden
// ones count their reads, which a unit ours throughout would not show.
TEST(Decorators, ASieveOverTraitsOfOursAloneShowsTheSameAndSkipsWhatItHides) {
  int reads = 0;
  Construction::UnitPtr unit = Nil().Copy();
  for (const char* name : {"a", "c", "m", "z"}) {
    for (int i = 0; i < 3; ++i)
      unit->GetTraits().Add(Factory().CreateTrait(Title(name), Tree(i).Copy()));
  }
  for (int i = 0; i < 1000; ++i) {
    Construction::TraitPtr hidden = Factory().CreateTrait(Title("h"), Tree(i).Copy());
    unit->GetTraits().Add(std::make_unique<CountedTrait>(std::move(hidden), reads));
  }
  const auto seen = [&](const char* name, View::SieveTraits::Mode mode, bool oursAlone, std::size_t stopAfter,
                        const char* named) {
    const View::SieveTraitsUnit sieve(*unit, Title(name), mode, oursAlone);
    std::vector<const View::Trait*> traits;
    const auto keep = [&](const View::Trait& trait) {
      traits.push_back(&trait);
      return traits.size() == stopAfter;
    };
    if (named != nullptr)
      Util::ForEachTraitNamed(sieve, Title(named), keep);
    else
      Util::ForEachTrait(sieve, keep);
    return traits;
  };
  for (const auto mode : {View::SieveTraits::Mode::DropNamed, View::SieveTraits::Mode::KeepNamed}) {
    for (const char* name : {"h", "a", "m", "z", "x"}) {
      for (const std::size_t stopAfter : {std::size_t{1}, std::size_t{4}, std::size_t{2000}}) {
        for (const char* named : {static_cast<const char*>(nullptr), "h", "m", "x"}) {
          SCOPED_TRACE(testing::Message() << name << " " << stopAfter << " " << (named ? named : "-"));
          const std::vector<const View::Trait*> plain = seen(name, mode, false, stopAfter, named);
          reads = 0;
          EXPECT_EQ(seen(name, mode, true, stopAfter, named), plain);
          if (std::string(name) == "h" && mode == View::SieveTraits::Mode::DropNamed) {
            EXPECT_LT(reads, 40);
          }
        }
      }
    }
  }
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
