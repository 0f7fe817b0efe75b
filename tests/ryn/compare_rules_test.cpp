// Comparison, equality, trait pairing and trait order take shortcuts to stay fast. Here they are held against the
// plain rules, written out with no regard for cost, on seeded random trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ryn/util/compare.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/pair_walkers.h"
#include "ryn/util/unit_hash.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/random_trees.h"

namespace Ryn::Testing {
namespace {

// A unit as plain data, with its children in their stored order.
struct Node;
using Nodes = std::vector<Node>;

struct Node {
  explicit Node(const View::Unit& unit, const char* name = "") : name(name), unit(&unit) {
    Util::ForEachTrait(unit, [&](const View::Trait& t) { traits.emplace_back(t.GetValue(), t.GetName().GetText()); });
    Util::WithValue<Kind::Array>(unit, [&](const View::ArrayValue& array) {
      Util::ForEachElement(array, [&](const View::Unit& element) { children.emplace_back(element); });
    });
    Util::WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& composite) {
      Util::ForEachProperty(
          composite, [&](const View::Property& p) { children.emplace_back(p.GetValue(), p.GetName().GetText()); });
    });
  }

  std::string name;
  const View::Unit* unit;
  Nodes children;
  Nodes traits;
};

namespace Rules {

bool Equal(const Node& left, const Node& right);
int Compare(const Node& left, const Node& right);

// Pairs whose order depends on no child are left to the library; compare_test.cpp has those.
bool HoldSameContainerKind(const Node& left, const Node& right) {
  return Util::IsContainer(*left.unit) && Util::SameValueType(*left.unit, *right.unit);
}

bool HasEqual(const Nodes& traits, const Node& wanted) {
  return std::ranges::any_of(traits, [&](const Node& trait) { return Equal(wanted, trait); });
}

bool Included(const Node& source, const Node& target) {
  return std::ranges::all_of(source.traits, [&](const Node& trait) { return HasEqual(target.traits, trait); });
}

bool Equal(const Node& left, const Node& right) {
  if (left.name != right.name || !Included(left, right) || !Included(right, left))
    return false;
  if (!HoldSameContainerKind(left, right))
    return Util::UnitValuesEqual(*left.unit, *right.unit);
  return std::ranges::equal(left.children, right.children, Equal);
}

const Node* FirstUnmatchedName(const Node& side, const Node& other) {
  for (const Node& property : side.children)
    if (std::ranges::count(other.children, property.name, &Node::name) == 0)
      return &property;
  return nullptr;
}

const Node* LeastUnmatchedTrait(const Node& side, const Node& other) {
  const Node* least = nullptr;
  for (const Node& trait : side.traits) {
    if (HasEqual(other.traits, trait))
      continue;
    if (least == nullptr || (trait.name == least->name && Compare(trait, *least) < 0))
      least = &trait;
  }
  return least;
}

int CompareUnmatched(const Node* left, const Node* right) {
  if (left == nullptr || right == nullptr)
    return (left != nullptr) - (right != nullptr);
  return Compare(*left, *right);
}

int CompareValues(const Node& left, const Node& right) {
  if (!HoldSameContainerKind(left, right))
    return Util::CompareValues(*left.unit, *right.unit);
  if (Util::IsComposite(*left.unit)) {
    if (const int order = CompareUnmatched(FirstUnmatchedName(left, right), FirstUnmatchedName(right, left)))
      return order;
  }
  if (left.children.size() != right.children.size())
    return left.children.size() < right.children.size() ? -1 : 1;
  for (std::size_t i = 0; i < left.children.size(); ++i)
    if (const int order = Compare(left.children[i], right.children[i]))
      return order;
  return 0;
}

// Names first, so this is also the order of traits.
int Compare(const Node& left, const Node& right) {
  if (left.name != right.name)
    return left.name < right.name ? -1 : 1;
  if (const int order = CompareValues(left, right))
    return order;
  return CompareUnmatched(LeastUnmatchedTrait(left, right), LeastUnmatchedTrait(right, left));
}

// The probes of an equal-range search.
void Add(Nodes& traits, const Node& trait) {
  auto first = traits.begin();
  for (auto length = std::ssize(traits); length > 0;) {
    const auto half = length / 2;
    if (Compare(first[half], trait) < 0) {
      first += half + 1;
      length -= half + 1;
    } else if (Compare(trait, first[half]) < 0) {
      length = half;
    } else {
      return;
    }
  }
  traits.insert(first, trait);
}

// An event is its sign and the unit of the trait that it is about, the left one for a pair.
using Events = std::vector<std::pair<char, const View::Unit*>>;

Events WalkTraits(const Node& left, const Node& right) {
  Events events;
  for (const Node& trait : left.traits)
    events.emplace_back(HasEqual(right.traits, trait) ? '=' : '<', trait.unit);
  for (const Node& trait : right.traits)
    if (!HasEqual(left.traits, trait))
      events.emplace_back('>', trait.unit);
  return events;
}

}  // namespace Rules

Rules::Events WalkTraits(const View::Unit& left, const View::Unit& right) {
  struct Recorder final : Util::UnitTraitsWalker {
    bool OnPair(const View::Trait& l, const View::Trait& r) override {
      const bool equal = l.GetName() == r.GetName() && Rules::Equal(Node(l.GetValue()), Node(r.GetValue()));
      return Note(equal ? '=' : '?', l);
    }
    bool OnLeftOnly(const View::Trait& l) override { return Note('<', l); }
    bool OnRightOnly(const View::Trait& r) override { return Note('>', r); }

    bool Note(char sign, const View::Trait& trait) {
      events.emplace_back(sign, &trait.GetValue());
      return false;
    }

    Rules::Events events;
  } recorder;
  Util::WalkTraitPairs(left, right, recorder);
  return recorder.events;
}

// Equal units hash alike. A unit that is not ours throughout has no hash, as reading it for one would show.
void ExpectEqualOnesToHashAlike(const View::Unit& left, const View::Unit& right, bool equal) {
  ASSERT_TRUE(Util::HashUnit(left) && Util::HashUnit(right) && Util::HashUnitValue(left));
  if (equal) {
    EXPECT_EQ(Util::HashUnit(left), Util::HashUnit(right));
  }
  if (Util::UnitValuesEqual(left, right)) {
    EXPECT_EQ(Util::HashUnitValue(left), Util::HashUnitValue(right));
  }
  EXPECT_EQ(Util::HashUnit(ForeignUnit(left)), std::nullopt);
  EXPECT_EQ(Util::HashUnitValue(ForeignUnit(right)), std::nullopt);
}

// A NaN equals no other unit, so units with NaNs in them needn't share a bucket, and an update with many of them
// would test each against all.
TEST(UnitHash, KeepsNaNsApart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(Util::HashUnitValue(Tree(nan)), Util::HashUnitValue(Tree(nan)));
  EXPECT_NE(Util::HashUnit(Array(nan)), Util::HashUnit(Array(nan)));
}

void ExpectTheRulesHold(const Tree& left, const Tree& right) {
  const Node l(left);
  const Node r(right);
  const auto expected =
      std::tuple(Rules::Compare(l, r), Rules::Equal(l, r), Rules::Included(l, r), Rules::WalkTraits(l, r));
  const auto answers = [](const View::Unit& a, const View::Unit& b) {
    return std::tuple(Util::CompareUnits(a, b), Util::UnitsEqual(a, b), Util::TraitsIncluded(a, b), WalkTraits(a, b));
  };
  const auto shown = [&] { return testing::PrintToString(left) + "\nagainst" + testing::PrintToString(right); };
  EXPECT_EQ(answers(left, right), expected) << shown();
  EXPECT_EQ(answers(ForeignUnit(left), ForeignUnit(right)), expected) << shown();
  ExpectEqualOnesToHashAlike(left, right, std::get<1>(expected));
}

TEST(CompareRules, HoldForRandomTreesAndTheirMutations) {
  TreeOptions options;
  options.traitPercent = 60;
  options.propertyNames = {"", "a", "b", "z"};
  options.traitNames = {"", "t", "t"};
  for (std::uint32_t seed = 0; seed < 600 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    options.withNaN = seed % 4 == 0;
    RandomTrees random(seed, options);
    const Tree tree = random.Next();
    const Tree near = random.Mutate(tree);
    const Tree other = random.Mutate(tree);
    ExpectTheRulesHold(tree, tree.Copy());
    ExpectTheRulesHold(tree, near);
    ExpectTheRulesHold(near, tree);
    ExpectTheRulesHold(near, other);
  }
}

// Within one scope of comparisons, what each learns of nested traits, their equality and their hashes, serves all that
// follow: no answer may change, whichever order the pairs come in and however deep their traits bear traits.
TEST(CompareRules, HoldThroughoutAScopeOfManyComparisons) {
  TreeOptions options;
  options.depth = 5;
  options.traitPercent = 70;
  options.propertyNames = {"a", "b", "z"};
  options.traitNames = {"t", "t", "u"};
  for (std::uint32_t seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    options.withNaN = seed % 4 == 0;
    RandomTrees random(seed, options);
    std::vector<Tree> trees{random.Next()};
    for (int i = 0; i < 5; ++i)
      trees.push_back(random.Mutate(trees[random.Below(trees.size())]));
    trees.push_back(trees.front().Copy());
    struct Expected {
      const Tree* left;
      const Tree* right;
      std::tuple<int, bool, bool, Rules::Events> answers;
      std::optional<std::uint64_t> leftHash;
    };
    std::vector<Expected> pairs;
    // A unit is equal to itself by identity, which the rules don't know of where it holds a NaN.
    for (const Tree& left : trees)
      for (const Tree& right : trees) {
        if (&left == &right)
          continue;
        const Node l(left);
        const Node r(right);
        pairs.push_back(
            {&left, &right,
             std::tuple(Rules::Compare(l, r), Rules::Equal(l, r), Rules::Included(l, r), Rules::WalkTraits(l, r)),
             Util::HashUnit(left)});
      }
    std::shuffle(pairs.begin(), pairs.end(), std::mt19937(seed));
    const Util::OrderScope scope;
    for (const Expected& pair : pairs) {
      const View::Unit& a = *pair.left;
      const View::Unit& b = *pair.right;
      EXPECT_EQ(
          std::tuple(Util::CompareUnits(a, b), Util::UnitsEqual(a, b), Util::TraitsIncluded(a, b), WalkTraits(a, b)),
          pair.answers)
          << testing::PrintToString(*pair.left) << "\nagainst" << testing::PrintToString(*pair.right);
      EXPECT_EQ(Util::HashUnit(a), pair.leftHash);
    }
  }
}

// Composites with many names, so that two sides part at any place, and one may run far ahead of the other: one name
// changed, added or dropped, a stretch of names cut out, and composites drawn apart.
TEST(CompareRules, HoldForCompositesOfManyNames) {
  std::mt19937 engine(7);
  const auto below = [&](std::size_t bound) { return engine() % bound; };
  // Two letters that sort as the number does, below 676.
  const auto nameOf = [](std::size_t number) {
    return std::string{static_cast<char>('a' + number / 26), static_cast<char>('a' + number % 26)};
  };
  for (std::uint32_t round = 0; round < 400 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    std::vector<Member> members;
    const std::size_t spread = 1 + below(300);
    for (std::size_t number = below(3); number < spread; number += 1 + below(4))
      members.push_back({nameOf(number), Tree(static_cast<int>(below(2)))});
    std::vector<Member> edited = members;
    const std::size_t place = below(edited.size() + 1);
    switch (round % 5) {
      case 0:
        if (place < edited.size())
          edited[place].value = Tree(2);
        break;
      case 1:
        edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(place), {nameOf(below(spread + 2)), 0});
        break;
      case 2:
        if (place < edited.size())
          edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(place));
        break;
      case 3:
        edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(place),
                     edited.begin() + static_cast<std::ptrdiff_t>(place + below(edited.size() - place + 1)));
        break;
      default:
        for (Member& member : edited)
          member.name = nameOf(below(676));
    }
    ExpectTheRulesHold(CompositeOf(members), CompositeOf(edited));
    ExpectTheRulesHold(CompositeOf(edited), CompositeOf(members));
  }
}

// Units that are hard to order: composites that form cycles, on their own and inside other units, and NaNs.
std::vector<Member> AwkwardTraits(RandomTrees& random, std::size_t fewest = 2, std::size_t spread = 9) {
  const auto composite = [&] {
    std::vector<Member> members;
    for (const char* name : {"", "a", "b", "z"})
      if (random.Below(2) == 0)
        members.push_back({name, 0});
    return CompositeOf(members);
  };
  const double doubles[] = {std::numeric_limits<double>::quiet_NaN(), 1, 2, 3};
  const std::size_t wrapping = random.Below(4);
  std::vector<Member> traits;
  for (std::size_t count = fewest + random.Below(spread); count > 0; --count) {
    Tree value = random.Below(12) == 0 ? Tree(doubles[random.Below(4)]) : composite();
    if (wrapping == 0)
      value = Array(value);
    if (wrapping == 1)
      value = Nil().With("t", value).With("t", composite());
    traits.push_back({random.Below(8) == 0 ? "s" : "t", value});
  }
  return traits;
}

// A unit with these traits, whose stored order is checked on the way.
Tree Owner(const std::vector<Member>& traits) {
  Construction::UnitPtr owner = Factory().CreateNil();
  Nodes expected;
  for (const Member& trait : traits) {
    Construction::UnitPtr value = trait.value.Copy();
    Rules::Add(expected, Node(*value, trait.name.c_str()));
    owner->GetTraits().Add(Factory().CreateTrait(Title(trait.name), std::move(value)));
    if (!std::ranges::equal(Node(*owner).traits, expected, {}, &Node::unit, &Node::unit)) {
      ADD_FAILURE() << "stored otherwise after adding" << testing::PrintToString(trait.value);
      break;
    }
  }
  return owner;
}

// A unit with these traits, with no check of the order in which they are stored, for tests that compare answers on
// the same unit.
Tree UncheckedOwner(const std::vector<Member>& traits) {
  Construction::UnitPtr owner = Factory().CreateNil();
  for (const Member& trait : traits)
    owner->GetTraits().Add(Factory().CreateTrait(Title(trait.name), trait.value.Copy()));
  return owner;
}

// Within one scope, units come and go, and the heap gives the places of those that went to those that come. Nothing
// that the scope knew of a unit that went may answer for one that came after it: each pair is placed, compared and
// tested for equality as the rules say. The traits' units are chains of traits just deep enough that the scope
// remembers their order and their equality, and small, so that the heap soon gives their places out again.
TEST(CompareRules, HoldWhereUnitsComeAndGoWithinAScope) {
  std::mt19937 engine(11);
  const auto chain = [&] {
    Tree unit = static_cast<int>(engine() % 4);
    for (std::size_t level = 0; level <= Util::OrderScope::WorthRemembering; ++level)
      unit = Nil().With("v", unit);
    return unit;
  };
  const auto bearer = [&] {
    std::vector<Member> traits;
    for (int i = 0; i < 3; ++i)
      traits.push_back({"t", chain()});
    return UncheckedOwner(traits);
  };
  std::vector<const View::Unit*> places;
  const Util::OrderScope scope;
  for (int round = 0; round < 3000 && !HasFailure(); ++round) {
    const Tree left = bearer();
    const Tree right = bearer();
    const Node l(left);
    const Node r(right);
    EXPECT_EQ(Util::CompareUnits(left, right), Rules::Compare(l, r));
    EXPECT_EQ(Util::UnitsEqual(left, right), Rules::Equal(l, r));
    for (const Node& trait : l.traits)
      places.push_back(trait.unit);
  }
  std::ranges::sort(places);
  if (std::ranges::adjacent_find(places) == places.end())
    GTEST_SKIP() << "the heap gave no place out again";
}

// Holds the rules to units with the same traits added in two orders, with fewer of them, and with others. Tells how
// often the two orders were stored otherwise and yet equal.
int HoldForTraitsInAnyOrder(std::uint32_t seeds, std::size_t fewest, std::size_t spread) {
  int equalThoughStoredOtherwise = 0;
  for (std::uint32_t seed = 0; seed < seeds && !testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    std::vector<Member> traits = AwkwardTraits(random, fewest, spread);
    const Tree first = Owner(traits);
    for (Member& trait : traits)
      std::swap(trait, traits[random.Below(traits.size())]);
    const Tree shuffled = Owner(traits);
    traits.erase(traits.begin(), traits.begin() + std::ssize(traits) / 3);
    const Tree fewer = Owner(traits);
    const Tree unrelated = Owner(AwkwardTraits(random, fewest, spread));

    for (const Tree& other : {shuffled, fewer, unrelated}) {
      ExpectTheRulesHold(first, other);
      ExpectTheRulesHold(other, first);
    }
    if (first == shuffled && !std::ranges::equal(Node(first).traits, Node(shuffled).traits, Rules::Equal))
      ++equalThoughStoredOtherwise;
  }
  return equalThoughStoredOtherwise;
}

TEST(CompareRules, HoldForTraitsThatArriveInAnyOrder) {
  EXPECT_GT(HoldForTraitsInAnyOrder(600, 2, 9), 20) << "the cases no longer reach the cycles";
}

// Collections of plain traits are compared in step, and the rest of one side searched by bisection. The two sides
// share some traits and not others, one may hold far more than the other, and each is also copied, which stores many
// traits at once. A few that are not plain, on either side or both, keep the walk; the one that takes the shortcut
// must agree with it.
TEST(CompareRules, HoldForPlainTraitsOfEveryKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Tree values[] = {
      Nil(), false,     true, Byte(1), SWord(-3), 1,        2,           QWord(1),        -0.0,        0.0,
      0.5,   Blob({1}), "a",  "b",     Array(),   Array(1), Array(-0.0), Array(0.0, "a"), Array(1, 2), Array(1, 3)};
  const Tree notPlain[] = {
      Tree(1).With("t"),       nan, Composite({{"a", 0}}), Array(nan), Array(Array(1)), Array(Composite({{"a", 0}})),
      Array(Tree(1).With("t"))};
  const char* names[] = {"", "s", "t"};
  for (std::uint32_t seed = 0; seed < 300 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    const auto draw = [&](std::size_t count, bool plain) {
      std::vector<Member> traits;
      for (; count > 0; --count) {
        const Tree& value = plain || random.Below(10) != 0 ? values[random.Below(std::size(values))]
                                                           : notPlain[random.Below(std::size(notPlain))];
        traits.push_back({names[random.Below(std::size(names))], value});
      }
      return traits;
    };
    const bool plain = seed % 4 != 0;
    const std::vector<Member> shared = draw(random.Below(30), plain);
    std::vector<Member> left = shared;
    std::vector<Member> right = shared;
    for (std::vector<Member>* side : {&left, &right}) {
      const std::vector<Member> own = draw(random.Below(seed % 3 == 0 ? 30 : 3), plain);
      side->insert(side->end(), own.begin(), own.end());
      for (Member& trait : *side)
        std::swap(trait, (*side)[random.Below(side->size())]);
    }
    const Tree l = Owner(left);
    const Tree r = Owner(right);
    ExpectTheRulesHold(l, r);
    ExpectTheRulesHold(r, l);
    ExpectTheRulesHold(l.Copy(), r);
    ExpectTheRulesHold(l, r.Copy());
  }
}

// A composite over most of eight names, each there seven times in ten and holding 0 or 1.
Tree SmallComposite(RandomTrees& random) {
  std::vector<Member> members;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
    if (random.Below(10) < 7)
      members.push_back({name, static_cast<int>(random.Below(2))});
  return CompositeOf(members);
}

std::vector<Member> StoredTraits(const Tree& unit) {
  std::vector<Member> stored;
  Util::ForEachTrait(unit, [&](const View::Trait& trait) {
    stored.push_back({trait.GetName().GetText(), trait.GetValue()});
  });
  return stored;
}

// Any share of the traits, and in half the cases a new trait of the run's name.
std::vector<Member> SomeOf(const std::vector<Member>& stored, RandomTrees& random) {
  std::vector<Member> some;
  const std::size_t kept = random.Below(101);
  for (const Member& trait : stored)
    if (random.Below(100) < kept)
      some.push_back(trait);
  if (random.Below(2) == 0)
    some.push_back({"t", SmallComposite(random)});
  return some;
}

// A probe's long run whose order has cycles, so that the least of the run is not always its first. Its composites hold
// most of eight names, so that few are equal and the run stays long, and a rarer name beside it sorts after it, so that
// the run is the one walked. Units that hold some of the probe's own traits, from none to all, make the walk of the run
// leave out any of them, the ones it would have taken too, and the walks that go on past those form long chains that
// often take a trait that another walk took first. Half of the units hold a new trait of the run's name too, which
// makes the trait that the walk comes to hold decide the answer. What a memo learns of the probe, against one unit
// after another in either direction, must change no answer of the plain walk.
TEST(CompareRules, AMemoOfProbesChangesNoAnswer) {
  for (std::uint32_t seed = 0; seed < 20 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    std::vector<Member> traits;
    for (int count = 0; count < 40; ++count) {
      traits.push_back({random.Below(6) == 0 ? "u" : "t",
                        random.Below(10) == 0 ? Array(SmallComposite(random)) : SmallComposite(random)});
    }
    const Tree probe = Owner(traits);
    const std::vector<Member> stored = StoredTraits(probe);
    ASSERT_GE(stored.size(), 32U) << "the probe is too short to be learnt of";

    Util::ProbeMemo memo;
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
      const Tree other = UncheckedOwner(SomeOf(stored, random));
      const auto answers = [&] {
        return std::pair(Util::CompareUnits(probe, other), Util::CompareUnits(other, probe));
      };
      const auto plain = answers();
      const Util::ProbeScope scope(memo, probe);
      EXPECT_EQ(answers(), plain) << testing::PrintToString(other);
    }
  }
}

// The same, with the probe one level down in a tree of its own, so that each comparison meets it as a unit inside
// another, and all of them in one scope: what the scope learns of it in one comparison serves those that follow.
TEST(CompareRules, WhatAScopeLearnsOfALongUnitInsideOthersChangesNoAnswer) {
  for (std::uint32_t seed = 0; seed < 10 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    std::vector<Member> traits;
    for (int count = 0; count < 40; ++count)
      traits.push_back({random.Below(6) == 0 ? "u" : "t", SmallComposite(random)});
    const Tree inner = Owner(traits);
    const Tree probe = Nil().With("w", inner);
    const std::vector<Member> stored = StoredTraits(inner);
    ASSERT_GE(stored.size(), 32U) << "the probe is too short to be learnt of";

    std::vector<Tree> others;
    std::vector<std::pair<int, int>> plain;
    for (int round = 0; round < 60; ++round) {
      others.push_back(Nil().With("w", UncheckedOwner(SomeOf(stored, random))));
      plain.emplace_back(Util::CompareUnits(probe, others.back()), Util::CompareUnits(others.back(), probe));
      EXPECT_EQ(plain.back().first, Rules::Compare(Node(probe), Node(others.back())));
    }
    const Util::OrderScope scope;
    for (std::size_t i = 0; i < others.size(); ++i)
      EXPECT_EQ(std::pair(Util::CompareUnits(probe, others[i]), Util::CompareUnits(others[i], probe)), plain[i])
          << testing::PrintToString(others[i]);
  }
}

// A scope learns of a unit with a long run only once it meets it again; finding out whether the unit is ours
// throughout reads it whole, which a comparison of two units that it meets once must not pay for.
TEST(CompareRules, AUnitMetOnceInAScopeIsNotReadWholeToLearnWhoseItIs) {
  std::vector<Member> traits;
  for (int i = 0; i < 400; ++i)
    traits.push_back({"t" + std::to_string(i), Composite({{"a", i}})});
  const Tree left = Owner(traits);
  const Tree right = left.Copy();
  const Util::OrderScope scope;
  const std::size_t before = ::Testing::AllocationCount();
  EXPECT_EQ(Util::CompareUnits(left, right), 0);
  EXPECT_LT(::Testing::AllocationCount() - before, 100U);
}

// Two trees whose traits hold a unit with a long run each, where the two differ a little, beside small units that
// hold one trait of the same kind. Those below the long unit are on both sides, so the walk of the trees' traits comes
// to hold the long one, and meets every small one that follows it, which differ; the two long ones meet at the end.
// A comparison learns of a unit that it meets again. The runs hold composites that form cycles too.
TEST(CompareRules, HoldForUnitsWithLongRunsMetAgainAndAgain) {
  for (std::uint32_t seed = 0; seed < 40 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    const auto number = [](std::size_t value) { return Composite({{"v", static_cast<int>(value)}}); };
    const auto cyclic = [&] {
      std::vector<Member> members;
      for (const char* name : {"", "b", "z"})
        if (random.Below(2) == 0)
          members.push_back({name, static_cast<int>(random.Below(3))});
      return CompositeOf(members);
    };
    std::vector<Member> run;
    for (std::size_t count = 40 + random.Below(20); count > 0; --count)
      run.push_back({"a", random.Below(4) == 0 ? cyclic() : number(100 + random.Below(60))});
    std::vector<Member> otherRun = run;
    otherRun[random.Below(otherRun.size())] = {"a", random.Below(2) == 0 ? cyclic() : number(100 + random.Below(60))};

    std::vector<Member> left;
    std::vector<Member> right;
    for (std::size_t i = 0; i < 5 + random.Below(10); ++i) {
      const Tree below = Owner({{"a", number(i)}});
      left.push_back({"k", below});
      if (random.Below(8) != 0)
        right.push_back({"k", below});
    }
    for (std::size_t i = 0; i < 5 + random.Below(10); ++i) {
      left.push_back({"k", Owner({{"a", number(1000 + i)}})});
      right.push_back({"k", Owner({{"a", random.Below(3) == 0 ? cyclic() : number(2000 + i)}})});
    }
    left.push_back({"k", Owner(run)});
    right.push_back({"k", Owner(otherRun)});
    const Tree l = Owner(left);
    const Tree r = Owner(right);
    ExpectTheRulesHold(l, r);
    ExpectTheRulesHold(r, l);
  }
}

// A long run whose order has cycles, stored so that the walk of the whole run takes every other trait: composites of
// nils {a, b} and {b}, where each such trait ranks below the one before it and above all that come before that, and
// between them fillers that rank above all before them and below all after them, enough of them that adding a trait
// never probes the one before. Beside it, small units that each hold one of the traits that the walk takes, a trait of
// a later name, and perhaps another trait of the run's name. Comparing one with the long unit leaves that trait out,
// and the walk that goes on past it takes nothing to the end of the run.
Tree UnitsBesideARunWalkedPastEachOfThem(int small, bool anotherOfTheRunsName) {
  const auto name = [](int block, int role, int filler = 0) {
    return "n" + std::to_string(1000 + block) + std::to_string(role) + std::to_string(100 + filler);
  };
  const auto set = [](const std::vector<std::string>& names) {
    std::vector<Member> members;
    for (const std::string& member : names)
      members.push_back({member, Nil()});
    return CompositeOf(members);
  };
  const auto taken = [&](int i) {
    const int block = (i + 1) / 2;
    return i % 2 == 1 ? set({name(block - 1, 0), name(block, 1)}) : set({name(i / 2, 1)});
  };
  const auto filler = [&](int i, int g) {
    const int block = (i + 1) / 2;
    return i % 2 == 1 ? set({name(block - 1, 2, g)}) : set({name(i / 2 - 1, 3, g), name(i / 2, 1)});
  };
  // Whether the search for a place at the end of `size` traits probes the one at `place`.
  const auto probes = [](std::size_t size, std::size_t place) {
    for (std::size_t first = 0; first < size; first += (size - first) / 2 + 1)
      if (first + (size - first) / 2 == place)
        return true;
    return false;
  };
  std::vector<Member> run{{"s", taken(1)}};
  for (int i = 1, g = 0; i < small; ++i, g = 0) {
    const std::size_t before = run.size() - 1;
    do
      run.push_back({"s", filler(i, g++)});
    while (probes(run.size(), before));
    run.push_back({"s", taken(i + 1)});
  }
  std::vector<Member> owners{{"t", Owner(run)}};
  for (int i = 1; i <= small; ++i) {
    std::vector<Member> traits{{"s", taken(i)}, {"z", Nil()}};
    if (anotherOfTheRunsName)
      traits.push_back({"s", set({"w"})});
    owners.push_back({"t", UncheckedOwner(traits)});
  }
  return UncheckedOwner(owners);
}

// Compares the shape with a tree of one trait, and counts the work in blocks allocated, as each pair of traits that a
// walk of pairs ranks is noted: the answer must be the plain rules', for fewer than 40 blocks a small unit.
void ExpectThePlainAnswerForFewNotes(bool anotherOfTheRunsName) {
  constexpr int Small = 200;
  const Tree left = UnitsBesideARunWalkedPastEachOfThem(Small, anotherOfTheRunsName);
  const Tree right = UncheckedOwner({{"t", Nil().With("y", Nil())}});

  const std::size_t before = ::Testing::AllocationCount();
  const int order = Util::CompareUnits(left, right);
  EXPECT_LT(::Testing::AllocationCount() - before, 40U * Small);
  EXPECT_EQ(order, Rules::Compare(Node(left), Node(right)));
}

// Where the small units hold no other trait of the run's name, the names of the two sides' first unmatched traits
// differ, and decide: about 15 blocks for each small unit, where the walks took about 250.
TEST(CompareRules, NamesThatDecideSpareTheWalkOfALongRun) { ExpectThePlainAnswerForFewNotes(false); }

// Where they do, each walk past a left-out trait reads the rest of the run, and the pairs that it ranks are new each
// time and cheap to rank: noting them would hold memory that grows with the square of the run.
TEST(CompareRules, TheWalksPastLeftOutTraitsKeepNoNoteOfCheapPairs) { ExpectThePlainAnswerForFewNotes(true); }

// Long runs of one name are searched through hashes of their units.
TEST(CompareRules, HoldForLongRunsThatArriveInAnyOrder) {
  EXPECT_GT(HoldForTraitsInAnyOrder(60, 20, 40), 10) << "the cases no longer reach the cycles";
}

// Long runs in the units of a long run, each stored in another order by the twins. The searches nested in the
// equality tests of the outer run find the hashes that the search around them made, and must come to the same
// answers. Every unit of a run begins with a composite of a cycle, {a, z} below {b} below {a, b} below {a, z}, so the
// order in which the units arrive decides the order in which they are stored.
TEST(CompareRules, HoldForLongRunsNestedInLongRuns) {
  const Tree cycle[] = {Composite({{"a", 0}, {"z", 0}}), Composite({{"b", 0}}), Composite({{"a", 0}, {"b", 0}})};
  const auto run = [&](const std::vector<Tree>& units, bool backwards, std::size_t leftOut = SIZE_MAX) {
    std::vector<Member> traits;
    for (std::size_t i = 0; i < units.size(); ++i)
      if (i != leftOut)
        traits.push_back({"t", Array(cycle[i % 3], Tree(static_cast<int>(i)), units[i])});
    if (backwards)
      std::ranges::reverse(traits);
    return Owner(traits);
  };
  int equalThoughStoredOtherwise = 0;
  for (std::uint32_t seed = 0; seed < 8 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed, {.depth = 2, .traitPercent = 40});
    std::vector<std::vector<Tree>> inner(10);
    for (std::vector<Tree>& units : inner)
      for (int i = 0; i < 10; ++i)
        units.push_back(random.Next());
    const std::size_t changed = random.Below(inner.size());
    const auto outer = [&](bool backwards, bool fewer) {
      std::vector<Tree> units;
      for (std::size_t i = 0; i < inner.size(); ++i)
        units.push_back(run(inner[i], backwards, fewer && i == changed ? 0 : SIZE_MAX));
      return run(units, backwards);
    };
    const Tree first = outer(false, false);
    const Tree twin = outer(true, false);
    const Tree fewer = outer(true, true);
    for (const Tree& other : {twin, fewer}) {
      ExpectTheRulesHold(first, other);
      ExpectTheRulesHold(other, first);
    }
    if (first == twin && !std::ranges::equal(Node(first).traits, Node(twin).traits, Rules::Equal))
      ++equalThoughStoredOtherwise;
  }
  EXPECT_GT(equalThoughStoredOtherwise, 6) << "the cases no longer reach the cycles";
}

}  // namespace
}  // namespace Ryn::Testing
