#include "ryn/util/accumulator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ryn/util/enumerate.h"
#include "ryn/util/value_getter.h"
#include "tests/ryn/tree_forms.h"

namespace Ryn::Testing {
namespace {

// One character an event: '[' and '{' for an array and a composite, '-' for nil, a digit for a dword, 's' for a string,
// 'p', 'q', 'r' and 't' for a property and a trait of that name, and '.' for the end of a unit.
void Play(std::string_view events, Util::UnitBuilder& builder) {
  for (const char event : events) {
    if (event == '[')
      builder.BeginArray();
    else if (event == '{')
      builder.BeginComposite();
    else if (event == '-')
      builder.AddNil();
    else if (event == 's')
      builder.AddString(u"s");
    else if (event == 'p' || event == 'q' || event == 'r')
      builder.BeginProperty(Title(std::string(1, event)));
    else if (event == 't')
      builder.BeginTrait(Title("t"));
    else if (event == '.')
      builder.End();
    else
      builder.AddDWord(event - '0');
  }
}

Outcome Build(std::string_view events) {
  return OutcomeOf([&] {
    Util::UnitAccumulator accumulator(Factory());
    Play(events, accumulator);
    return accumulator.TakeResult();
  });
}

TEST(Accumulator, BuildsWhatTheEventsDescribe) {
  const struct {
    const char* events;
    Outcome expected;
  } cases[] = {
      {"", NoUnit{}},
      {"[{p1..", NoUnit{}},
      {"[-.[1..{p-..t2t3...", Array(Nil(), Array(1), Composite({{"p", Nil()}})).With("t", Tree(2).With("t", 3))},
      {"1.2.", 2},
      {"1..", NoUnit{}},
      {"1..2.", 2},
      {"-t2.t1.t2..", Nil().With("t", 1).With("t", 2)},

      // A repeated name lays the second unit over the first.
      {"{p1.p2..", Composite({{"p", 2}})},
      {"{p1.ps..", Fails{0xFA0011}},
      {"{p-t1..ps..", Composite({{"p", "s"}})},
      {"{p[1.2..p[3...", Composite({{"p", Array(3, 2)}})},
      // Also when its first occurrence came out of order and waits to be placed.
      {"{q1.p1.p2..", Composite({{"p", 2}, {"q", 1}})},
      {"{q1.p1.ps..", Fails{0xFA0011}},
      {"{q1.p-t1..p[1...", Composite({{"p", Array(1)}, {"q", 1}})},
      {"{q1.p{q1..p{p2...", Composite({{"p", Composite({{"p", 2}, {"q", 1}})}, {"q", 1}})},
      {"{q1.p1.q2..", Composite({{"p", 1}, {"q", 2}})},
      // And when it reaches an element that was given a property out of order on an earlier visit.
      {"{p[{p1.r1...p[{q1...p[{q2....", Composite({{"p", Array(Composite({{"p", 1}, {"q", 2}, {"r", 1}}))}})},
      {"{p[{p1.r1...p[{q1...p[{qs....", Fails{0xFA0011}},
      // And when the unit that it reaches waits to be placed from an earlier visit, made inside a unit that has ended.
      {"{p{p{p1.r1..p{q1...p{p{q2....",
       Composite({{"p", Composite({{"p", Composite({{"p", 1}, {"q", 2}, {"r", 1}})}})}})},

      // A second value in one unit.
      {"12.", 1},
      {"-t1.2.", 2},
      {"{p12...", Composite({{"p", 1}})},
      // Even one that holds a unit reached again, which waits for what that visit gave it.
      {"{p{{p{p1.r1..p{q1.....", Composite({{"p", Composite()}})},
      {"-t{{p{p1.r1..p{q1.....", Nil().With("t", Composite())},
      {"{p1{p{p1.r1..p{q1.....", Composite({{"p", 1}})},
      // Or a nil that a composite then replaces, which goes in under the nil's name, in place of the unit before it.
      {"[{{-{p9.p[7-..t-...-0..", NoUnit{}},

      {"1p", Fails{0xFA000A}},
      {"[p", Fails{0xFA000A}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Build(c.events), c.expected) << c.events;
}

// The traits of a unit and of the units of its properties, at any depth.
std::size_t CountTraits(const View::Unit& unit) {
  std::size_t traits = 0;
  Util::ForEachTrait(unit, [&](const View::Trait& /*trait*/) { ++traits; });
  Util::WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& composite) {
    Util::ForEachProperty(composite,
                          [&](const View::Property& property) { traits += CountTraits(property.GetValue()); });
  });
  return traits;
}

// A trait's unit is compared with its siblings as soon as it ends, so by then it holds what a visit gave it out of
// order, also where the trait lies in a unit reached again itself. Equality can't tell this: it takes traits of one
// name as a set, where a second equal one changes nothing. In each case the second trait equals the first and is
// dropped.
TEST(Accumulator, ATraitsUnitIsWholeWhenItsSiblingsMeetIt) {
  const Tree unit = Composite({{"p", Composite({{"p", 1}, {"q", 1}, {"r", 1}})}});
  const struct {
    const char* events;
    Tree expected;
  } cases[] = {
      {"-t{p{p1.r1..p{q1...t{p{p1.q1.r1....", Nil().With("t", unit)},
      {"{p{p1.r1..p{q1..p{t{p{p1.r1..p{q1...t{p{p1.q1.r1.....",
       Composite({{"p", Composite({{"p", 1}, {"q", 1}, {"r", 1}}).With("t", unit)}})},
  };
  for (const auto& c : cases) {
    const Outcome built = Build(c.events);
    ASSERT_TRUE(std::holds_alternative<Tree>(built)) << c.events;
    EXPECT_EQ(CountTraits(std::get<Tree>(built)), 1U) << c.events;
    EXPECT_EQ(built, Outcome(c.expected)) << c.events;
  }
}

// A unit whose items came out of order is laid out anew when it ends, which moves the units of its items. One of
// those that was reached again still waits for what that visit gave it, so it must not move.
TEST(Accumulator, ALayoutMovesNoUnitThatStillWaits) {
  Util::UnitAccumulator accumulator(Factory());
  const auto property = [&](const std::string& name, std::uint32_t value) {
    accumulator.BeginProperty(Title(name));
    accumulator.AddDWord(value);
    accumulator.End();
  };
  std::vector<Member> members;
  accumulator.BeginComposite();
  accumulator.BeginProperty(Title("f"));
  accumulator.BeginComposite();
  constexpr std::uint32_t Count = 70;  // Enough for a layout.
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::uint32_t scattered = i * 17 % Count;
    const std::string name = "n" + std::to_string(scattered);
    if (scattered != 0) {
      property(name, scattered);
      members.push_back({name, scattered});
      continue;
    }
    for (const char* visit : {"ac", "b"}) {
      accumulator.BeginProperty(Title(name));
      accumulator.BeginComposite();
      for (const char* item = visit; *item != '\0'; ++item)
        property(std::string(1, *item), 1);
      accumulator.End();
    }
    members.push_back({name, Composite({{"a", 1}, {"b", 1}, {"c", 1}})});
  }
  accumulator.End();
  accumulator.End();
  EXPECT_EQ(Outcome(Tree(accumulator.TakeResult())), Outcome(Composite({{"f", CompositeOf(members)}})));
}

TEST(Accumulator, EventWithNoUnitToActOnFails) {
  for (const char* events : {"p", "t", "1.p", "1.t", "{pp", "{pt", "-tp", "-tt", "{p.", "-t."})
    EXPECT_TRUE(std::holds_alternative<Fails>(Build(events))) << events;
}

TEST(Accumulator, HandsItsResultOverOnce) {
  Util::UnitAccumulator accumulator(Factory());
  Play("1.", accumulator);
  EXPECT_NE(accumulator.TakeResult(), nullptr);
  EXPECT_EQ(accumulator.TakeResult(), nullptr);
}

// Whatever comes out must be a sound tree, with no hole where a unit should be.
TEST(Accumulator, SurvivesEveryShortSequenceOfEvents) {
  constexpr std::string_view Alphabet = "[{-1pt.";
  constexpr std::size_t SequencesOfFive = 7 * 7 * 7 * 7 * 7;
  for (std::size_t number = 0; number < SequencesOfFive; ++number) {
    std::string events;
    for (std::size_t rest = number; events.size() < 5; rest /= Alphabet.size())
      events += Alphabet[rest % Alphabet.size()];

    for (const char* start : {"", "{p[-.[..p"}) {
      for (std::string all = start + events; all.size() < std::string_view(start).size() + 9; all += '.') {
        const Outcome outcome = Build(all);
        if (const Tree* tree = std::get_if<Tree>(&outcome)) {
          ASSERT_EQ(*tree, Tree(tree->Copy())) << all;
        }
        if (!std::holds_alternative<NoUnit>(outcome))
          break;
      }
    }
  }
}

}  // namespace
}  // namespace Ryn::Testing
