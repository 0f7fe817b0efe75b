/*
 * Checks the trees that DiffUnits and MakePackedDiff build from an old (left) and a new (right)
 * tree, and that merging a packed diff into the old tree gives back the new one. Most tests are
 * tables whose rows hold a label, the two trees and the expected outcome, with NoUnit where the
 * trees are equal and no diff is made. Expected trees spell out their marker traits, such as Added
 * or TraitsOnlyDiff, so a row fixes the whole shape of a diff. Other tests pass a factory that
 * records its calls or makes bad properties, count allocations, or run random trees through diff
 * and merge.
 */
#include "ryn/util/diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "ryn/util/merge.h"
#include "ryn/util/value_getter.h"
#include "tests/ryn/recording_factory.h"
#include "tests/ryn/trait_records.h"
#include "tests/ryn/tree_forms.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/random_trees.h"

namespace Ryn::Testing {
namespace {

// The diff of an array whose elements changed: the new array, its own traits kept, with two marker
// traits on top. From Array(1, 2) to Array(1, 3) that is both elements, 1 and 3, not just the
// second.
Tree FullCopy(const Tree& array) { return array.With("FullElementCopy").With("FixedTraitedFullCopy"); }
// What stands in for a unit whose value is the same but whose traits differ. It is an empty
// composite whatever the kind of the unit, so for 1 against 1 with a trait the value 1 doesn't
// appear. Tests add the expected trait records to it.
Tree TraitsOnly() { return Composite().With("TraitsOnlyDiff"); }

TEST(Diff, AnotherKindGivesAPlainCopyOfTheNewValue) {
  std::vector<PairCase> cases;
  const std::vector<Tree> kinds = OneOfEachKind();
  for (const Tree& left : kinds) {
    // Both loops run over one vector, so equal addresses mean a kind paired with itself, where no
    // diff is expected. In the other pairs the right tree has to come back as it is, without a
    // marker.
    for (const Tree& right : kinds)
      cases.push_back({"pair of kinds", left, right, &left == &right ? Outcome(NoUnit{}) : Outcome(right)});
  }
  ExpectOutcomes(Util::DiffUnits, cases);
}

// The QWord row differs in the top bit alone, which a comparison of the low 32 bits would miss. In
// the string row both sides read "a" up to the zero, and the length of 2 makes the right one
// different.
TEST(Diff, ValuesOfOneKind) {
  ExpectOutcomes(Util::DiffUnits, {
                                      {"booleans", true, false, false},
                                      {"high bits count", QWord(1), QWord((1ULL << 63) + 1), QWord((1ULL << 63) + 1)},
                                      {"the two zeros are equal", 0.0, -0.0, NoUnit{}},
                                      {"empty blobs", Blob(), Blob(), NoUnit{}},
                                      {"blobs of one size", Blob({0, 1}), Blob({0, 2}), Blob({0, 2})},
                                      {"guids", Guid(1), Guid(2), Guid(2)},
                                      {"strings go on after a zero", "a", Value(Kind::String(u"a\0", 2)),
                                       Value(Kind::String(u"a\0", 2))},
                                      {"errors", Error(1), Error(2), Error(2)},
                                      {"messages of errors don't count", Error(1, u"old"), Error(1, u"new"), NoUnit{}},
                                  });
}

// The same tree is passed as both sides, so a shortcut for identical units would wrongly give null
// here. The result is tested with isnan because NaN doesn't equal itself, so comparing it with an
// expected value would fail.
TEST(Diff, NaNDiffersEvenFromItself) {
  const Tree nan = std::numeric_limits<double>::quiet_NaN();
  const Construction::UnitPtr diff = Util::DiffUnits(nan, nan, Factory());
  ASSERT_NE(diff, nullptr);
  EXPECT_TRUE(std::isnan(Util::GetValue<Kind::Double>(*diff)));
}

// A trait on an element counts as a change of the array. When elements change, the copy bears the
// new side's traits and the lost trait "old" leaves no record. When just the array's own traits
// change, the elements are left out and the trait is recorded instead.
TEST(Diff, ChangedArrayIsReplacedWhole) {
  ExpectOutcomes(
      Util::DiffUnits,
      {
          {"one element", Array(1, 2), Array(1, 3), FullCopy(Array(1, 3))},
          {"grown", Array(), Array(1), FullCopy(Array(1))},
          {"emptied", Array(1), Array(), FullCopy(Array())},
          {"an element's trait", Array(1), Array(Tree(1).With("t")), FullCopy(Array(Tree(1).With("t")))},
          {"with the new traits and no records", Array(1).With("old").With("same"), Array(2).With("new").With("same"),
           FullCopy(Array(2).With("new").With("same"))},
          {"but not for its own traits alone", Array(1), Array(1).With("t", 2), TraitsOnly().With("t", Came(2))},
      });
}

// Equal properties are left out, at each depth: in "nested", "b" vanishes and "a" holds just "y".
// A property that went becomes a nil marked Removed, without the value or traits it had, while one
// that came keeps both and gains Added. In "new names among the old", old and new names alternate,
// so additions fall before, between and after the old ones.
TEST(Diff, CompositeHoldsOnlyWhatDiffers) {
  ExpectOutcomes(Util::DiffUnits,
                 {
                     {"each sort of change", Composite({{"gone", 1}, {"kept", 2}, {"list", Array(1)}, {"n", 3}}),
                      Composite({{"come", 4}, {"kept", 2}, {"list", Array(1, 2)}, {"n", 5}}),
                      Composite({{"come", Tree(4).With("Added")},
                                 {"gone", Nil().With("Removed")},
                                 {"list", FullCopy(Array(1, 2))},
                                 {"n", 5}})},
                     {"new names among the old", Composite({{"b", 1}, {"d", 2}, {"f", 3}, {"h", 4}}),
                      Composite({{"a", 0}, {"b", 9}, {"c", 0}, {"d", 2}, {"e", 0}, {"f", 3}, {"g", 0}, {"i", 0}}),
                      Composite({{"a", Tree(0).With("Added")},
                                 {"b", 9},
                                 {"c", Tree(0).With("Added")},
                                 {"e", Tree(0).With("Added")},
                                 {"g", Tree(0).With("Added")},
                                 {"h", Nil().With("Removed")},
                                 {"i", Tree(0).With("Added")}})},
                     {"only an added unit keeps its traits", Composite({{"", Array(1).With("t")}}),
                      Composite({{"z", Array(1).With("t")}}),
                      Composite({{"", Nil().With("Removed")}, {"z", Array(1).With("t").With("Added")}})},
                     {"nested", Composite({{"a", Composite({{"x", 1}, {"y", 2}})}, {"b", Composite({{"x", 1}})}}),
                      Composite({{"a", Composite({{"x", 1}, {"y", 3}})}, {"b", Composite({{"x", 1}})}}),
                      Composite({{"a", Composite({{"y", 3}})}})},
                     {"a property's traits", Composite({{"a", 1}}), Composite({{"a", Tree(1).With("t", 2)}}),
                      Composite({{"a", TraitsOnly().With("t", Came(2))}})},
                     {"its own traits too", Composite({{"a", 1}}).With("t", 1), Composite({{"a", 2}}),
                      Composite({{"a", 2}}).With("t", Went(1))},
                 });
}

// Traits pair up when name, value and nested traits are all equal, and what finds no partner is
// recorded as Went (old side) or Came (new side). In "one of two", t:2 pairs with t:2 though it is
// second on the left, which leaves one record for t:1. A change from 1 to 2 is thus two records,
// not one.
TEST(Diff, EachUnpairedTraitGivesOneRecord) {
  const Tree marked = Tree(1).With("deep");
  ExpectOutcomes(
      Util::DiffUnits,
      {
          {"equal traits", Nil().With("t", marked), Nil().With("t", marked), NoUnit{}},
          {"paired traits are left out", Tree("a").With("t"), Tree("b").With("t"), "b"},
          {"changed unit", Nil().With("t", 1), Nil().With("t", 2), TraitsOnly().With("t", Went(1)).With("t", Came(2))},
          {"changed trait of the trait", Nil().With("t", 1), Nil().With("t", marked),
           TraitsOnly().With("t", Went(1)).With("t", Came(marked))},
          {"one of two", Nil().With("t", 1).With("t", 2), Nil().With("t", 2), TraitsOnly().With("t", Went(1))},
          {"beside a new kind", Tree(5).With("t", marked), Array(5), Array(5).With("t", Went(marked))},
          {"a marker's name is not reserved", 1, Tree(1).With("Removed", 2), TraitsOnly().With("Removed", Came(2))},
      });
}

// A record is made before its values, the previous value before the new one, and a composite before what it holds.
TEST(Diff, TheFactoryIsAskedInTheOrderOfTheSteps) {
  // In the calls a unit comes before the property or trait that takes it: "1 PreviousValue:" is
  // the unit 1, then its property. In the first row the result, "{} nil <TraitsOnlyDiff>", is made
  // after the first record is complete, and "<t>" then attaches that record. In the last row "a"
  // sorts before "b", yet the removal of "b" is made first.
  const struct {
    const char* what;
    Tree left;
    Tree right;
    const char* calls;
  } cases[] = {
      {"a trait went", Nil().With("t", 1), Nil(),
       "{} nil <FullDiff> 1 PreviousValue: nil nil <Removed> NewValue: {} nil <TraitsOnlyDiff> <t>"},
      {"a trait came", Nil(), Nil().With("t", 1),
       "{} nil <FullDiff> nil nil <Added> PreviousValue: 1 NewValue: {} nil <TraitsOnlyDiff> <t>"},
      {"a property came", Composite(), Composite({{"a", 5}}), "{} 5 a: nil <Added>"},
      {"one came before one that went, and waits", Composite({{"b", 1}}), Composite({{"a", 5}}),
       "{} nil b: nil <Removed> 5 a: nil <Added>"},
  };
  for (const auto& c : cases) {
    // A new factory for each row, so that its calls hold one diff alone.
    RecordingFactory factory;
    const Construction::UnitPtr diff = Util::DiffUnits(c.left, c.right, factory);
    EXPECT_EQ(factory.calls, c.calls) << c.what;
  }
}

// A caller's factory that fails to make a property, or makes it under another name, fails a diff where the property
// would be placed, whether or not the names that only the new side has wait to be placed.
class FaultyProperties final : public Construction::InMemoryUnitFactory {
 public:
  explicit FaultyProperties(bool renames) : renames_(renames) {}

  Construction::PropertyPtr CreateProperty(const Title& name, Construction::UnitPtr unit) override {
    // Names other than "a" are made properly, so the nil marked Removed for "b" can still be
    // placed.
    if (name != Title("a"))
      return InMemoryUnitFactory::CreateProperty(name, std::move(unit));
    return renames_ ? InMemoryUnitFactory::CreateProperty(Title("b"), std::move(unit)) : nullptr;
  }

 private:
  // True makes the property "a" come out named "b"; false makes it come out as null.
  bool renames_;
};

TEST(Diff, AFaultyFactoryFailsItWhereAPropertyIsPlaced) {
  for (const bool renames : {false, true}) {
    FaultyProperties factory(renames);
    // Against the empty composite no old name is left to handle. Against {"b": 1} the new name "a"
    // has to wait while "b" is recorded as removed. The error must be the same both ways: 0xFA000B
    // for a null property, 0xFA000D for a renamed one.
    for (const Tree& old : {Composite(), Composite({{"b", 1}})}) {
      EXPECT_EQ(OutcomeOf([&] {
                  return Util::DiffUnits(old, Composite({{"a", 5}}), factory);
                }),
                Outcome(Fails{renames ? 0xFA000DU : 0xFA000BU}))
          << renames << testing::PrintToString(old);
    }
  }
}

TEST(Diff, EqualTreesCostNoAllocation) {
  const Tree left = Composite({{"a", Array(1, Blob({1, 2}), "text").With("t", "text")}, {"b", Composite({{"c", 1}})}});
  const Tree right = left.Copy();
  // Fetched before the count is read, so that anything made on the first use of the factory isn't
  // charged to the diff.
  Construction::UnitFactory& factory = Factory();
  const std::size_t before = ::Testing::AllocationCount();
  const Construction::UnitPtr diff = Util::DiffUnits(left, right, factory);
  EXPECT_EQ(::Testing::AllocationCount() - before, 0u);
  EXPECT_EQ(diff, nullptr);
}

// Unlike DiffUnits, which gives null for equal trees, a packed diff is then a nil marked EmptyDiff
// as well as PackedDiff.
TEST(PackedDiff, OnlyTheTopUnitIsMarked) {
  ExpectOutcomes(
      Util::MakePackedDiff,
      {
          {"equal trees", Array(1).With("t"), Array(1).With("t"), Nil().With("EmptyDiff").With("PackedDiff")},
          {"a change", Composite({{"a", 1}}), Composite({{"a", 2}}), Composite({{"a", 2}}).With("PackedDiff")},
      });
  // The name of the trait decides, not its value: EmptyDiff counts even when it holds false and
  // sits on a unit that isn't nil.
  EXPECT_TRUE(Util::IsEmptyDiff(Tree(1).With("EmptyDiff", false)));
  EXPECT_FALSE(Util::IsEmptyDiff(Nil().With("PackedDiff")));
}

TEST(PackedDiff, MergedIntoTheOldTreeGivesTheNewOne) {
  // The loop ends after the first seed that fails, and the trace names that seed.
  for (std::uint32_t seed = 0; seed < 400 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    // With four names to draw from, the empty one among them, two trees often share properties.
    RandomTrees random(seed, {.traitPercent = 40, .propertyNames = {"", "a", "b", "z"}});
    const Tree old = random.Next();
    const Tree near = random.Mutate(old);
    // The new tree is one mutation away from the old, then three, then unrelated to it, so both
    // small and sweeping diffs are merged.
    for (const Tree& next : {near, random.Mutate(random.Mutate(near)), random.Next()}) {
      InEachForm([&](Form& form) {
        const Tree diff = Util::MakePackedDiff(form.Show(old), form.Show(next), form.GetFactory());
        // Compared with the equality of the trees rather than with false, since two random trees
        // may turn out equal.
        EXPECT_EQ(Util::IsEmptyDiff(diff), old == next);
        EXPECT_EQ(Tree(Util::Merge(form.Show(old), form.Show(diff), form.GetFactory())), next);
      });
    }
  }
}

}  // namespace
}  // namespace Ryn::Testing
