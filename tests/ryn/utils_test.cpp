// The small helpers over kinds, values, arrays, properties and traits. Their errors are in raising_sites_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory_resource>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ryn/own_holders.h"
#include "ryn/traits_holder.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/serialize.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/raised.h"
#include "tests/support/run_on_thread.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

const Title T = Title::FromLiteral("t");

using Bytes = std::vector<unsigned char>;

Bytes Stored(const View::Unit& unit) {
  Bytes bytes;
  Util::SerializeUnit(unit, bytes);
  return bytes;
}

// Composites whose order has a cycle.
std::vector<Tree> Cycle() {
  return {Composite({{"a", 0}, {"b", 0}}), Composite({{"a", 0}, {"z", 0}}), Composite({{"b", 0}}),
          Composite({{"b", 0}, {"z", 0}})};
}

// More traits than go straight into a list, under names that repeat among units that are not plain: composites whose
// order has a cycle, numbers beside a NaN, and units with traits of their own, whose comparison takes memory.
Tree ManyTraits() {
  const std::vector<Tree> cycle = Cycle();
  const Tree numbers[] = {0, 5, 2, 7, std::nan(""), 1, 1.5, 3};
  Tree tree = Composite({{"p", 1}});
  for (int i = 0; i < 8; ++i) {
    tree = tree.With("c", cycle[i % 4].With("own", i % 3))
               .With("n", numbers[i])
               .With("t", Tree(i % 2).With("own", Array(i)).With("own", Composite({{"p", i / 2}})));
  }
  return tree;
}

// It shares some traits with the source.
Tree CopyTarget() {
  return Tree("x")
      .With("c", Composite({{"b", 0}}).With("own", 2))
      .With("n", 3)
      .With("u")
      .With("t", Tree(1).With("own", Array(1)).With("own", Composite({{"p", 0}})));
}

// What the target stores after adding none of the source's traits, then the first, and so on, one by one.
std::vector<Bytes> AddedOneByOne(const Tree& target, const Tree& source) {
  const Construction::UnitPtr unit = target.Copy();
  std::vector<Bytes> stored{Stored(*unit)};
  Util::ForEachTrait(source, [&](const View::Trait& trait) {
    Util::AddTraitCopy(*unit, trait.GetName(), trait.GetValue(), Factory());
    stored.push_back(Stored(*unit));
  });
  return stored;
}

// How many of the source's traits had been added, one by one, when the target stored this.
std::size_t AddedBefore(const std::vector<Bytes>& oneByOne, const Bytes& stored) {
  return std::ranges::find(oneByOne, stored) - oneByOne.begin();
}

TEST(Kinds, HaveTheirIndexAndName) {
  const char16_t* const names[] = {u"nil",   u"boolean", u"byte",  u"sbyte",  u"word",     u"sword",
                                   u"dword", u"sdword",  u"qword", u"sqword", u"double",   u"blob",
                                   u"guid",  u"string",  u"error", u"array",  u"composite"};
  const std::vector<Tree> kinds = OneOfEachKind();
  for (std::size_t i = 0; i < KindCount; ++i) {
    const ValueTypeIndex index = Util::GetValueTypeIndex(kinds[i]);
    EXPECT_EQ(static_cast<std::size_t>(index), i);
    EXPECT_EQ(Util::GetValueTypeName(index), names[i]);
    EXPECT_EQ(Util::IsArray(kinds[i]), i == 15);
    EXPECT_EQ(Util::IsComposite(kinds[i]), i == 16);
    EXPECT_EQ(Util::IsContainer(kinds[i]), i >= 15);
    EXPECT_EQ(Util::SameValueType(kinds[i], Tree(0)), i == 6);
  }
}

TEST(Kinds, AUnitThatShowsNoValueHasNone) {
  struct Silent final : View::Unit {
    void Accept(View::UnitReader&) const override {}
    const View::Traits& GetTraits() const override { return (*nil).GetTraits(); }

    Tree nil = Nil();
  } const silent;
  EXPECT_EQ(static_cast<int>(Util::GetValueTypeIndex(silent)), 17);
  EXPECT_FALSE(Util::IsContainer(silent));
}

TEST(Getters, LendTheUnitsOwnValueOrTheFailSafe) {
  const Construction::UnitPtr unit = Tree("text").Copy();
  const Kind::String failSafe;
  const Kind::String& own = Util::ExpectValue<Kind::String>(*unit).GetValue();
  const auto address = [](const Kind::String& text) { return &text; };
  EXPECT_EQ(Util::ReadValue<Kind::String>(*unit, address), &own);
  EXPECT_EQ(Util::ReadValueOr(*unit, failSafe, address), &own);
  EXPECT_EQ(Util::ReadValueOr(Nil(), failSafe, address), &failSafe);
  EXPECT_EQ(Util::GetValue<Kind::String>(*unit), own);
  EXPECT_EQ(Util::GetValueOr(Nil(), Kind::String(u"fail-safe")), u"fail-safe");
  EXPECT_EQ(Util::GetValueOr(SDWord(-1), 7), -1);
  EXPECT_EQ(Util::GetValueOr(Tree(1), 7), 7);
}

TEST(Getters, CastsFindOnlyTheirOwnKind) {
  const Construction::UnitPtr array = Array().Copy();
  EXPECT_EQ(Util::CastValue<Kind::Array>(*array), &GetArrayValue(*array));
  EXPECT_EQ(Util::CastValue<Kind::Composite>(*array), nullptr);
  EXPECT_FALSE(Util::WithValue<Kind::Composite>(*array, [](const View::CompositeValue&) { ADD_FAILURE(); }));
}

TEST(Copy, OfAValueDropsOnlyTheTopTraits) {
  for (const Tree& value : OneOfEachKind()) {
    const Tree marked = value.With("t", value);
    for (const Tree& bare : {value, Array(marked), Composite({{"p", marked}})}) {
      const Tree source = bare.With("top");
      EXPECT_EQ(Tree(Util::CopyUnitValue(source, Factory())), bare);
      View::VisitValue(source, [&](const auto& shown) { EXPECT_EQ(Tree(Util::CopyValue(shown, Factory())), bare); });
    }
  }
}

TEST(ArrayUtils, ReachTheElementsOfAnArray) {
  const Construction::UnitPtr array = Array(Tree(1).With("t")).Copy();
  AppendArrayElement(*array, Tree(2).Copy());
  EXPECT_EQ(GetArraySize(*array), 2U);
  EXPECT_EQ(Tree(*GetArrayElement(*array, 1)), 2);
  EXPECT_EQ(GetArrayElement(std::as_const(*array), 1), GetArrayElement(*array, 1));

  EXPECT_TRUE(ArrayIncludes(*array, Tree(1).With("t")));
  EXPECT_FALSE(ArrayIncludes(*array, Tree(1)));
  EXPECT_TRUE(ArrayIncludesValue(*array, Tree(1).With("other")));
  EXPECT_FALSE(ArrayIncludesValue(*array, SDWord(1)));

  std::vector<Tree> seen;
  auto collect = MakeProcessor<const View::Unit>([&](const View::Unit& element) { seen.emplace_back(element); });
  ForEachArrayElement(*array, collect);
  EXPECT_EQ(ArrayOf(seen), Array(Tree(1).With("t"), 2));
}

TEST(ArrayUtils, QueriesFindNothingInAnotherKind) {
  const Tree tree = Composite({{"0", 1}});
  const Construction::UnitPtr unit = tree.Copy();
  AppendArrayElement(*unit, Nil().Copy());
  EXPECT_EQ(Tree(*unit), tree);
  EXPECT_EQ(GetArraySize(tree), 0U);
  EXPECT_EQ(GetArrayElement(tree, 0), nullptr);
  EXPECT_EQ(GetArrayElement(*unit, 0), nullptr);
  EXPECT_FALSE(ArrayIncludes(tree, Tree(1)));
  EXPECT_FALSE(ArrayIncludesValue(tree, Tree(1)));
}

TEST(PropertyUtils, AddFindAndDelete) {
  const Title a("a"), b("b"), c("c");
  const Construction::UnitPtr unit = Composite({{"a", Tree(1).With("old")}, {"c", 3}}).Copy();
  Construction::CompositeValue& value = Util::ExpectValue<Kind::Composite>(*unit);
  Util::AddProperty(*unit, a, Tree(2).Copy(), Factory());
  Util::AddNilProperty(value, b, Factory());
  for (int twice = 0; twice < 2; ++twice) {
    Util::AddNilTraitToProperty(value, b, T, Factory());
    Util::DeleteProperty(*unit, c);
  }
  EXPECT_EQ(Tree(*unit), Composite({{"a", 2}, {"b", Nil().With("t")}}));

  const View::Property* found = &Util::GetProperty(*unit, a);
  EXPECT_EQ(Tree(found->GetValue()), 2);
  EXPECT_EQ(&Util::GetProperty(value, a), found);
  EXPECT_EQ(Util::FindProperty(std::as_const(*unit), a), found);
  EXPECT_EQ(Util::FindProperty(*unit, c), nullptr);
  EXPECT_EQ(Util::FindPropertyInValue(value, c), nullptr);
  EXPECT_TRUE(Util::HasProperty(*unit, a) && Util::HasProperty(value, a));
  EXPECT_FALSE(Util::HasProperty(*unit, c) || Util::HasProperty(value, c));
  EXPECT_TRUE(Util::PropertyHasTrait(value, b, T));
  EXPECT_FALSE(Util::PropertyHasTrait(value, a, T));
}

TEST(TraitUtils, PresenceTests) {
  const Tree marked = Nil().With("t");
  const struct {
    const char* name;
    Tree tree;
    bool any, own, inTree;
  } cases[] = {
      {"none", Composite({{"t", 1}}), false, false, false},
      {"own", marked, true, true, true},
      {"on a trait's unit", Nil().With("s", marked), true, false, false},
      {"before a miss", Composite({{"a", Composite({{"b", Array().With("t")}})}, {"z", 1}}), false, false, true},
      {"after a miss", Composite({{"a", Composite()}, {"z", marked}}), false, false, true},
      {"inside an array", Array(marked, Composite({{"a", marked}})), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Util::HasAnyTrait(c.tree), c.any) << c.name;
    EXPECT_EQ(Util::HasTrait(c.tree, T), c.own) << c.name;
    EXPECT_EQ(Util::HasTraitInTree(c.tree, T), c.inTree) << c.name;
  }
}

TEST(TraitUtils, ValueTestsIgnoreTheTraitsOfBothUnits) {
  const Tree tree = Nil().With("s", 3).With("t", Tree(1).With("own")).With("t", Tree("abc").With("own")).With("t", "z");
  EXPECT_TRUE(Util::HasTraitWithValue(tree, T, Tree(1).With("other")));
  EXPECT_FALSE(Util::HasTraitWithValue(tree, T, SDWord(1)));
  EXPECT_FALSE(Util::HasTraitWithValue(tree, T, Tree(3)));
  EXPECT_TRUE(Util::HasStringTrait(tree, T, u"abc"));
  EXPECT_FALSE(Util::HasStringTrait(tree, T, u"ab"));
  EXPECT_FALSE(Util::HasStringTrait(tree, T, u""));
  EXPECT_EQ(Tree(Util::GetUniqueTraitByName(tree, Title("s"))), 3);
}

TEST(TraitUtils, OnlyAMarkedArrayIsSearchable) {
  EXPECT_TRUE(Util::IsSearchableArray(Array().With("Searchable", false)));
  EXPECT_FALSE(Util::IsSearchableArray(Composite().With("Searchable")));
  EXPECT_FALSE(Util::IsSearchableArray(Array(Nil().With("Searchable")).With("searchable")));
}

TEST(TraitUtils, RemovalEverywhereSparesTheUnitsOfTraits) {
  const Tree marked = Nil().With("t");
  const Tree spared = Nil().With("s", marked);
  const Construction::UnitPtr unit =
      Composite({{"a", spared.With("t", 1).With("t", 2)}, {"b", Array(marked, Composite({{"c", marked}}))}})
          .With("t")
          .Copy();
  EXPECT_EQ(Util::RemoveTrait(*Tree(*unit).Copy(), T), 1U);
  EXPECT_EQ(Util::RemoveTraitEverywhere(*unit, T), 5U);
  EXPECT_EQ(Tree(*unit), Composite({{"a", spared}, {"b", Array(Nil(), Composite({{"c", Nil()}}))}}));
}

TEST(TraitUtils, CopyTraitsAddsWhatIsMissing) {
  const Construction::UnitPtr target = Tree(1).With("t", 1).With("u").Copy();
  Util::AddNilTrait(*target, Title("v"), Factory());
  Util::CopyTraits(Array().With("t", 1).With("t", Tree(2).With("own")), *target, Factory());
  EXPECT_EQ(Tree(*target), Tree(1).With("t", 1).With("t", Tree(2).With("own")).With("u").With("v"));
}

bool HoldsOnlyPlainTraits(const View::Unit& unit) {
  return AsOwn<TraitsHolder>(unit.GetTraits())->HoldsOnlyPlainTraits();
}

// An adder comes to the list that `Add` gives for one trait after the other, whatever the traits and their order: plain
// ones, arrays of such among them, then a NaN, in an array too, and an array that holds a unit with traits, then
// composites whose order has a cycle, units with traits and arrays of arrays; under few names, and under many. The
// holder knows as well whether all its traits are plain.
TEST(TraitUtils, AnAdderPlacesAsAddingOneAfterTheOther) {
  // The plain ones first, then the NaNs, then the cycle and the others. The two zeros are equal.
  std::vector<Tree> values = {
      1, 2, 1.5, -2.5, 0.0, -0.0, true, false, Nil(), "a", "b", Array(1, 2), Array(1, 3), Array(), Array("a", -0.0)};
  const std::size_t plain = values.size();
  values.insert(values.end(), {std::nan(""), Array(1, std::nan("")), Array(Tree(1).With("own")), Tree(1).With("own"),
                               Array(Array(1))});
  for (const Tree& composite : Cycle())
    values.push_back(composite);
  std::mt19937 random(7);
  for (int round = 0; round < 300 && !HasFailure(); ++round) {
    const std::size_t kinds = std::array{plain, plain + 3, values.size()}[round % 3];
    const unsigned names = round % 2 == 0 ? 3 : 40;
    const auto next = [&] {
      return std::pair(Title("n" + std::to_string(random() % names)), values[random() % kinds]);
    };
    const Construction::UnitPtr oneByOne = Nil().Copy();
    const Construction::UnitPtr added = Nil().Copy();
    for (std::size_t present = random() % 20; present > 0; --present) {
      const auto [name, value] = next();
      Util::AddTraitCopy(*oneByOne, name, value, Factory());
      Util::AddTraitCopy(*added, name, value, Factory());
    }
    Util::TraitAdder adder(*added, Factory());
    for (std::size_t count = random() % 60; count > 0; --count) {
      const auto [name, value] = next();
      Util::AddTraitCopy(*oneByOne, name, value, Factory());
      adder.Add(name, value.Copy());
    }
    adder.Finish();
    EXPECT_EQ(Stored(*added), Stored(*oneByOne)) << "round " << round;
    EXPECT_EQ(HoldsOnlyPlainTraits(*added), HoldsOnlyPlainTraits(*oneByOne)) << "round " << round;
  }
}

// A trait that is not plain and the only one of its name waits with the plain ones, which are sorted, and the holder
// still knows that not all its traits are plain.
TEST(TraitUtils, AnAdderCountsTheTraitsThatAreNotPlain) {
  for (const Tree& odd : {Tree(std::nan("")), Tree(1).With("own"), Composite({{"a", 1}})}) {
    const Construction::UnitPtr unit = Nil().Copy();
    Util::TraitAdder adder(*unit, Factory());
    for (int number = 0; number < 40; ++number)
      adder.Add(T, Tree(40 - number).Copy());
    adder.Add(Title("u"), odd.Copy());
    adder.Finish();
    EXPECT_FALSE(HoldsOnlyPlainTraits(*unit)) << testing::PrintToString(odd);
  }
}

// Arrays of plain units are sorted, but one with traits of its own is not plain: arrays that bear the composites of a
// cycle have an order with a cycle too, and among arrays that are sorted they still take the search of `Add`.
TEST(TraitUtils, AnAdderPlacesArraysWithTraitsAsAddingOneAfterTheOther) {
  std::vector<Tree> values;
  for (int number = 0; number < 40; ++number)
    values.push_back(Array(number));
  for (const Tree& composite : Cycle())
    values.push_back(Array(1).With("t", composite));
  std::mt19937 random(5);
  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    const Construction::UnitPtr oneByOne = Nil().Copy();
    const Construction::UnitPtr added = Nil().Copy();
    Util::TraitAdder adder(*added, Factory());
    for (int count = 0; count < 80; ++count) {
      const Tree& value = values[random() % values.size()];
      Util::AddTraitCopy(*oneByOne, T, value, Factory());
      adder.Add(T, value.Copy());
    }
    adder.Finish();
    EXPECT_EQ(Stored(*added), Stored(*oneByOne)) << "round " << round;
  }
}

// Thousands of traits of one name that are not plain, in scrambled order, among composites whose order has a cycle and
// equal ones that are dropped, added to a unit that holds a thousand of that name already: enough that the placer's
// tree starts with levels of nodes and grows more, splitting nodes at each, where every split must keep the order and
// the counts by which the search finds its probes.
TEST(TraitUtils, AnAdderPlacesThousandsOfTraitsOfOneNameAsAddingOneAfterTheOther) {
  const std::vector<Tree> cycle = Cycle();
  std::mt19937 random(11);
  const Construction::UnitPtr oneByOne = Nil().Copy();
  const Construction::UnitPtr added = Nil().Copy();
  for (int i = 0; i < 1000; ++i) {
    const Tree value = i < 4 ? cycle[i] : Composite({{"a", static_cast<int>(random() % 5000)}, {"b", 2}});
    Util::AddTraitCopy(*oneByOne, T, value, Factory());
    Util::AddTraitCopy(*added, T, value, Factory());
  }
  Util::TraitAdder adder(*added, Factory());
  for (int i = 0; i < 6000; ++i) {
    const auto number = static_cast<int>(random() % 5000);
    const Tree value = i % 50 == 0 ? cycle[random() % cycle.size()] : Composite({{"a", number}, {"b", i % 2}});
    Util::AddTraitCopy(*oneByOne, T, value, Factory());
    adder.Add(T, value.Copy());
  }
  adder.Finish();
  EXPECT_GT(AsOwn<TraitsHolder>(added->GetTraits())->GetItems().size(), 5000U);
  EXPECT_EQ(Stored(*added), Stored(*oneByOne));
}

// A trait that comes after many others, the only one of its name among them, still meets the unit's own traits of
// that name by the search of `Add`, which may miss an equal one where their order has a cycle.
TEST(TraitUtils, AnAdderSearchesTheUnitsOwnTraitsOfTheName) {
  for (const char* others : {"a", "u"}) {
    const Construction::UnitPtr oneByOne = Nil().Copy();
    const Construction::UnitPtr added = Nil().Copy();
    for (Construction::Unit* unit : {oneByOne.get(), added.get()})
      for (const Tree& composite : Cycle())
        Util::AddTraitCopy(*unit, T, composite, Factory());
    Util::TraitAdder adder(*added, Factory());
    for (int i = 0; i < 17; ++i) {
      Util::AddTraitCopy(*oneByOne, Title(others), Tree(i), Factory());
      adder.Add(Title(others), Tree(i).Copy());
    }
    Util::AddTraitCopy(*oneByOne, T, Cycle()[0], Factory());
    adder.Add(T, Cycle()[0].Copy());
    adder.Finish();
    EXPECT_EQ(Stored(*added), Stored(*oneByOne)) << others;
    EXPECT_EQ(Util::RemoveTrait(*oneByOne, T), 5U) << others;
  }
}

// The host may make its default memory resource refuse everything; an adder doesn't depend on it.
TEST(TraitUtils, AnAdderTakesNoMemoryFromTheHostsDefaultResource) {
  const Construction::UnitPtr unit = Nil().Copy();
  std::pmr::memory_resource* const hosts = std::pmr::set_default_resource(std::pmr::null_memory_resource());
  {
    Util::TraitAdder adder(*unit, Factory());
    for (int i = 0; i < 40; ++i)
      EXPECT_NO_THROW(adder.Add(Title("n" + std::to_string(i)), Tree(i).Copy())) << i;
    adder.Finish();
  }
  std::pmr::set_default_resource(hosts);
  std::size_t count = 0;
  Util::ForEachTrait(*unit, [&](const View::Trait& /*trait*/) {
    ++count;
    return false;
  });
  EXPECT_EQ(count, 40U);
}

// Whichever allocation fails, the target keeps the traits that were added before, and no more. As more allocations
// succeed, more of them stay.
TEST(TraitUtils, CopyTraitsThatRunsOutOfMemoryKeepsWhatCameBefore) {
  const Tree source = ManyTraits();
  const std::vector<Bytes> oneByOne = AddedOneByOne(CopyTarget(), source);
  ASSERT_GT(oneByOne.size(), 20U);
  for (const ::Testing::Failure failure : {::Testing::Failure::Once, ::Testing::Failure::ForGood}) {
    std::size_t mostAdded = 0;
    bool ranOut = true;
    for (std::size_t successes = 0; ranOut && !HasFailure(); ++successes) {
      const std::size_t live = ::Testing::LiveAllocationCount();
      bool threw = false;
      std::size_t added = 0;
      {
        const Construction::UnitPtr target = CopyTarget().Copy();
        {
          const ::Testing::FailingAllocator allocator(successes, failure);
          try {
            Util::CopyTraits(source, *target, Factory());
          } catch (...) {
            threw = true;
          }
          ranOut = allocator.HasFailed();
        }
        added = AddedBefore(oneByOne, Stored(*target));
      }
      EXPECT_EQ(::Testing::LiveAllocationCount(), live) << "after " << successes;
      ASSERT_LT(added, oneByOne.size()) << "after " << successes;
      EXPECT_EQ(threw, ranOut) << "after " << successes;
      if (!threw) {
        EXPECT_EQ(added, AddedBefore(oneByOne, oneByOne.back())) << "after " << successes;
        continue;
      }
      if (failure == ::Testing::Failure::ForGood) {
        EXPECT_GE(added, mostAdded) << "after " << successes;
      }
      mostAdded = std::max(mostAdded, added);
    }
    // The last allocation to fail is the copy of the last trait.
    EXPECT_EQ(mostAdded, AddedBefore(oneByOne, oneByOne[oneByOne.size() - 2]));
  }
}

// Comparing two deep units can run out of stack. The copy stops where `Add` would, after the first of them, whether
// they come among the first traits or after many.
TEST(TraitUtils, CopyTraitsStoppedByAComparisonKeepsWhatCameBefore) {
  constexpr std::size_t Stack = 256 << 10;
  std::size_t depth = 1 << 16;
  bool copies = false;
  RunOnThread(Stack, [&] {
    // The least depth at which two chains of traits are too deep to compare here, if a copy of one still fits.
    std::size_t fits = 1;
    while (fits + 1 < depth) {
      const std::size_t middle = (fits + depth) / 2;
      const Construction::UnitPtr one = Nest(Nesting::Traits, middle, 1);
      const Construction::UnitPtr two = Nest(Nesting::Traits, middle, 2);
      if (RaisedBy([&] { Util::CompareUnits(*one, *two); }).thrown != Thrown::Nothing)
        depth = middle;
      else
        fits = middle;
    }
    const Construction::UnitPtr chain = Nest(Nesting::Traits, depth, 1);
    copies = RaisedBy([&] { Util::CopyUnit(*chain, Factory()); }).thrown == Thrown::Nothing;
  });
  if (!copies)
    GTEST_SKIP() << "Here a copy of " << depth << " levels runs out of stack before a comparison does";

  for (const char* name : {"d", "z"}) {
    SCOPED_TRACE(name);
    const Tree source =
        ManyTraits().With(name, Nest(Nesting::Traits, depth, 1)).With(name, Nest(Nesting::Traits, depth, 2));
    std::vector<std::string> names;
    Util::ForEachTrait(source, [&](const View::Trait& trait) { names.emplace_back(trait.GetName().GetText()); });
    const std::size_t firstDeep = std::ranges::find(names, name) - names.begin();

    const Construction::UnitPtr target = CopyTarget().Copy();
    RunOnThread(Stack,
                [&] { EXPECT_EQ(CodeRaisedBy([&] { Util::CopyTraits(source, *target, Factory()); }), 0xFA0001U); });
    EXPECT_EQ(AddedBefore(AddedOneByOne(CopyTarget(), source), Stored(*target)), firstDeep + 1);
  }
}

TEST(TraitUtils, CopyingTraitsOntoTheirOwnUnitChangesNothing) {
  const Tree missed = Composite({{"a", 0}, {"b", 0}});
  const auto make = [&] {
    Construction::UnitPtr unit = Nil().Copy();
    for (const Tree& value :
         {missed, Composite({{"a", 0}, {"z", 0}}), Composite({{"b", 0}}), Composite({{"b", 0}, {"z", 0}})})
      Util::AddTraitCopy(*unit, T, value, Factory());
    return unit;
  };

  // The order of these composites has a cycle, so a search by bisection misses the first.
  const Construction::UnitPtr probe = make();
  Util::AddTraitCopy(*probe, T, missed, Factory());
  ASSERT_EQ(Util::RemoveTrait(*probe, T), 5U);

  const Construction::UnitPtr unit = make();
  Util::CopyTraits(*unit, *unit, Factory());
  EXPECT_EQ(Util::RemoveTrait(*unit, T), 4U);
}

TEST(TraitUtils, CopyWithoutTraitLeavesOutOnlyEqualTraitsOfTheTopUnit) {
  const Tree kept = Array(Nil().With("t", 1)).With("t", Tree(1).With("own")).With("t", 2).With("u", 1);
  EXPECT_EQ(Tree(Util::CopyWithoutTrait(kept.With("t", 1), T, Tree(1), Factory())), kept);
}

}  // namespace
}  // namespace Ryn::Testing
