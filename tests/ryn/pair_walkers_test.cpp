/*
 * Walks pairs of trees with the three pair walkers and compares the events they report, written as
 * text, with expected lists. One recorder serves all three walkers: its overloads for traits and
 * properties pass on the units they hold, and the overloads for units write the event.
 * ExpectEvents repeats a walk with different stopping points and with a ForeignUnit on either
 * side, so one expected list also covers early stops and mixed operands.
 */
#include "ryn/util/pair_walkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ryn/util/value_getter.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Events = std::vector<std::string>;

// Tells each event by its dwords, as "1=2" for a pair, "1=" or "=2", and stops after `limit` of them.
struct Recorder final : Util::UnitTraitsWalker, Util::CompositePropertyWalker, Util::ArrayElementsWalker {
  explicit Recorder(std::size_t limit) : limit(limit) {}

  bool OnPair(const View::Trait& l, const View::Trait& r) override { return OnPair(l.GetValue(), r.GetValue()); }
  bool OnLeftOnly(const View::Trait& l) override { return OnLeftOverflow(l.GetValue()); }
  bool OnRightOnly(const View::Trait& r) override { return OnRightOverflow(r.GetValue()); }

  bool OnPair(const View::Property& l, const View::Property& r) override { return OnPair(l.GetValue(), r.GetValue()); }
  bool OnLeftOnly(const View::Property& l) override { return OnLeftOverflow(l.GetValue()); }
  bool OnRightOnly(const View::Property& r) override { return OnRightOverflow(r.GetValue()); }

  bool OnPair(const View::Unit& l, const View::Unit& r) override { return Note(Text(l) + "=" + Text(r)); }
  bool OnLeftOverflow(const View::Unit& l) override { return Note(Text(l) + "="); }
  bool OnRightOverflow(const View::Unit& r) override { return Note(std::string("=").append(Text(r))); }

  static std::string Text(const View::Unit& unit) { return std::to_string(Util::GetValue<Kind::DWord>(unit)); }

  bool Note(std::string event) {
    events.push_back(std::move(event));
    // True asks the walker to stop. A walker that went on regardless would add events beyond the
    // limit, and the comparison with the shortened list would fail.
    return events.size() == limit;
  }

  std::size_t limit;
  Events events;
};

using Walk = void (*)(const View::Unit&, const View::Unit&, Recorder&);

// Stops the walk at each event in turn, and lets it run to the end.
void ExpectEvents(Walk walk, const Tree& left, const Tree& right, const Events& expected) {
  const ForeignUnit foreignLeft(left);
  const ForeignUnit foreignRight(right);
  // The pairs hold references, so both foreign units are named locals that outlive the loops. No
  // pair is foreign on both sides.
  const std::pair<const View::Unit&, const View::Unit&> pairs[] = {
      {*left, *right}, {foreignLeft, *right}, {*left, foreignRight}};
  // With seven expected events the limits run from 1 to 8. The last is never reached, so that walk
  // ends by itself; an empty list gets this run only.
  for (std::size_t limit = 1; limit <= expected.size() + 1; ++limit) {
    Events head = expected;
    // Without the minimum, the last limit would pad the list with an empty string.
    head.resize(std::min(limit, expected.size()));
    for (const auto& pair : pairs) {
      Recorder recorder(limit);
      walk(pair.first, pair.second, recorder);
      EXPECT_EQ(recorder.events, head);
    }
  }
}

// Unwraps both units, which must hold kind K, so that a walker over container values fits the Walk
// signature.
template <class K, auto WalkValues>
void WalkContainers(const View::Unit& left, const View::Unit& right, Recorder& recorder) {
  Util::WithExpectedValue<K>(left, [&](const auto& l) {
    Util::WithExpectedValue<K>(right, [&](const auto& r) { WalkValues(l, r, recorder); });
  });
}

TEST(PairWalkers, TraitsPairByNameAndEqualUnit) {
  const Walk walk = [](const View::Unit& l, const View::Unit& r, Recorder& to) { Util::WalkTraitPairs(l, r, to); };
  ExpectEvents(walk, Nil(), Nil(), {});
  // The units decide as well as the names: "b" is 4 on both sides, but the right one bears a
  // trait, so it gives "4=" and "=4" instead of a pair. What only the right has comes after the
  // whole left side.
  ExpectEvents(walk, Nil().With("a", 2).With("a", 3).With("b", 4).With("c", 5),
               Nil().With("a", 1).With("a", 3).With("b", Tree(4).With("own")).With("c", 5).With("d", 2),
               {"2=", "3=3", "4=", "5=5", "=1", "=4", "=2"});
}

TEST(PairWalkers, PropertiesPairByName) {
  const Walk walk = WalkContainers<Kind::Composite, Util::WalkPropertyPairs>;
  ExpectEvents(walk, Composite(), Composite(), {});
  // Here the name alone pairs, so 2 and 6 meet under "c". The right's empty name is reported after
  // the left side is done, although it is the first in its list.
  ExpectEvents(walk, Composite({{"b", 1}, {"c", 2}, {"e", 3}, {"f", 4}}),
               Composite({{"", 5}, {"c", 6}, {"d", 7}, {"e", 8}, {"g", 9}}),
               {"1=", "2=6", "3=8", "4=", "=5", "=7", "=9"});
}

TEST(PairWalkers, ElementsPairByIndex) {
  const Walk walk = WalkContainers<Kind::Array, Util::WalkArrayElements>;
  ExpectEvents(walk, Array(), Array(), {});
  ExpectEvents(walk, Array(1, 2, 3, 4), Array(5, 6), {"1=5", "2=6", "3=", "4="});
  ExpectEvents(walk, Array(1), Array(5, 6, 7), {"1=5", "=6", "=7"});
}

}  // namespace
}  // namespace Ryn::Testing
