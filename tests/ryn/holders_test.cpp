// Arrays, composites and traits collections, through their interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ryn/construction/factories.h"
#include "ryn/in_memory_unit_factory.h"
#include "ryn/own_holders.h"
#include "ryn/property_holder.h"
#include "ryn/relocation.h"
#include "ryn/trait_holder.h"
#include "ryn/traits_holder.h"
#include "ryn/unit_watcher.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/serialize.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Numbers = std::vector<unsigned>;

// Three overloads, so that one `Collector` can read units, properties and traits; the latter two
// go through their value.
unsigned NumberOf(const View::Unit& unit) { return Util::GetValue<Kind::DWord>(unit); }
unsigned NumberOf(const View::Property& property) { return NumberOf(property.GetValue()); }
unsigned NumberOf(const View::Trait& trait) { return NumberOf(trait.GetValue()); }

// Notes the dword of every item, and asks to stop at one of them.
template <class Item>
struct Collector final : ItemProcessor<Item> {
  // The default is a number that no test stores, so a collector made without an argument runs to
  // the end.
  explicit Collector(unsigned stopAt = ~0U) : stopAt(stopAt) {}

  // Notes the item before it decides, so the item stopped at is part of `seen`: over 1, 2, 3 with
  // `stopAt` 2 it leaves {1, 2}. Returning true asks the caller to stop.
  bool Process(Item& item) override {
    seen.push_back(NumberOf(item));
    return seen.back() == stopAt;
  }

  unsigned stopAt;
  Numbers seen;
};

// Makes a new unit at each call, since the edits take ownership of what they are given.
Construction::UnitPtr Unit(const Tree& tree) { return tree.Copy(); }

TEST(ArrayHolder, EditsOrRefusesAndChangesNothing) {
  using A = Construction::ArrayValue;
  auto ignore = MakeProcessor<const View::Unit>([](const View::Unit&) {});
  // The largest index: a bounds check that added 1 to it would wrap to 0 and let it pass.
  constexpr std::uint64_t Last = std::numeric_limits<std::uint64_t>::max();
  const Tree three = Array(1, 2, 3);
  // Bears a trait, so that an insertion which lost the traits of the unit would be noticed.
  const Tree nine = Tree(9).With("t");
  // A code of 0 means that the edit raises nothing. Indexes out of range, and the ends of an empty
  // array, raise 0xFA000F, and null units 0xFA000B. In those rows `after` repeats `before`, since
  // a refused edit must leave the array as it was. The index 2^32 would become 0 if cut to 32
  // bits, and would then be accepted.
  const struct {
    const char* name;
    Tree before;
    std::function<void(A&)> edit;
    Tree after;
    std::uint32_t code = 0;
  } cases[] = {
      {"insert", three, [&](A& a) { a.Insert(1, Unit(nine)); }, Array(1, nine, 2, 3)},
      {"insert at the size", three, [&](A& a) { a.Insert(3, Unit(nine)); }, Array(1, 2, 3, nine)},
      {"insert a copy", three, [&](A& a) { a.InsertCopy(1, Unit(nine)); }, Array(1, nine, 2, 3)},
      {"insert a copy at the size", Array(), [&](A& a) { a.InsertCopy(0, Unit(nine)); }, Array(nine)},
      {"push front", three, [&](A& a) { a.PushFront(Unit(nine)); }, Array(nine, 1, 2, 3)},
      {"push a copy front", three, [&](A& a) { a.PushFrontCopy(Unit(nine)); }, Array(nine, 1, 2, 3)},
      {"push a copy back", three, [&](A& a) { a.PushBackCopy(Unit(nine)); }, Array(1, 2, 3, nine)},
      {"remove", three, [](A& a) { a.RemoveAt(1); }, Array(1, 3)},
      {"pop front", three, [](A& a) { a.PopFront(); }, Array(2, 3)},
      {"pop back", three, [](A& a) { a.PopBack(); }, Array(1, 2)},
      {"clear and refill", three, [](A& a) { a.Clear(), a.PushBack(Unit(4)); }, Array(4)},
      {"nothing to take", Array(), [](A& a) { a.PopBack(), a.PopFront(), a.Clear(); }, Array()},
      {"replace", three, [&](A& a) { ReplaceArrayElement(a, 1, Unit(nine)); }, Array(1, nine, 3)},

      {"get at the size", three, [&](A& a) { a.GetAt(3, ignore); }, three, 0xFA000F},
      {"get at 2^32", three, [&](A& a) { a.GetAt(1ULL << 32, ignore); }, three, 0xFA000F},
      {"remove at the size", three, [](A& a) { a.RemoveAt(3); }, three, 0xFA000F},
      {"replace at the size", three, [](A& a) { ReplaceArrayElement(a, 3, Unit(9)); }, three, 0xFA000F},
      {"insert past the size", three, [](A& a) { a.Insert(4, Unit(9)); }, three, 0xFA000F},
      {"insert a copy far past", three, [](A& a) { a.InsertCopy(Last, Unit(9)); }, three, 0xFA000F},
      {"front of nothing", Array(), [&](A& a) { a.GetFront(ignore); }, Array(), 0xFA000F},
      {"back of nothing", Array(), [&](A& a) { a.GetBack(ignore); }, Array(), 0xFA000F},

      {"insert null", three, [](A& a) { a.Insert(0, nullptr); }, three, 0xFA000B},
      {"push null back", three, [](A& a) { a.PushBack(nullptr); }, three, 0xFA000B},
      {"push null front", three, [](A& a) { a.PushFront(nullptr); }, three, 0xFA000B},
      {"insert a copy of null", three, [](A& a) { a.InsertCopy(0, nullptr); }, three, 0xFA000B},
      {"push a copy of null back", three, [](A& a) { a.PushBackCopy(nullptr); }, three, 0xFA000B},
      {"push a copy of null front", three, [](A& a) { a.PushFrontCopy(nullptr); }, three, 0xFA000B},
      {"replace by null", three, [](A& a) { ReplaceArrayElement(a, 0, nullptr); }, three, 0xFA000B},
  };
  for (const auto& c : cases) {
    // Each case edits its own copy, because `three` is shared by most of the rows.
    const Construction::UnitPtr unit = c.before.Copy();
    EXPECT_EQ(CodeRaisedBy([&] { c.edit(GetArrayValue(*unit)); }), c.code) << c.name;
    EXPECT_EQ(Tree(*unit), c.after) << c.name;
    EXPECT_EQ(GetArrayValue(*unit).IsEmpty(), c.after == Array()) << c.name;
  }
}

// The item type selects which overloads of the read methods run: those of the view, of the
// modification or of the construction level, all on one array of 1, 2, 3.
template <class Item>
Numbers ReadElementsAs() {
  const Construction::UnitPtr unit = Array(1, 2, 3).Copy();
  Construction::ArrayValue& array = GetArrayValue(*unit);
  // Asking to stop at 2 matters only to `ForEach`; the reads of a single element hand over one
  // item whatever the collector answers.
  Collector<Item> collector(2);
  array.GetBack(collector);
  array.GetAt(1, collector);
  array.GetFront(collector);
  array.ForEach(collector);
  return collector.seen;
}

TEST(ArrayHolder, EveryLevelReadsTheSameElements) {
  // The back, index 1 and the front give 3, 2, 1; then `ForEach` gives 1 and 2 and stops before 3.
  const Numbers expected = {3, 2, 1, 1, 2};
  EXPECT_EQ(ReadElementsAs<const View::Unit>(), expected);
  EXPECT_EQ(ReadElementsAs<Modification::Unit>(), expected);
  EXPECT_EQ(ReadElementsAs<Construction::Unit>(), expected);
}

TEST(ArrayHolder, OnlyTheCopyingInsertionsLeaveTheGivenFactoryBehind) {
  const auto vocabulary = Construction::CreateVocabularyFactory();
  // The vocabulary shares the string "vector" between its units, so the string's address tells
  // whether a unit still comes from this factory or was made anew.
  const auto shared = [&] { return vocabulary->CreateString(u"vector"); };
  const Construction::UnitPtr unit = Array().Copy();
  Construction::ArrayValue& array = GetArrayValue(*unit);
  array.PushBack(shared());
  array.PushBackCopy(shared());
  array.PushFrontCopy(shared());
  // The list is now a copy, a copy, the unit that `PushBack` was given, and a copy, which is the
  // pattern expected below.
  array.InsertCopy(0, shared());

  std::vector<bool> isShared;
  const auto address = [](const Kind::String& text) { return &text; };
  // The fresh `shared()` unit lives to the end of the comparison, so its address can't be reused
  // by then.
  Util::ForEachElement(array, [&](const View::Unit& element) {
    isShared.push_back(Util::ReadValue<Kind::String>(element, address) ==
                       Util::ReadValue<Kind::String>(*shared(), address));
  });
  EXPECT_EQ(isShared, (std::vector{false, false, true, false}));
}

// Long lists keep spare room at both ends, which short ones never use.
TEST(ArrayHolder, ALongArrayFollowsAVectorThroughRandomEdits) {
  const Construction::UnitPtr unit = Array().Copy();
  Construction::ArrayValue& array = GetArrayValue(*unit);
  Numbers model;
  // A fixed seed makes every run take the same steps, so a failure can be repeated.
  std::mt19937 random(1);
  for (unsigned step = 0; step < 3000; ++step) {
    const std::size_t anywhere = random() % (model.size() + 1);
    // The front, a random place and the end are about equally likely, so that edits at both ends
    // are as common as those in the middle, which must shift elements.
    const std::size_t index = std::array{std::size_t{0}, anywhere, model.size()}[random() % 3];
    const auto place = model.begin() + static_cast<std::ptrdiff_t>(index);
    // Clears a list that has grown long, and the steps after it fill the same holder again.
    // Whatever room or offsets the holder kept must still be right.
    if (step == 2000) {
      array.Clear();
      model.clear();
    } else if (random() % 3 == 0 && index < model.size()) {
      // Reached only with an index below the size, about two times in nine while the list is long.
      // The other steps insert, so the list keeps growing.
      array.RemoveAt(index);
      model.erase(place);
    } else {
      // The step number is unique, so an element that is lost, doubled or misplaced always shows.
      array.Insert(index, Unit(step));
      model.insert(place, step);
    }
    // Compares only after every hundredth step, because a comparison reads the whole list.
    if (step % 100 != 99)
      continue;
    Collector<const View::Unit> collector;
    array.ForEach(collector);
    ASSERT_EQ(collector.seen, model) << "after step " << step;
  }
}

TEST(CompositeHolder, FollowsAMapThroughRandomEdits) {
  const Construction::UnitPtr unit = Composite().Copy();
  Construction::CompositeValue& composite = Util::ExpectValue<Kind::Composite>(*unit);
  std::map<std::string, unsigned> model;
  std::mt19937 random(2);
  // Draws names of 0 to 4 bytes from an alphabet of four, 341 possible names in all, so 2000 steps
  // often replace, find and remove the same ones. The empty name is among them. The byte 0xC3 must
  // sort after the letters, as in the map, which fails if bytes are compared as signed characters.
  const auto randomName = [&] {
    std::string name;
    for (auto length = random() % 5; length > 0; --length)
      name += "Bab\xC3"[random() % 4];
    return name;
  };
  for (unsigned step = 0; step < 2000; ++step) {
    const std::string name = randomName();
    Collector<const View::Property> found;
    // Looks the name up before the edit, so each step also checks what the steps before it left
    // behind.
    ASSERT_EQ(composite.Find(Title(name), found), model.contains(name)) << "at step " << step;
    // `model[name]` is evaluated only when the name is present; otherwise the look-up itself would
    // add an entry to the model.
    ASSERT_EQ(found.seen, model.contains(name) ? Numbers{model[name]} : Numbers{}) << "at step " << step;
    if (random() % 4 == 0) {
      // Often the name is absent, and then the removal must do nothing.
      composite.Remove(Title(name));
      model.erase(name);
    } else {
      // `Set` either adds the property or replaces the one of that name, like the assignment to
      // the model's entry.
      composite.Set(Factory().CreateProperty(Title(name), Unit(step)));
      model[name] = step;
    }
  }

  // The name is const to match the map's own entries, so that the two sequences can be compared
  // directly. The comparison covers order as well as content.
  std::vector<std::pair<const std::string, unsigned>> stored;
  Util::ForEachProperty(composite, [&](const View::Property& property) {
    stored.emplace_back(property.GetName().GetText(), NumberOf(property));
  });
  EXPECT_EQ(stored, decltype(stored)(model.begin(), model.end()));
}

template <class Item>
Numbers ReadPropertiesAs() {
  const Construction::UnitPtr unit = Composite({{"b", 2}, {"c", 3}, {"a", 1}}).Copy();
  Construction::CompositeValue& composite = Util::ExpectValue<Kind::Composite>(*unit);
  Collector<Item> collector(2);
  // The result says whether the name was found, not whether the collector asked to stop: it is
  // true here although the collector, which stops only at 2, sees 3.
  EXPECT_TRUE(composite.Find(Title("c"), collector));
  EXPECT_FALSE(composite.Find(Title("ab"), collector));
  composite.ForEach(collector);
  return collector.seen;
}

TEST(CompositeHolder, EveryLevelReadsTheSameProperties) {
  // `Find` gives 3 for "c" and nothing for "ab". `ForEach` then goes by name and not by order of
  // insertion: 1 for "a", and 2 for "b", where it stops.
  const Numbers expected = {3, 1, 2};
  EXPECT_EQ(ReadPropertiesAs<const View::Property>(), expected);
  EXPECT_EQ(ReadPropertiesAs<Modification::Property>(), expected);
  EXPECT_EQ(ReadPropertiesAs<Construction::Property>(), expected);
}

TEST(CompositeHolder, EnumeratorsShareTheirPositionAndSeeLaterChanges) {
  const Construction::UnitPtr unit = Composite().Copy();
  Construction::CompositeValue& composite = Util::ExpectValue<Kind::Composite>(*unit);
  const Construction::PropertyEnumerator first = composite.GetEnumerator();
  // A copy of an enumerator shares its state, so moving one moves the other. The loop below relies
  // on this: it tests `first` but advances `copy`.
  const Construction::PropertyEnumerator copy = first;
  EXPECT_FALSE(first.IsValid());
  // If this call moved the position past the end, the properties added next would be partly
  // skipped.
  first.advance(first.state.get());  // At the end it stays where it is.

  // Added after the enumerators were made, which must see them all the same, in order and from the
  // first.
  for (const unsigned number : {1, 2, 3, 4, 5})
    Util::AddProperty(composite, Title(std::to_string(number)), Unit(number), Factory());
  Numbers seen;
  for (; first.IsValid(); copy.advance(copy.state.get()))
    seen.push_back(NumberOf(*first.current(first.state.get())));
  EXPECT_EQ(seen, (Numbers{1, 2, 3, 4, 5}));

  // Starts at the first property although the others have reached the end: the position belongs to
  // the enumerator, not to the composite.
  const View::PropertyEnumerator fresh = std::as_const(composite).GetEnumerator();
  ASSERT_TRUE(fresh.IsValid());
  EXPECT_EQ(NumberOf(*fresh.current(fresh.state.get())), 1U);
}

TEST(TraitsHolder, OrdersByNameThenByUnitAndDropsEquals) {
  // Names go first, byte by byte, so "Z" precedes "a" and "é" comes last. Under the name "a", a
  // bare 1 precedes the 1 with a trait, that one precedes 2, and the text "0" follows the numbers.
  const Member ascending[] = {{"", 9},  {"Z", 9},   {"a", 1}, {"a", Tree(1).With("own")},
                              {"a", 2}, {"a", "0"}, {"b", 0}, {"é", 0}};
  std::vector<Member> arrivals(std::begin(ascending), std::end(ascending));
  // Every trait arrives twice, so 16 arrive and 8 must stay.
  arrivals.insert(arrivals.end(), std::begin(ascending), std::end(ascending));
  std::mt19937 random(3);
  // The first round adds the traits in ascending order, twice over. The shuffle at the end of each
  // round gives the next one another order, which must not change the result.
  for (int round = 0; round < 20; ++round) {
    Tree tree = Nil();
    for (const Member& trait : arrivals)
      tree = tree.With(trait.name, trait.value);
    std::vector<Member> stored;
    Util::ForEachTrait(tree, [&](const View::Trait& trait) {
      stored.push_back({trait.GetName().GetText(), trait.GetValue()});
    });

    ASSERT_EQ(stored.size(), std::size(ascending));
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i].name, ascending[i].name);
      EXPECT_EQ(stored[i].value, ascending[i].value);
    }
    std::ranges::shuffle(arrivals, random);
  }
}

// Each level bears the next one and a small composite under one name, so that testing two levels for equality tests
// the levels below them. The search for a trait's place keeps what its comparisons learn until the trait is placed,
// even where nothing around it keeps anything; otherwise each level is tested again for every level above it, and
// the blocks that the placement takes grow with the square of the depth. Callers of the object interface get the
// vocabulary factory, whose traits are of a class of their own.
Construction::UnitPtr ForkedChain(Construction::UnitFactory& factory, unsigned depth, unsigned mark) {
  // The mark sits at the very bottom, so two chains of equal depth and different marks are alike
  // at every level until the last.
  Construction::UnitPtr inner = factory.CreateDWord(mark);
  // Builds from the inside out, so each unit made so far becomes a trait of the next.
  for (unsigned level = depth; level > 0; --level) {
    Construction::UnitPtr unit = factory.CreateNil();
    unit->GetTraits().Add(factory.CreateTrait(Title("t"), std::move(inner)));
    // The second branch of the fork. Its composite depends on the level alone, so it is equal in
    // both chains and never decides the comparison.
    unit->GetTraits().Add(
        factory.CreateTrait(Title("t"), Composite({{"k", level % 3}}).With("q", level).Copy(factory)));
    inner = std::move(unit);
  }
  return inner;
}

TEST(TraitsHolder, APlacementTestsEachLevelOfAForkedChainOnce) {
  const std::unique_ptr<Construction::UnitFactory> vocabulary = Construction::CreateVocabularyFactory();
  for (Construction::UnitFactory* factory : {&Factory(), vocabulary.get()}) {
    std::size_t blocks[2] = {};
    // Doubling the depth shows how the cost grows, whatever the cost of a single level may be.
    for (const unsigned depth : {150U, 300U}) {
      const Construction::UnitPtr bearer = factory->CreateNil();
      bearer->GetTraits().Add(factory->CreateTrait(Title("t"), ForkedChain(*factory, depth, 1)));
      // Differs from the stored chain only at the bottom, so finding its place takes a comparison
      // down through all levels. It is built before counting starts, so its own blocks don't
      // count.
      Construction::TraitPtr twin = factory->CreateTrait(Title("t"), ForkedChain(*factory, depth, 2));
      const std::size_t before = ::Testing::AllocationCount();
      bearer->GetTraits().Add(std::move(twin));
      // The index is 0 for depth 150 and 1 for depth 300, by integer division.
      blocks[depth / 300] = ::Testing::AllocationCount() - before;
      std::size_t kept = 0;
      Util::ForEachTrait(*bearer, [&](const View::Trait& /*trait*/) { ++kept; });
      // Both chains must be kept: dropping the twin as an equal would mean that the comparison had
      // given up before the bottom.
      EXPECT_EQ(kept, 2U);
    }
    // Twice the depth takes about twice the blocks if each level is tested once, but about four
    // times if the cost is quadratic. A factor of 3 lies between the two.
    EXPECT_LT(blocks[1], 3 * blocks[0]) << blocks[0] << " and " << blocks[1];
  }
}

TEST(TraitsHolder, ANaNAndAnotherDoubleCountAsOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Nil().With("t", 1.5).With("t", nan), Nil().With("t", 1.5));
  // Counts the traits instead of comparing trees: of the three doubles added, only one is held,
  // also when the NaN comes first.
  EXPECT_EQ(Nil().With("t", nan).With("t", 1.5).With("t", nan).Copy()->GetTraits().Remove(Title("t")), 1U);
}

TEST(TraitsHolder, EnumeratesAndRemovesByName) {
  const Construction::UnitPtr unit = Nil().With("a", 1).With("b", 4).With("b", 2).With("b", 3).With("c", 5).Copy();
  Construction::Traits& traits = unit->GetTraits();
  Collector<const View::Trait> all;
  traits.ForEachNamed(Title("b"), all);
  // "bb" begins like "b" but names no trait here, so it must add nothing to what was collected.
  traits.ForEachNamed(Title("bb"), all);
  // They come in order of their values, although 4 was added before 2 and 3.
  EXPECT_EQ(all.seen, (Numbers{2, 3, 4}));

  Collector<const View::Trait> stopping(3);
  traits.ForEachNamed(Title("b"), stopping);
  traits.ForEach(stopping);
  // The first walk stops at 3 and never reaches 4. The second covers all names and therefore
  // begins with the 1 of "a" before it stops at the same 3.
  EXPECT_EQ(stopping.seen, (Numbers{2, 3, 1, 2, 3}));

  EXPECT_EQ(traits.Remove(Title("b")), 3U);
  EXPECT_EQ(traits.Remove(Title("b")), 0U);
  // A unit that never had a trait must answer 0 too.
  EXPECT_EQ(Nil().Copy()->GetTraits().Remove(Title("b")), 0U);
  EXPECT_EQ(Tree(*unit), Nil().With("a", 1).With("c", 5));
}

// Comparisons take a shortcut through collections that hold only plain traits, so the holder must know at all times
// whether it does: after each way of adding, after a placer dropped some traits it was given, and after removals.
TEST(TraitsHolder, KnowsWhetherItHoldsOnlyPlainTraits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Construction::UnitPtr unit = Nil().Copy();
  // The question is asked of the concrete class, so the traits are taken as our own holder.
  // `AsOwn` gives null for other classes, hence this needs a unit from our own factory.
  auto& holder = *AsOwn<TraitsHolder>(unit->GetTraits());
  const auto add = [&](const char* name, const Tree& value) {
    holder.Add(Factory().CreateTrait(Title(name), value.Copy()));
  };
  // Adds a whole batch through a placer; the traits count as placed once `Commit` has run.
  const auto place = [&](const std::vector<Member>& traits) {
    TraitPlacer placer(holder);
    for (const Member& trait : traits)
      placer.Add(Factory().CreateTrait(Title(trait.name), trait.value.Copy()));
    placer.Commit();
  };
  // Forty traits under one name, enough to form a long run whose members differ only in their
  // numbers.
  std::vector<Member> plain;
  for (int number = 0; number < 40; ++number)
    plain.push_back({"p", number});

  EXPECT_TRUE(holder.HoldsOnlyPlainTraits());
  add("a", -0.0);
  add("a", "text");
  add("a", Nil());
  // An array of bare values still counts as plain, but the array within an array added below does
  // not.
  add("a", Array(1, "text"));
  EXPECT_TRUE(holder.HoldsOnlyPlainTraits());
  add("z", Array(1, Array(1)));
  EXPECT_FALSE(holder.HoldsOnlyPlainTraits());
  holder.Remove(Title("z"));
  EXPECT_TRUE(holder.HoldsOnlyPlainTraits());
  add("w", Array(2));
  add("x", Tree(1).With("own"));
  add("y", nan);
  EXPECT_FALSE(holder.HoldsOnlyPlainTraits());
  // Of the three traits, "w" is plain while "x" has a trait of its own and "y" is a NaN. Removing
  // "w" and "x" must leave the answer at false, since "y" remains: one removal of a trait that
  // isn't plain doesn't settle it.
  holder.Remove(Title("w"));
  holder.Remove(Title("x"));
  EXPECT_FALSE(holder.HoldsOnlyPlainTraits());
  holder.Remove(Title("y"));
  EXPECT_TRUE(holder.HoldsOnlyPlainTraits());

  place(plain);  // Sorted when they are committed.
  EXPECT_TRUE(holder.HoldsOnlyPlainTraits());
  // The forty traits are already in the holder, so this batch brings them as equals to be dropped,
  // next to the few new ones.
  std::vector<Member> mixed = plain;
  mixed.push_back({"c", Composite({{"a", 1}})});
  mixed.push_back({"c", Composite({{"a", 1}})});  // Dropped as the first's equal.
  mixed.push_back({"q", 1});
  place(mixed);  // Placed one by one.
  EXPECT_FALSE(holder.HoldsOnlyPlainTraits());
  // One is removed, not two, which proves that the second composite was dropped.
  EXPECT_EQ(holder.Remove(Title("c")), 1U);
  EXPECT_TRUE(holder.HoldsOnlyPlainTraits());
  // The four traits "a", the forty "p" and the one "q" are left.
  EXPECT_EQ(holder.GetItems().size(), 45U);
}

class CountingFactory final : public Construction::InMemoryUnitFactory {
 public:
  // Wraps each trait so that its reads are counted in this factory. The traits keep a reference to
  // `reads`, so the factory must outlive them.
  Construction::TraitPtr CreateTrait(const Title& name, Construction::UnitPtr unit) override {
    return std::make_unique<CountedTrait>(InMemoryUnitFactory::CreateTrait(name, std::move(unit)), reads);
  }
  int reads = 0;
};

// Traits of another implementation in one of our holders are read as `Add` reads them, however many come at once:
// with names that differ, and with one name.
TEST(TraitPlacer, TraitsOfAnotherImplementationSeeTheReadsOfAdd) {
  std::vector<std::string> distinct;
  // As 7 and 40 have no common factor, i * 7 % 40 takes each number from 0 to 39 once, out of
  // order: n10, n17, n24 and so on. Adding 10 gives all of them two digits.
  for (int i = 0; i < 40; ++i)
    distinct.push_back("n" + std::to_string(i * 7 % 40 + 10));
  for (const std::vector<std::string>& names : {distinct, std::vector<std::string>(40, "n")}) {
    const auto reads = [&](bool placed) {
      // Declared before the unit and the traits, and thus destroyed after them, because they count
      // into it.
      CountingFactory factory;
      const Construction::UnitPtr unit = factory.CreateNil();
      std::vector<Construction::TraitPtr> traits;
      for (std::size_t i = 0; i < names.size(); ++i)
        traits.push_back(factory.CreateTrait(Title(names[i]), factory.CreateDWord(static_cast<unsigned>(i))));
      // Building the traits may have read some of them; only the reads made while adding are
      // compared.
      factory.reads = 0;
      Util::TraitAdder adder(*unit, factory);
      for (Construction::TraitPtr& trait : traits)
        placed ? adder.Add(std::move(trait)) : unit->GetTraits().Add(std::move(trait));
      // Must come before the count is taken, since the adder may put off work, and with it reads,
      // until it finishes. In the run without placing it has nothing to add.
      adder.Finish();
      return factory.reads;
    };
    EXPECT_EQ(reads(true), reads(false));
  }
}

// A property that counts how often its name is read, and raises there once told to.
class CountedProperty final : public Construction::Property {
 public:
  // A type of its own, so the test's handler catches just this exception and no error of the
  // library.
  struct Raised {};

  // Both are references, so the test can still reset the count and switch the raising on after the
  // property has gone into a composite.
  CountedProperty(Construction::PropertyPtr inner, int& reads, const bool& raise)
      : inner_(std::move(inner)), reads_(reads), raise_(raise) {}
  const Title& GetName() const override {
    // Counts before it raises, so a read that fails is a read too.
    ++reads_;
    if (raise_)
      throw Raised();
    return inner_->GetName();
  }
  const View::Unit& GetValue() const override { return std::as_const(*inner_).GetValue(); }
  Construction::Unit& GetValue() override { return inner_->GetValue(); }

 private:
  Construction::PropertyPtr inner_;
  int& reads_;
  const bool& raise_;
};

// Composites of ours with a property of another implementation are told apart by reading it as `Add` reads it, however
// many come at once, even where they are equal and dropped; and where its name can't be read, the adding fails as
// `Add` fails, with the traits before it kept.
TEST(TraitPlacer, APropertyOfAnotherImplementationSeesTheReadsOfAdd) {
  for (const bool raising : {false, true}) {
    const auto run = [&](bool placed) {
      int reads = 0;
      bool raise = false;
      std::vector<Construction::TraitPtr> traits;
      // Sixteen bare traits come first, so that the batch is already long when the composites
      // arrive.
      for (unsigned i = 0; i < 16; ++i)
        traits.push_back(Factory().CreateTrait(Title("a"), Factory().CreateDWord(i)));
      // Five equal composites, each with one counted property "x" of value 1. To find that they
      // are equal, the property must be read.
      for (int i = 0; i < 5; ++i) {
        Construction::UnitPtr composite = Factory().CreateComposite();
        Util::AddProperty(*composite,
                          std::make_unique<CountedProperty>(
                              Factory().CreateProperty(Title("x"), Factory().CreateDWord(1)), reads, raise));
        traits.push_back(Factory().CreateTrait(Title("c"), std::move(composite)));
      }
      const Construction::UnitPtr unit = Factory().CreateNil();
      bool raised = false;
      {
        Util::TraitAdder adder(*unit, Factory());
        try {
          for (std::size_t i = 0; i < traits.size(); ++i) {
            // Raises only while the last of the 21 traits is added, after the first "c" is in
            // place for it to be compared with.
            raise = raising && i + 1 == traits.size();
            placed ? adder.Add(std::move(traits[i])) : unit->GetTraits().Add(std::move(traits[i]));
          }
        } catch (const CountedProperty::Raised&) {
          raised = true;
        }
        // Switched off before `Finish`, so that the work left over for the traits given earlier
        // can read names again.
        raise = false;
        adder.Finish();
      }
      // The tuple holds the reads, the failure and the number of traits kept. That number is 17
      // when nothing raises: the sixteen "a" and one "c" for the five equal ones.
      return std::tuple(reads, raised, AsOwn<TraitsHolder>(unit->GetTraits())->GetItems().size());
    };
    EXPECT_EQ(run(true), run(false));
    // Makes sure that the raising really took place; otherwise two runs that never read the name
    // would agree and prove nothing.
    EXPECT_EQ(std::get<1>(run(true)), raising);
  }
}

// A trait of another implementation inside a unit with a long run, which a placer's search meets as its probe, is read
// as `Add` reads it too.
TEST(TraitPlacer, AForeignTraitInsideAProbeSeesTheReadsOfAdd) {
  const auto reads = [](bool placed) {
    int count = 0;
    Construction::UnitPtr probe = Nil().Copy();
    // The long run of the probe: forty composites under "t", which differ only in the number at
    // "a".
    for (int i = 0; i < 40; ++i)
      probe->GetTraits().Add(Factory().CreateTrait(Title("t"), Composite({{"a", i}}).Copy()));
    // The single foreign trait sits beside the run, under another name.
    probe->GetTraits().Add(std::make_unique<CountedTrait>(Factory().CreateTrait(Title("u"), Tree(1).Copy()), count));
    Construction::TraitPtr first = Factory().CreateTrait(Title("x"), std::move(probe));
    // Has the same name "x" as the first trait, so their units must be compared, and this one's
    // two traits "t" meet the run of forty.
    Construction::TraitPtr second = Factory().CreateTrait(
        Title("x"), Nil().With("t", Composite({{"a", 100}})).With("t", Composite({{"a", 7}})).Copy());
    const Construction::UnitPtr owner = Nil().Copy();
    auto& holder = *AsOwn<TraitsHolder>(owner->GetTraits());
    // Adding to the probe may have read the counted trait, so counting starts over here.
    count = 0;
    if (placed) {
      TraitPlacer placer(holder);
      placer.Add(std::move(first));
      placer.Add(std::move(second));
      placer.Commit();
    } else {
      holder.Add(std::move(first));
      holder.Add(std::move(second));
    }
    return count;
  };
  EXPECT_EQ(reads(true), reads(false));
}

// Laying out a list that lies scattered moves each item of ours, and its unit, to a new place, and keeps every name,
// value and trait, and their order. An item of another implementation stays where it is, and is not read.
TEST(Relocation, MovesEachItemOfOursAndChangesNothingElse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Covers data held in different ways: numbers, text, a NaN, nested arrays and composites with
  // traits, an empty array and nil.
  const std::array<Tree, 6> values{Tree(7),
                                   Tree("text"),
                                   Tree(nan),
                                   Array(1, Composite({{"a", 2}}).With("t", 3)),
                                   Composite({{"a", Array()}, {"b", Nil().With("u", 4)}}).With("t", nan),
                                   Nil()};
  Construction::UnitPtr owner = Composite().Copy();
  auto& properties = *OwnValueOf<CompositeValueHolder>(*owner);
  auto& traits = *AsOwn<TraitsHolder>(owner->GetTraits());
  int reads = 0;
  for (unsigned i = 0; i < 100; ++i) {
    // As 37 and 100 have no common factor, this takes each number from 0 to 99 once: 0, 37, 74, 11
    // and so on. Neighbours in the sorted lists are therefore made at different times and tend to
    // lie far apart in memory.
    const unsigned scattered = i * 37 % 100;
    const Tree& value = values[scattered % values.size()];
    properties.Set(Factory().CreateProperty(Title("p" + std::to_string(scattered)), value.Copy()));
    // The number comes first in the array, so that no two of these traits are equal and none is
    // dropped.
    traits.Add(Factory().CreateTrait(Title("t"), Array(scattered, value).Copy()));
    // The foreign trait arrives halfway, with items of ours made before and after it.
    if (i == 50)
      traits.Add(std::make_unique<CountedTrait>(Factory().CreateTrait(Title("t"), Tree(1000).Copy()), reads));
  }
  // A precondition of the test: if the lists already lay in order, leaving everything in place
  // would be right and the checks below would mean nothing.
  ASSERT_TRUE(LiesScattered(properties.GetItems()));
  ASSERT_TRUE(LiesScattered(traits.GetItems()));

  std::vector<unsigned char> before;
  Util::SerializeUnit(*owner, before);
  // Notes where each item and its unit lie. The addresses are kept as bare pointers and only
  // compared, since those of the old places are no longer valid after the layout.
  const auto placesOf = [](const auto& items) {
    std::vector<std::pair<const void*, const void*>> places;
    for (const auto* item : items)
      places.emplace_back(item, &item->GetValue());
    return places;
  };
  const auto propertiesWere = placesOf(properties.GetItems());
  const auto traitsWere = placesOf(traits.GetItems());
  // Serializing and noting the places have both read the foreign trait, so the count must be reset
  // directly before the layout.
  reads = 0;
  properties.LayOutInOrder();
  traits.LayOutInOrder();
  // Checked before the places are noted again, because `placesOf` calls `GetValue` and so reads
  // the foreign trait itself.
  EXPECT_EQ(reads, 0);

  const auto propertiesAre = placesOf(properties.GetItems());
  const auto traitsAre = placesOf(traits.GetItems());
  ASSERT_EQ(propertiesAre.size(), propertiesWere.size());
  for (std::size_t i = 0; i < propertiesWere.size(); ++i) {
    EXPECT_NE(propertiesAre[i].first, propertiesWere[i].first) << i;
    EXPECT_NE(propertiesAre[i].second, propertiesWere[i].second) << i;
  }
  ASSERT_EQ(traitsAre.size(), traitsWere.size());
  for (std::size_t i = 0; i < traitsWere.size(); ++i) {
    const bool foreign = AsOwn<TraitHolder>(*traits.GetItems()[i]) == nullptr;
    // An equality of two truths: the address stays the same exactly when the trait is foreign.
    // This covers both the items that must move and the one that must not.
    EXPECT_EQ(traitsAre[i].first == traitsWere[i].first, foreign) << i;
    EXPECT_EQ(traitsAre[i].second == traitsWere[i].second, foreign) << i;
  }
  std::vector<unsigned char> after;
  Util::SerializeUnit(*owner, after);
  // Equal bytes mean that names, values, traits and their order have all survived, the NaNs
  // included.
  EXPECT_EQ(after, before);
}

// A unit that moves with a layout takes the few properties of a small composite along: their list, their holders and
// their units move too, but for a property of another implementation, which stays and is not read. A composite of
// more properties keeps them where they are.
TEST(Relocation, AUnitThatMovesTakesTheFewPropertiesOfASmallCompositeAlong) {
  // The largest number of properties that still moves along with the unit. The test states the
  // limit itself, so it has to change together with the library's.
  constexpr std::size_t Few = 8;
  int reads = 0;
  const bool raise = false;
  Construction::UnitPtr owner = Nil().Copy();
  auto& traits = *AsOwn<TraitsHolder>(owner->GetTraits());
  for (unsigned i = 0; i < 100; ++i) {
    const unsigned scattered = i * 37 % 100;
    std::vector<Member> members;
    // Multiples of 3 get nine members, one over the limit; the others get from 1 to 8. For
    // example, 39 gives 9, and 37 gives 1 + 5 = 6. The first member holds the number itself, which
    // makes every composite different.
    for (unsigned member = 0; member < (scattered % 3 == 0 ? Few + 1 : 1 + scattered % Few); ++member)
      members.push_back({"m" + std::to_string(member), member == 0 ? Tree(scattered) : Array(member).With("u", 1)});
    Construction::UnitPtr composite = CompositeOf(members).Copy();
    // The composite for 50 has 1 + 50 % 8 = 3 members, and the foreign property makes four. It
    // stays within the limit, so the foreign property sits in a composite that is taken along.
    if (scattered == 50) {
      Util::ExpectValue<Kind::Composite>(*composite)
          .Set(std::make_unique<CountedProperty>(Factory().CreateProperty(Title("z"), Tree(5).Copy()), reads, raise));
    }
    traits.Add(Factory().CreateTrait(Title("t"), std::move(composite)));
  }
  ASSERT_TRUE(LiesScattered(traits.GetItems()));
  std::vector<unsigned char> before;
  Util::SerializeUnit(*owner, before);

  // Of each trait's composite: where its list lies, and each property with its unit.
  const auto placesOf = [&] {
    std::vector<std::vector<const void*>> places;
    for (const View::Trait* trait : traits.GetItems()) {
      const auto& properties = *OwnValueOf<CompositeValueHolder>(trait->GetValue());
      // Each row begins with the address of the list, followed by two addresses per property: the
      // property and its unit.
      places.push_back({properties.GetItems().data()});
      for (const Construction::Property* property : properties.GetItems()) {
        places.back().push_back(property);
        places.back().push_back(&property->GetValue());
      }
    }
    return places;
  };
  const auto were = placesOf();
  // Building and serializing have read the foreign property's name; only reads made by the layout
  // should count.
  reads = 0;
  traits.LayOutInOrder();
  EXPECT_EQ(reads, 0);
  const auto are = placesOf();
  ASSERT_EQ(are.size(), were.size());
  for (std::size_t i = 0; i < are.size(); ++i) {
    const auto& properties = OwnValueOf<CompositeValueHolder>(traits.GetItems()[i]->GetValue())->GetItems();
    // Decided by the size after the layout, which equals the size before it, as the row lengths
    // compared next confirm.
    const bool taken = properties.size() <= Few;
    ASSERT_EQ(are[i].size(), were[i].size());
    EXPECT_EQ(are[i][0] != were[i][0], taken) << i;
    for (std::size_t place = 1; place < are[i].size(); ++place) {
      // Turns a place in the row back into the index of a property: places 1 and 2 belong to
      // property 0, places 3 and 4 to property 1.
      const bool ours = AsOwn<PropertyHolder>(*properties[(place - 1) / 2]) != nullptr;
      // A property moves only if its composite is small and the property is ours, so the foreign
      // one stays put even though the list around it moves.
      EXPECT_EQ(are[i][place] != were[i][place], taken && ours) << i << ", " << place;
    }
  }
  std::vector<unsigned char> after;
  Util::SerializeUnit(*owner, after);
  EXPECT_EQ(after, before);
}

// Whoever knows units by their addresses hears of a unit that moves before it moves, while it still shows what it
// holds: the place that a number with traits leaves looks like a bare leaf when it goes, which nobody is told about.
TEST(Relocation, TheWatcherHearsOfAUnitBeforeItMoves) {
  struct Listener final : UnitWatcher {
    // Looks at the unit during the call, so the noted truth tells what the unit showed at that
    // moment and not later.
    void OnGone(const View::Unit& unit) noexcept override { heard.emplace_back(&unit, Util::HasAnyTrait(unit)); }
    std::vector<std::pair<const View::Unit*, bool>> heard;
  } listener;
  Construction::UnitPtr unit = Tree(1).With("t", 2).Copy();
  // Remembered only to be compared: after the move, `unit` points elsewhere.
  const View::Unit* const place = unit.get();
  // Takes what the move hands back and outlives the block, so it is destroyed when the listener no
  // longer listens and causes no second entry.
  Construction::UnitPtr left;
  {
    UnitWatcher* const outer = std::exchange(UnitWatcher::current, &listener);
    left = MoveToNewPlace(unit);
    // The pointer is shared state, so the previous watcher must be put back before the listener's
    // life ends, or later units would report to a dead object.
    UnitWatcher::current = outer;
  }
  // Exactly one entry, with the old address, and made while the unit still had its trait.
  EXPECT_EQ(listener.heard, (std::vector<std::pair<const View::Unit*, bool>>{{place, true}}));
  EXPECT_TRUE(Util::HasAnyTrait(*unit));
}

}  // namespace
}  // namespace Ryn::Testing
