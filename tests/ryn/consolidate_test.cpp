#include "ryn/util/consolidate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ryn/own_holders.h"
#include "ryn/relocation.h"
#include "ryn/util/property_utils.h"

#include "tests/ryn/tree_forms.h"

namespace Ryn::Testing {
namespace {

constexpr Fails WrongKind{0xFA0011};
constexpr Fails NotAComposite{0xFA000A};

Tree InProperty(const Tree& tree) { return Composite({{"p", tree}}); }
Tree InElement(const Tree& tree) { return Array(tree); }

TEST(Consolidate, OutcomeDependsOnBothKindsAndThePlace) {
  const Tree array = Array(1, 2);
  const Tree composite = Composite({{"a", 1}});
  const Tree other = Composite({{"b", 5}});
  const Tree both = Composite({{"a", 1}, {"b", 5}});
  const struct {
    const char* name;
    Tree base, source;
    Outcome atRoot, inProperty, inElement;
  } rows[] = {
      {"nil, nil", Nil(), Nil(), Nil(), Nil(), Nil()},
      {"nil, plain", Nil(), 5, 5, 5, WrongKind},
      {"nil, array", Nil(), array, array, array, WrongKind},
      {"nil, composite", Nil(), other, other, other, WrongKind},
      {"plain, nil", 1, Nil(), 1, WrongKind, WrongKind},
      {"plain, same kind", 1, 5, 1, 5, 5},
      {"plain, other kind", 1, SDWord(5), 1, WrongKind, WrongKind},
      {"plain, array", 1, Array(5, Array(6), other), WrongKind, 1, WrongKind},
      {"plain, empty array", 1, Array(), WrongKind, 1, WrongKind},
      {"plain, composite", 1, other, NotAComposite, WrongKind, WrongKind},
      {"plain, empty composite", 1, Composite(), 1, WrongKind, WrongKind},
      {"array, nil", array, Nil(), WrongKind, array, array},
      {"array, plain", array, 5, WrongKind, array, array},
      {"array, shorter array", array, Array(5), Array(5, 2), Array(5, 2), Array(1, 2, 5)},
      {"array, longer array", array, Array(5, 6, 7), Array(5, 6, 7), Array(5, 6, 7), Array(1, 2, 5, 6, 7)},
      {"array, composite", array, other, WrongKind, NotAComposite, NotAComposite},
      {"array, empty composite", array, Composite(), WrongKind, array, array},
      {"empty array, array", Array(), Array(array, "x"), Array(array, "x"), Array(array, "x"), Array(array, "x")},
      {"composite, nil", composite, Nil(), composite, composite, composite},
      {"composite, plain", composite, 5, composite, composite, composite},
      {"composite, array", composite, Array(5, other), WrongKind, composite, composite},
      {"composite, composite", composite, other, both, both, both},
  };

  for (const auto& row : rows) {
    const auto placed = [&](const char* name, Tree (*place)(const Tree&), const Outcome& outcome) {
      const Tree* tree = std::get_if<Tree>(&outcome);
      return PairCase{name, place(row.base), place(row.source), tree ? Outcome(place(*tree)) : outcome};
    };
    SCOPED_TRACE(row.name);
    ExpectOutcomes(Util::Consolidate, {{"at the root", row.base, row.source, row.atRoot},
                                       placed("in a property", InProperty, row.inProperty),
                                       placed("in an element", InElement, row.inElement)});
  }
}

TEST(Consolidate, AssignsEveryPlainKind) {
  const Tree base = Array(false, Byte(0), SByte(0), Word(0), SWord(0), 0, SDWord(0), QWord(0), SQWord(0), 0.0, Blob(),
                          Guid(0), "", Error(0));
  const std::vector<Tree> kinds = OneOfEachKind();
  const Tree source = ArrayOf({kinds.begin() + 1, kinds.end() - 2});
  ExpectOutcomes(Util::Consolidate, {{"boolean to error", base, source, source}});
}

TEST(Consolidate, GoesOnInStepAfterNestedUnits) {
  ExpectOutcomes(Util::Consolidate,
                 {
                     {"elements", Array(Array(1), Composite({{"a", Array(1, 2)}}), 3),
                      Array(Array(Array(2)), Composite({{"a", Array(5)}}), 4, Array(9)),
                      Array(Array(1, Array(2)), Composite({{"a", Array(5, 2)}}), 4, Array(9))},
                     {"properties", Composite({{"a", Nil()}, {"b", 1}, {"c", Array(1)}, {"d", "kept"}}),
                      Composite({{"a", Array(Array(1))}, {"b", Array(7)}, {"c", Array(2)}, {"e", Nil()}}),
                      Composite({{"a", Array(Array(1))}, {"b", 1}, {"c", Array(2)}, {"d", "kept"}, {"e", Nil()}})},
                 });
}

TEST(Consolidate, TraitsOfTheSourceJoinThoseOfTheBase) {
  const auto old = [](const Tree& tree) { return tree.With("k", 1).With("same"); };
  const auto fresh = [](const Tree& tree) { return tree.With("k", Array(2).With("deep")).With("same"); };
  ExpectOutcomes(
      Util::Consolidate,
      {
          {"root that keeps its value", old(3), fresh(9), fresh(old(3))},
          {"root array", old(Array(1)), fresh(Array(2)), fresh(old(Array(2)))},
          {"assigned property", InProperty(old(3)), InProperty(fresh(9)), InProperty(fresh(old(9)))},
          {"unchanged property", InProperty(old(3)), InProperty(fresh(Array(fresh(9)))), InProperty(fresh(old(3)))},
          {"new property", Composite(), InProperty(fresh(9)), InProperty(fresh(9))},
          {"nil element", Array(old(Nil())), Array(fresh(Nil())), Array(fresh(old(Nil())))},
          {"replaced nil root loses its own", old(Nil()), fresh(Composite()), fresh(Composite())},
          {"replaced nil property loses its own", InProperty(old(Nil())), InProperty(Nil()), InProperty(Nil())},
      });
}

TEST(ConsolidateInto, PatchesTheBaseInPlace) {
  Construction::UnitPtr base = InProperty(1).Copy();
  const View::Unit* address = base.get();
  const Tree result = Util::ConsolidateInto(std::move(base), InProperty(2), Factory());
  EXPECT_EQ(result.Get(), address);
  EXPECT_EQ(result, InProperty(2));
}

TEST(ConsolidateInto, NoBaseGivesTheSource) {
  for (const Tree& source : OneOfEachKind())
    EXPECT_EQ(Tree(Util::ConsolidateInto(nullptr, source.With("k"), Factory())), source.With("k"));
}

// A caller may hold the addresses of the base's units, so consolidation moves none of them, however scattered in memory
// the lists that it adds to lie: neither the root's nor those of a unit inside it.
TEST(ConsolidateInto, MovesNoUnitOfTheBase) {
  constexpr unsigned Count = 70;
  Construction::UnitPtr base = Composite().Copy();
  Construction::UnitPtr inner = Composite().Copy();
  std::vector<Member> added;
  for (unsigned i = 0; i < Count; ++i) {
    const unsigned scattered = i * 17 % Count;
    for (Construction::Unit* unit : {base.get(), inner.get()}) {
      Util::AddProperty(*unit, Title("n" + std::to_string(scattered)), Tree(scattered).Copy(), Factory());
      unit->GetTraits().Add(Factory().CreateTrait(Title("t"), Tree(scattered).Copy()));
    }
    added.push_back({"n" + std::to_string(i) + "x", i});
  }
  Util::AddProperty(*base, Title("c"), std::move(inner), Factory());
  const auto placesOf = [](const Construction::Unit& unit) {
    std::vector<std::pair<const void*, const void*>> places;
    for (const auto* property : AsOwn<Object<CompositeValueHolder>>(unit)->GetHolder().GetItems())
      places.emplace_back(property, &property->GetValue());
    for (const auto* trait : AsOwn<TraitsHolder>(unit.GetTraits())->GetItems())
      places.emplace_back(trait, &trait->GetValue());
    std::ranges::sort(places);
    return places;
  };
  const auto scattered = [](const Construction::Unit& unit) {
    return LiesScattered(AsOwn<Object<CompositeValueHolder>>(unit)->GetHolder().GetItems()) &&
           LiesScattered(AsOwn<TraitsHolder>(unit.GetTraits())->GetItems());
  };
  const Construction::Unit& c = Util::FindProperty(*base, Title("c"))->GetValue();
  ASSERT_TRUE(scattered(*base));
  ASSERT_TRUE(scattered(c));
  const auto rootWas = placesOf(*base);
  const auto innerWas = placesOf(c);

  Tree source = CompositeOf(added);
  for (unsigned i = 0; i < Count; ++i)
    source = source.With("t", Tree(i + Count));
  source = CompositeOf({{"c", source}, {"n0y", 0}});
  for (unsigned i = 0; i < Count; ++i)
    source = source.With("t", Tree(i + Count));
  const Construction::UnitPtr result = Util::ConsolidateInto(std::move(base), source, Factory());
  ASSERT_EQ(&Util::FindProperty(*result, Title("c"))->GetValue(), &c);
  EXPECT_TRUE(std::ranges::includes(placesOf(*result), rootWas));
  EXPECT_TRUE(std::ranges::includes(placesOf(c), innerWas));
  EXPECT_EQ(placesOf(c).size(), innerWas.size() + 2 * Count);
}

}  // namespace
}  // namespace Ryn::Testing
