#include "ryn/util/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/markers.h"
#include "ryn/util/serialize.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/view/recursive_decoration.h"

#include "tests/ryn/foreign_unit.h"
#include "tests/ryn/recording_factory.h"
#include "tests/ryn/trait_records.h"
#include "tests/ryn/tree_forms.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/raised.h"
#include "tests/support/random_trees.h"

namespace Ryn::Testing {
namespace {

// Merges as for a nested unit, which needs no "PackedDiff" and whose errors come out unwrapped.
void ExpectMerges(const std::vector<PairCase>& cases) {
  ExpectOutcomes([](auto& object, auto& diff, auto& factory) { return Util::InternalMerge(object, diff, factory); },
                 cases);
}

Tree Added(const Tree& tree) { return tree.With("Added"); }
Tree Removed(const Tree& tree) { return tree.With("Removed"); }
Tree P(const Tree& tree) { return Composite({{"p", tree}}); }

// The inner error of the one that the call raises.
template <class Call>
Raised CauseOf(Call call) {
  Raised cause = RaisedBy([&] {
    try {
      call();
    } catch (const Common::Error& error) {
      throw error.GetInner();
    }
  });
  cause.thrown = Thrown::ModuleError;  // A record doesn't remember the class that it was thrown as.
  return cause;
}

Raised MergeError(const char* function, std::uint32_t line, std::uint64_t lineTag, const std::string& details = "") {
  return {0xFA000C, Thrown::ModuleError, "RYN: Failed to merge object update." + details, function, line, lineTag,
          true};
}

TEST(Merge, MarkersDecideInOrder) {
  const Tree object = P(Tree(1).With("inner")).With("own");
  const Tree copy = Array(Added(2), 3).With("new");
  const Tree packed = copy.With("PackedDiff", 7).With("FullElementCopy");
  ExpectOutcomes(Util::Merge,
                 {
                     {"empty diff", object, packed.With("TraitsOnlyDiff").With("EmptyDiff", false), object},
                     {"full copy gets the object's traits", object.With("new"), packed, copy.With("own")},
                     {"fixed full copy doesn't", object, packed.With("FixedTraitedFullCopy"), copy},
                     {"full copy beats traits only", 1, packed.With("TraitsOnlyDiff"), copy.With("TraitsOnlyDiff")},
                     {"traits only", object, Tree(9).With("PackedDiff").With("TraitsOnlyDiff").With("t", Came(1)),
                      object.With("t", 1)},
                     {"no marker", object, Tree("text").With("PackedDiff"), Tree("text").With("own")},
                 });
}

TEST(Merge, ValueOfTheDiffReplacesThatOfTheObject) {
  std::vector<PairCase> cases = {{"markers inside a copy stay", Nil(), P(Removed(1)), P(Removed(1))},
                                 {"also in an array", P(1), Array(Removed(1), 2), Array(Removed(1), 2)}};
  const std::vector<Tree> kinds = OneOfEachKind();
  for (const Tree& object : kinds) {
    for (const Tree& diff : kinds)
      cases.push_back({"pair of kinds", object.With("own"), diff.With("other"), diff});
  }
  ExpectOutcomes(Util::MergeValues, cases);
}

TEST(Merge, FailureShowsBothTreesAndKeepsItsCause) {
  const auto unpacked = [] { Util::Merge(P("{1}"), Tree(2), Factory()); };
  EXPECT_EQ(RaisedBy(unpacked), MergeError("MergeImpl", 90, 0xe0755ccf48e5503b,
                                           "\nObject is ' Root (Composite)\n   p (Common::String) = {1}\n'."
                                           "\nDiff is ' Root (j) = 2\n'."));
  EXPECT_EQ(CauseOf(unpacked), MergeError("InternalMerge", 39, 0xe0755ccf48e55008));
  EXPECT_EQ(RaisedBy([] { Util::InternalMerge(Nil(), Nil(), Factory(), true); }).thrown, Thrown::ModuleError);

  const auto plainError = [] { Util::Merge(P(1), P(Nil().With("IncrementState")).With("PackedDiff"), Factory()); };
  EXPECT_EQ(RaisedBy(plainError).function, "MergeImpl");
  EXPECT_EQ(CauseOf(plainError), MergeError("Apply", 39, 0x3cbe38896beb2a70));
}

// A unit with a long run of traits, removed from an array of many small units that each bear one of its kind: what the
// merge learns of it the second time it is tested serves every later test, where each cut its run and hashed its units
// anew.
TEST(Merge, AUnitWithALongRunTestedAgainstManyIsReadOnce) {
  constexpr int Small = 200;
  const auto bearing = [](int first, int count) {
    Tree tree = Nil();
    for (int i = first; i < first + count; ++i)
      tree = tree.With("a", Composite({{"x", i}}));
    return tree;
  };
  const Tree longOne = bearing(0, 40);
  std::vector<Tree> elements;
  std::vector<Tree> kept;
  for (int i = 0; i < Small; ++i) {
    elements.push_back(Composite({{"v", i == Small / 2 ? longOne : bearing(i, 1)}}));
    if (i != Small / 2)
      kept.push_back(elements.back());
  }
  const Tree object = Composite({{"arr", ArrayOf(elements)}});
  const Tree diff = Composite({{"arr", ArrayOf({Removed(Composite({{"v", longOne}}))})}}).With("PackedDiff");

  const std::size_t before = ::Testing::AllocationCount();
  const Tree merged = Util::Merge(object, diff, Factory());
  const std::size_t blocks = ::Testing::AllocationCount() - before;
  EXPECT_TRUE(Util::UnitsEqual(merged, Composite({{"arr", ArrayOf(kept)}})));
  EXPECT_LT(blocks, 30U * Small) << blocks;
}

std::vector<unsigned char> BytesOf(const View::Unit& unit) {
  std::vector<unsigned char> bytes;
  Util::SerializeUnit(unit, bytes);
  return bytes;
}

// A nil unit with traits named "t". Merging two of these leaves the value alone.
Tree T(const std::vector<Tree>& units) {
  Tree tree = Nil();
  for (const Tree& unit : units)
    tree = tree.With("t", unit);
  return tree;
}

TEST(MergeTraits, RecordActsOnTheTraitThatItNames) {
  const Tree marked = Tree(1).With("deep");
  ExpectMerges({
      {"removes one of two", T({1, 2}), T({Went(2)}), T({1})},
      {"needs equal traits too", T({marked}), T({Went(1)}), T({marked})},
      {"merges the new value in", T({marked}), T({Record(marked, "x")}), T({Tree("x").With("deep")})},
      {"adds beside the others", T({1}), T({Came(marked)}), T({1, marked})},
      {"adds no duplicate", T({1}), T({Came(1)}), T({1})},
      {"an adding record never matches", T({Added(Nil())}), T({Came(2)}), T({Added(Nil()), 2})},
      {"nothing to act on", Nil(), T({Went(1), Record(1, 2)}), Nil()},
      {"no new value is needed unless it matches", T({1}), T({Composite({{"PreviousValue", 2}}).With("FullDiff")}),
       T({1})},
      {"a match hides the later entries", T({1}), T({Record(1, 2), Record(1, 3)}), T({2})},
  });
}

TEST(MergeTraits, PlainEntryActsOnEveryTraitOfItsName) {
  ExpectMerges({
      {"no entry", T({1, 2}).With("u"), Nil(), T({1, 2}).With("u")},
      {"removed", T({1, 2}).With("u"), T({Removed(9)}), Nil().With("u")},
      {"merged", T({Tree(1).With("a"), Tree(2).With("b")}), T({"x"}), T({Tree("x").With("a"), Tree("x").With("b")})},
      {"added, losing only its own marker", T({1}), T({Added(P(Added(2)))}), T({1, P(Added(2))})},
      {"added wins over removed", T({1}), T({Added(Removed(2))}), T({1, Removed(2)})},
      {"added beside another entry", T({1}), T({Removed(Nil()), Added(2)}), T({2})},
      {"nothing to act on", Nil(), T({1, Removed(2)}), Nil()},
  });
}

// The plain method for traits named "t": each trait of the object meets the entries in the diff's order until one acts
// on it, and then those that add are added. The units of the trees are the test's own, so their addresses last.
class MergedTraitsPlainly {
 public:
  MergedTraitsPlainly(const View::Unit& object, const View::Unit& diff) {
    Util::ForEachTraitNamed(diff, name_, [&](const View::Trait& entry) { entries_.push_back(&entry.GetValue()); });
    try {
      Construction::UnitPtr result = Factory().CreateNil();
      Util::ForEachTraitNamed(object, name_, [&](const View::Trait& trait) {
        if (const std::optional<Tree> merged = Resolve(trait.GetValue()))
          Util::AddTraitCopy(*result, name_, *merged, Factory());
      });
      for (const View::Unit* entry : entries_) {
        if (const std::optional<Tree> added = Added(*entry))
          Util::AddTraitCopy(*result, name_, *added, Factory());
      }
      outcome = Tree(std::move(result));
    } catch (const Fails& failure) {
      outcome = failure;
    } catch (const Common::Error& error) {
      outcome = Fails{error.GetCode()};
    }
  }

  Outcome outcome;

 private:
  static constexpr std::uint32_t MergeFailed = 0xFA000C;

  static const View::Unit& Property(const View::Unit& record, const Title& name) {
    const View::Unit* found = nullptr;
    if (!Util::WithValue<Kind::Composite>(record, [&](const View::CompositeValue& composite) {
          Util::WithProperty(composite, name, [&](const View::Property& property) { found = &property.GetValue(); });
        }))
      throw Fails{0xFA000A};
    if (found == nullptr)
      throw Fails{MergeFailed};
    return *found;
  }

  static std::optional<Tree> Apply(const View::Unit& unit, const View::Unit& change) {
    if (Util::HasTrait(change, Util::Marker::Removed))
      return std::nullopt;
    return Tree(Util::InternalMerge(unit, change, Factory()));
  }

  std::optional<Tree> Resolve(const View::Unit& unit) const {
    std::optional<Tree> merged = Tree(unit);
    bool handled = false;
    for (const View::Unit* entry : entries_) {
      if (Util::HasTrait(*entry, Util::Marker::FullDiff)) {
        if (handled)
          throw Fails{MergeFailed};
        const View::Unit& previous = Property(*entry, Util::Marker::PreviousValue);
        if (Util::UnitsEqual(previous, unit) && !Util::HasTrait(previous, Util::Marker::Added))
          return Apply(unit, Property(*entry, Util::Marker::NewValue));
      } else if (!Util::HasTrait(*entry, Util::Marker::Added)) {
        if (handled)
          throw Fails{MergeFailed};
        handled = true;
        merged = Apply(unit, *entry);
      }
    }
    return merged;
  }

  static std::optional<Tree> Added(const View::Unit& entry) {
    try {
      if (Util::HasTrait(entry, Util::Marker::FullDiff)) {
        if (Util::HasTrait(Property(entry, Util::Marker::PreviousValue), Util::Marker::Added))
          return Tree(Property(entry, Util::Marker::NewValue));
        return std::nullopt;
      }
    } catch (const Fails&) {
      throw Fails{MergeFailed};
    }
    if (!Util::HasTrait(entry, Util::Marker::Added))
      return std::nullopt;
    Construction::UnitPtr added = Util::CopyUnit(entry, Factory());
    Util::RemoveTrait(*added, Util::Marker::Added);
    return Tree(std::move(added));
  }

  const Title name_{"t"};
  std::vector<const View::Unit*> entries_;
};

// Like `T`, for many traits.
Tree Bearing(const std::vector<Tree>& units) {
  Construction::UnitPtr bearer = Factory().CreateNil();
  for (const Tree& unit : units)
    Util::AddTraitCopy(*bearer, Title("t"), unit, Factory());
  return bearer;
}

// Many traits of one name, and many entries for them: records for some, additions, now and then a plain entry or a
// malformed record, which act on all.
TEST(MergeTraits, ManyEntriesGiveWhatThePlainMethodGives) {
  const std::vector<Tree> pool = {0,
                                  1,
                                  2,
                                  3,
                                  Composite({{"a", 1}}),
                                  Composite({{"a", 2}}),
                                  Composite({{"b", 1}}),
                                  Array(1),
                                  Array(2),
                                  Tree(1).With("u"),
                                  Tree(2).With("u", 1),
                                  P(Array(Tree(1).With("u")))};
  for (std::uint32_t seed = 0; seed < 200 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    const auto pick = [&] { return pool[random.Below(pool.size())]; };
    std::vector<Tree> traits;
    for (std::size_t count = 4 + random.Below(16); count > 0; --count)
      traits.push_back(pick());
    std::vector<Tree> entries;
    for (std::size_t count = 9 + random.Below(24); count > 0; --count) {
      const std::size_t shape = random.Below(10);
      if (shape < 4)
        entries.push_back(Went(pick()));
      else if (shape < 7)
        entries.push_back(Record(pick(), random.Below(2) == 0 ? pick() : Removed(pick())));
      else if (shape < 9)
        entries.push_back(random.Below(2) == 0 ? Came(pick()) : Added(pick()));
      else
        entries.push_back(Record(Nil(), pick()));
    }
    const auto insert = [&](const Tree& entry) {
      entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(random.Below(entries.size() + 1)), entry);
    };
    if (random.Below(5) == 0)
      insert(random.Below(2) == 0 ? Composite().With("FullDiff") : Tree("x").With("FullDiff"));
    if (random.Below(4) == 0)
      insert(random.Below(2) == 0 ? Removed(pick()) : pick());
    const Tree object = Bearing(traits);
    const Tree diff = Bearing(entries);
    const Outcome expected = MergedTraitsPlainly(object, diff).outcome;
    InEachForm([&](Form& form) {
      const auto merge = [&] { return Util::InternalMerge(form.Show(object), form.Show(diff), form.GetFactory()); };
      EXPECT_EQ(OutcomeOf(merge), expected)
          << testing::PrintToString(object) << "\nmerged with" << testing::PrintToString(diff);
    });
  }
}

// A plain entry meets every trait of its name. Once it has met one, the next visit only the properties of the entry
// that can come out when a trait lacks them; each trait still comes out as the entry makes it when alone.
TEST(MergeTraits, APlainEntryMakesOfEachTraitWhatItMakesOfThatOneAlone) {
  const Tree declared = Tree(1).With("StateDeclaration");
  const Tree counted = Tree(1).With("IncrementState", 5);
  const Tree masked = Tree(1).With("BitwiseOrState", 6);
  const Tree entry = Composite({{"a", Removed(1)},
                                {"b", Added(2)},
                                {"c", counted},
                                {"d", Array(1, Added(2))},
                                {"e", 5},
                                {"f", P(declared)},
                                {"g", Tree(3).With("AddOrUpdate")},
                                {"h", masked},
                                {"i", Removed(Array(3))},
                                {"j", P(Removed(1))}});
  const std::vector<Tree> traits = {Composite(),
                                    Composite({{"a", 1}, {"z", 1}}),
                                    Composite({{"b", 1}, {"e", 1}}),
                                    Composite({{"c", 2}, {"d", Array(1)}}),
                                    Composite({{"f", P(1)}, {"j", P(1)}}),
                                    Composite({{"g", 4}, {"h", 7}, {"i", Array(3)}})};
  std::vector<Tree> alone;
  for (const Tree& trait : traits)
    alone.push_back(Util::InternalMerge(trait, entry, Factory()));
  ExpectMerges({{"each trait", Bearing(traits), T({entry}), Bearing(alone)}});
}

// The same where the entry's composites nest: what the plan of one level learnt of the units below it answers for the
// levels above, and a state marker deep down still comes out for each trait that lacks the names around it.
TEST(MergeTraits, APlainEntryOfNestedCompositesMakesOfEachTraitWhatItMakesOfThatOneAlone) {
  const Tree counted = Tree(1).With("IncrementState", 5);
  const auto nested = [](Tree tree, int levels) {
    for (int level = 0; level < levels; ++level)
      tree = P(tree);
    return tree;
  };
  const Tree entry = Composite(
      {{"k", nested(counted, 3)}, {"m", nested(Composite({{"q", 1}, {"r", Removed(2)}}), 3)}, {"n", nested(5, 3)}});
  std::vector<Tree> traits;
  for (int depth = 0; depth < 3; ++depth) {
    traits.push_back(Composite({{"k", nested(Composite(), depth)}, {"m", nested(Composite({{"r", 2}}), depth)}}));
    traits.push_back(Composite({{"n", nested(Composite(), depth)}, {"m", nested(Composite(), depth)}}));
  }
  std::vector<Tree> alone;
  for (const Tree& trait : traits)
    alone.push_back(Util::InternalMerge(trait, entry, Factory()));
  ExpectMerges({{"each trait", Bearing(traits), T({entry}), Bearing(alone)}});
}

// Entries whose work lies elsewhere than in the properties of their own composite: in an array, in an array for a name
// that a trait lacks, in the entries for the traits of a trait's unit, among them many that add nothing or records
// that match nothing, and in a composite marked "AddOrUpdate", which the update reads without its marker. Each trait
// comes out as the entry makes it when alone, in every form. The entry is read once for all of them: merging it into
// many costs no more than a few blocks for each, where an array's removals, copied and indexed again for each trait,
// cost more than 300.
TEST(MergeTraits, AnEntryMetAgainAndAgainMakesOfEachTraitWhatItMakesOfThatOneAlone) {
  const auto names = [](int count, const Tree& value) {
    std::vector<Member> members;
    for (int i = 0; i < count; ++i)
      members.push_back({"n" + std::to_string(1000 + i), value});
    return members;
  };
  const auto with = [](std::vector<Member> members, const Member& member) {
    members.push_back(member);
    return CompositeOf(members);
  };
  struct Case {
    const char* name;
    std::function<Tree(int size)> entry;
    std::function<Tree(int place)> trait;
  };
  const std::vector<Case> cases = {
      {"an array",
       [](int size) {
         std::vector<Tree> elements{Added(-1), Removed(0.0), Removed(Composite({{"a", 1}}))};
         for (int i = 0; i < size; ++i)
           elements.push_back(Removed(3 * i));
         return ArrayOf(elements);
       },
       [](int place) {
         return Array(place, place + 1, -0.0, Composite({{"a", place % 2}}));
       }},
      {"an array for a name that some lack",
       [](int size) {
         std::vector<Tree> elements{Added(1), Removed(2)};
         for (int i = 0; i < size; ++i)
           elements.push_back(i);
         return Composite({{"q", ArrayOf(elements)}});
       },
       [](int place) {
         if (place % 3 == 0)
           return Composite({{"q", Array(2, place)}, {"v", place}});
         return Composite({{"v", place}});
       }},
      {"entries for the traits of a trait's unit",
       [&](int size) {
         return Tree(7).With("j", with(names(size, Removed(Nil())), {"w", Added(1)}));
       },
       [](int place) {
         return Tree(place).With("j", Composite({{"n" + std::to_string(1000 + place % 4), place}, {"v", place}}));
       }},
      {"traits for names that the traits lack, and traits to add",
       [](int size) {
         Tree entry = Nil().With("a", Added(5)).With("c", Came(7));
         for (int i = 0; i < size; ++i)
           entry = entry.With("n" + std::to_string(1000 + i), Nil());
         return entry;
       },
       [](int place) { return place % 2 == 0 ? Tree(place) : Tree(place).With("n1001", place); }},
      {"records for the traits of a trait's unit",
       [](int size) {
         Tree entry = Nil().With("j", Record(3, 33)).With("j", Went(5)).With("k", Came(1));
         for (int i = 0; i < size; ++i)
           entry = entry.With("j", Record(1'000'000 + i, Nil()));
         return entry;
       },
       [](int place) { return Nil().With("j", place % 7); }},
      {"a composite marked to be added or updated",
       [&](int size) {
         return P(with(names(size, Removed(Nil())), {"w", Added(1)}).With("AddOrUpdate"));
       },
       [](int place) {
         if (place == 5)
           return Composite({{"v", place}});
         return P(Composite({{"n" + std::to_string(1000 + place % 3), place}, {"v", place}}));
       }},
      {"entries for the traits of a unit marked to be added or updated",
       [](int size) {
         Tree marked = Tree(7).With("AddOrUpdate").With("w", Added(1));
         for (int i = 0; i < size; ++i)
           marked = marked.With("n" + std::to_string(1000 + i), Removed(Nil()));
         return P(marked);
       },
       [](int place) {
         if (place == 5)
           return Composite({{"v", place}});
         return P(Tree(place).With("n" + std::to_string(1000 + place % 3), place));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree entry = c.entry(3);
    std::vector<Tree> traits;
    std::vector<Tree> alone;
    for (int place = 0; place < 12; ++place) {
      traits.push_back(c.trait(place));
      alone.push_back(Util::InternalMerge(traits.back(), entry, Factory()));
    }
    ExpectMerges({{c.name, Bearing(traits), T({entry}), Bearing(alone)}});

    constexpr int Many = 300;
    std::vector<Tree> many;
    for (int place = 0; place < Many; ++place)
      many.push_back(c.trait(place));
    const Tree object = Bearing(many);
    const Tree diff = T({c.entry(Many)});
    const std::size_t before = ::Testing::AllocationCount();
    static_cast<void>(Util::InternalMerge(object, diff, Factory()));
    EXPECT_LT(::Testing::AllocationCount() - before, 40U * Many);
  }
}

// A unit of the entry that bears its marker many times, each with another unit, is shown to every trait that the entry
// meets without the marker, or copied for it without the marker; either way the markers are not read again for each
// trait. Each trait still comes out as the entry makes it when alone, whether it has the name, lacks it, or has an
// array there; a count to increment applies only where the name is missing.
TEST(MergeTraits, AUnitBearingItsMarkerManyTimesMakesOfEachTraitWhatItMakesOfThatOneAlone) {
  for (const char* marker : {"Added", "AddOrUpdate", "StateDeclaration", "FullElementCopy", "IncrementState"}) {
    SCOPED_TRACE(marker);
    const bool onlyMissing = std::string(marker) == "IncrementState";
    Construction::UnitPtr marked = Composite({{"q", 5}}).With("A", 2).With("w", 1).Copy();
    for (int i = 0; i < 40; ++i)
      Util::AddTraitCopy(*marked, Title(marker), Tree(i), Factory());
    const Tree entry = Composite({{"p", Tree(std::move(marked))}, {"r", Added(Array(Added(2)))}});
    std::vector<Tree> traits;
    std::vector<Tree> alone;
    for (int place = 0; place < 24; ++place) {
      if (place % 3 == 0 || onlyMissing)
        traits.push_back(Composite({{"v", place}}));
      else if (place % 3 == 1)
        traits.push_back(Composite({{"p", Composite({{"q", place}})}, {"r", Array(place)}}));
      else
        traits.push_back(Composite({{"p", Array(place)}}));
      alone.push_back(Util::InternalMerge(traits.back(), entry, Factory()));
    }
    ExpectMerges({{"each trait", Bearing(traits), T({entry}), Bearing(alone)}});
  }
}

// The traits of a unit that a plain entry copies without its markers for each trait that it meets are composites here,
// whose order has cycles: a copy that placed them again could order them otherwise than the copy of the unit does.
// Every trait still comes out byte for byte as the entry makes it of that trait alone, where the markers lie on the
// unit, a level below it, or both kinds on one unit that some traits take whole and others declare.
TEST(MergeTraits, AUnitCopiedWithoutItsMarkersForManyTraitsComesOutAsForEachAlone) {
  struct Case {
    const char* name;
    const char* onUnit;        // Each marker, if any, is borne many times.
    const char* below;         // On a property of the unit.
    int havingEach;            // Every so many traits have the entry's property, or none if 0.
    bool addOrUpdate = false;  // The unit is also marked to be added or updated.
  };
  const std::vector<Case> cases = {{"a declaration", "StateDeclaration", nullptr, 0},
                                   {"counts a level down", nullptr, "IncrementState", 0},
                                   {"a whole copy", "FullElementCopy", nullptr, 1},
                                   {"a whole copy with a declaration below", "FullElementCopy", "StateDeclaration", 2},
                                   {"a whole copy to add or update", "FullElementCopy", nullptr, 2, true}};
  for (const Case& c : cases) {
    for (std::uint32_t seed = 0; seed < 12 && !HasFailure(); ++seed) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      RandomTrees random(seed);
      const auto composite = [&] {
        std::vector<Member> members;
        for (const char* name : {"a", "b", "z"}) {
          if (random.Below(2) == 0)
            members.push_back({name, static_cast<int>(random.Below(3))});
        }
        return CompositeOf(members);
      };
      const auto bearing = [&](const Tree& value, int count, const char* marker) {
        Construction::UnitPtr unit = value.Copy();
        for (int i = 0; i < count; ++i)
          Util::AddTraitCopy(*unit, Title("c"), composite(), Factory());
        for (int i = 0; marker != nullptr && i < 30; ++i)
          Util::AddTraitCopy(*unit, Title(marker), composite(), Factory());
        return Tree(std::move(unit));
      };
      const Tree unit = bearing(Composite({{"d", bearing(5, 20, c.below)}}), 40, c.onUnit);
      const Tree marked = c.addOrUpdate ? unit.With("AddOrUpdate") : unit;
      const Tree entry = Composite({{"p", marked}});

      std::vector<Tree> traits;
      std::vector<std::vector<unsigned char>> alone;
      for (int place = 0; place < 30; ++place) {
        if (c.havingEach != 0 && place % c.havingEach == 0)
          traits.push_back(Composite({{"id", place}, {"p", Composite({{"q", place}}).With("c", composite())}}));
        else
          traits.push_back(Composite({{"id", place}}));
        const Tree merged = Util::InternalMerge(T({traits.back()}), T({entry}), Factory());
        Util::ForEachTrait(merged, [&](const View::Trait& trait) { alone.push_back(BytesOf(trait.GetValue())); });
      }
      std::vector<std::vector<unsigned char>> together;
      const Tree merged = Util::InternalMerge(Bearing(traits), T({entry}), Factory());
      Util::ForEachTrait(merged, [&](const View::Trait& trait) { together.push_back(BytesOf(trait.GetValue())); });
      std::ranges::sort(alone);
      std::ranges::sort(together);
      EXPECT_EQ(together, alone);
    }
  }
}

// The update reads a unit marked to be added or updated through a view that leaves the marker out. The traits of that
// unit are still the diff's own, and what the merge learns of them serves every trait that the entry meets: the blocks
// that it takes grow with their number once, not for each trait, as they did while each trait read them all again.
TEST(MergeTraits, TheTraitsOfAUnitMarkedToBeAddedOrUpdatedAreReadOnceForAllTheTraitsOfTheEntry) {
  constexpr int Traits = 500;
  constexpr int Few = 10;
  constexpr int Many = 1000;
  std::vector<Tree> traits;
  for (int place = 0; place < Traits; ++place)
    traits.push_back(P(place));
  const Tree object = Bearing(traits);
  const auto blocksWith = [&](int entries) {
    Construction::UnitPtr marked = Tree(7).With("AddOrUpdate").Copy();
    for (int i = 0; i < entries; ++i)
      Util::AddTraitCopy(*marked, Title("n" + std::to_string(1000 + i)), Removed(Nil()), Factory());
    const Tree diff = T({P(Tree(std::move(marked)))});
    const std::size_t before = ::Testing::AllocationCount();
    const Tree merged = Util::InternalMerge(object, diff, Factory());
    const std::size_t blocks = ::Testing::AllocationCount() - before;
    EXPECT_EQ(merged, T({P(7)}));
    return blocks;
  };
  const std::size_t few = blocksWith(Few);
  const std::size_t many = blocksWith(Many);
  EXPECT_LT(many - few, 2U * (Many - Few)) << few << " blocks with " << Few << " entries, " << many << " with " << Many;
}

// A chain of traits whose entries are many at each level, so that they are looked up by the hash of each trait's unit.
// That unit holds the rest of the chain, and its hash is found once for the whole merge: each level looks up the
// hashes that the level above it left, where hashing the rest of the chain anew at every level cost the square of its
// length.
TEST(MergeTraits, AChainOfTraitsWhoseEntriesAreLookedUpIsHashedOnce) {
  constexpr int Levels = 200;
  const Title k("k");
  // Each level a composite whose trait "k" is the level below; built from the bottom, moving each level into the next.
  const auto chain = [&](const auto& level) {
    Construction::UnitPtr below = Tree(Composite()).Copy();
    for (int place = 0; place < Levels; ++place) {
      Construction::UnitPtr above = level();
      Util::AddTrait(*above, k, std::move(below), Factory());
      below = std::move(above);
    }
    return Tree(std::move(below));
  };
  const Tree object = chain([] { return Tree(Composite()).Copy(); });
  const auto withNumbers = [&](const Tree& composite, bool added) {
    return [&, added] {
      Construction::UnitPtr level = composite.Copy();
      for (int number = 0; number < 9; ++number)
        Util::AddTraitCopy(*level, k, added ? Added(number) : Tree(number), Factory());
      return level;
    };
  };
  const Tree diff = chain(withNumbers(Composite({{"z", Removed(Nil())}}), true));
  const Tree merged = chain(withNumbers(Composite(), false));

  const std::size_t before = ::Testing::AllocationCount();
  const Tree result = Util::InternalMerge(object, diff, Factory());
  const std::size_t blocks = ::Testing::AllocationCount() - before;
  EXPECT_TRUE(Util::UnitsEqual(result, merged));
  EXPECT_LT(blocks, 100U * Levels) << blocks;
}

// Traits of another implementation that hand out, for each call, copies made by our own factory. One copy's
// composites may come to lie where another's lay.
class CopiedTrait final : public View::Trait {
 public:
  explicit CopiedTrait(const View::Trait& inner)
      : name_(inner.GetName()), unit_(Util::CopyUnit(inner.GetValue(), Factory())) {}

  const Title& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *unit_; }

 private:
  Title name_;
  Construction::UnitPtr unit_;
};

class CopyingTraits final : public View::Unit, View::Traits {
 public:
  explicit CopyingTraits(const View::Unit& inner) : inner_(inner) {}

  void Accept(View::UnitReader& reader) const override { inner_.Accept(reader); }
  const View::Traits& GetTraits() const override { return *this; }

  void ForEach(ItemProcessor<const View::Trait>& processor) const override {
    View::RecursiveDecoration::ProcessorDecorator<View::Trait, CopiedTrait> handing(processor);
    inner_.GetTraits().ForEach(handing);
  }
  void ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const override {
    View::RecursiveDecoration::ProcessorDecorator<View::Trait, CopiedTrait> handing(processor);
    inner_.GetTraits().ForEachNamed(name, handing);
  }

 private:
  const View::Unit& inner_;
};

TEST(MergeTraits, EntriesCopiedForEachCallGiveWhatTheDiffGives) {
  std::vector<Tree> traits;
  std::vector<Tree> records;
  for (int i = 0; i < 40; ++i) {
    traits.push_back(Composite({{"k", i}}));
    records.push_back(Record(
        traits.back(), i % 2 == 0 ? Composite({{"a", 1}, {"b", Added(2)}}) : Composite({{"a", Added(1)}, {"b", 2}})));
  }
  const Tree object = Bearing(traits);
  const Tree diff = Bearing(records);
  const Tree merged = Util::InternalMerge(object, diff, Factory());
  EXPECT_EQ(Tree(Util::InternalMerge(object, CopyingTraits(diff), Factory())), merged);
}

// Traits and properties of another implementation in lists of ours, which hand out their units as copies that our
// factory makes anew at each call, in one composite that all of them share, emptied and filled again each time. What
// an update learnt of one item's copy must not answer for the next, which lies at the same place and may be another
// item's. Each trait of the object comes out as the same entries of ours make it.
Construction::Unit& Refill(Construction::Unit& shared, const Tree& unit) {
  Construction::CompositeValue& copy = *Util::CastValue<Kind::Composite>(shared);
  std::vector<Title> names;
  Util::ForEachProperty(static_cast<const View::CompositeValue&>(copy),
                        [&](const View::Property& property) { names.push_back(property.GetName()); });
  for (const Title& name : names)
    copy.Remove(name);
  Util::WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& value) {
    Util::ForEachProperty(value, [&](const View::Property& property) {
      copy.Set(Factory().CreateProperty(property.GetName(), Util::CopyUnit(property.GetValue(), Factory())));
    });
  });
  return shared;
}

// What a recopied trait or property knows: its name, and the unit that it shows copies of in the shared composite.
class Recopier {
 public:
  Recopier(const char* name, Tree unit, Construction::Unit& shared)
      : name_(name), unit_(std::move(unit)), shared_(shared) {}

 protected:
  const Title& Name() const { return name_; }
  Construction::Unit& Copy() const { return Refill(shared_, unit_); }

 private:
  Title name_;
  Tree unit_;
  Construction::Unit& shared_;
};

class RecopiedTrait final : public View::Trait, Recopier {
 public:
  using Recopier::Recopier;

  const Title& GetName() const override { return Name(); }
  const View::Unit& GetValue() const override { return Copy(); }
};

class RecopiedProperty final : public Construction::Property, Recopier {
 public:
  using Recopier::Recopier;

  const Title& GetName() const override { return Name(); }
  const View::Unit& GetValue() const override { return Copy(); }
  Construction::Unit& GetValue() override { return Copy(); }
};

// An array of another implementation that shows, at each call, copies of its elements in one array of ours that all
// of them share.
class RefillingArray final : public Construction::Unit {
 public:
  RefillingArray(const Tree& elements, Construction::Unit& shared) : source_(elements.Copy()), shared_(shared) {}

  void Accept(View::UnitReader& reader) const override {
    Construction::ArrayValue& copy = *Util::CastValue<Kind::Array>(shared_);
    copy.Clear();
    Util::WithValue<Kind::Array>(Shown(), [&](const View::ArrayValue& elements) {
      Util::ForEachElement(elements,
                           [&](const View::Unit& element) { copy.PushBack(Util::CopyUnit(element, Factory())); });
    });
    shared_.Accept(reader);
  }
  const View::Traits& GetTraits() const override { return Shown().GetTraits(); }
  void Accept(Modification::UnitWriter& writer) override { source_->Accept(writer); }
  void Accept(Construction::UnitBuilder& builder) override { source_->Accept(builder); }
  Construction::Traits& GetTraits() override { return source_->GetTraits(); }

 private:
  const View::Unit& Shown() const { return *source_; }

  Construction::UnitPtr source_;
  Construction::Unit& shared_;
};

TEST(MergeTraits, EntriesOfAnotherImplementationCopiedForEachCallGiveWhatOursGive) {
  const Tree j = Composite({{"a", Added(1)}, {"b", 2}});
  const Tree k = Composite({{"x", 1}, {"y", Array(Added(5), Removed(0))}, {"z", Added(3)}});
  const Construction::UnitPtr shared = Factory().CreateComposite();
  Tree object = Nil();
  for (int i = 0; i < 40; ++i)
    object = object.With("t", Composite({{"j", Composite({{"x", i}})}, {"k", Composite({{"y", Array(0, i)}})}})
                                  .With("j", Composite({{"x", i}}))
                                  .With("k", Composite({{"y", Array(0, i)}})));
  const Tree ours = Composite({{"j", j}, {"k", k}}).With("j", j).With("k", k);
  const Tree expected = Util::InternalMerge(object, T({ours}), Factory());

  Construction::UnitPtr entry = Factory().CreateComposite();
  Construction::VisitValue(*entry, [&]<class Value>(Value& value) {
    if constexpr (std::same_as<Value, Construction::CompositeValue>) {
      value.Set(std::make_unique<RecopiedProperty>("j", j, *shared));
      value.Set(std::make_unique<RecopiedProperty>("k", k, *shared));
    }
  });
  entry->GetTraits().Add(std::make_unique<RecopiedTrait>("j", j, *shared));
  entry->GetTraits().Add(std::make_unique<RecopiedTrait>("k", k, *shared));
  const Construction::UnitPtr diff = Factory().CreateNil();
  diff->GetTraits().Add(Factory().CreateTrait(Title("t"), std::move(entry)));
  EXPECT_EQ(Tree(Util::InternalMerge(object, *diff, Factory())), expected);

  // The same at the top of the diff, where two traits of each name meet the entry for it.
  const Construction::UnitPtr top = Factory().CreateNil();
  top->GetTraits().Add(std::make_unique<RecopiedTrait>("j", j, *shared));
  top->GetTraits().Add(std::make_unique<RecopiedTrait>("k", k, *shared));
  const Tree pairs = Nil()
                         .With("j", Composite({{"x", 0}}))
                         .With("j", Composite({{"x", 1}}))
                         .With("k", Composite({{"y", Array(0, 0)}}))
                         .With("k", Composite({{"y", Array(0, 1)}}));
  EXPECT_EQ(Tree(Util::InternalMerge(pairs, *top, Factory())),
            Tree(Util::InternalMerge(pairs, Nil().With("j", j).With("k", k), Factory())));

  // Arrays of another implementation in properties of ours, for names that the object's trait lacks.
  const std::vector<Tree> arrays{Array(Added(1), 2), Array(3, Added(4)), Array(Added(5), 6)};
  const Construction::UnitPtr sharedArray = Factory().CreateArray();
  Construction::UnitPtr refilling = Factory().CreateComposite();
  std::vector<Member> members;
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    const std::string name = "q" + std::to_string(i);
    members.push_back({name, arrays[i]});
    Construction::VisitValue(*refilling, [&]<class Value>(Value& value) {
      if constexpr (std::same_as<Value, Construction::CompositeValue>)
        value.Set(Factory().CreateProperty(Title(name), std::make_unique<RefillingArray>(arrays[i], *sharedArray)));
    });
  }
  const Construction::UnitPtr arraysDiff = Factory().CreateNil();
  arraysDiff->GetTraits().Add(Factory().CreateTrait(Title("t"), std::move(refilling)));
  const Tree lacking = T({Composite({{"x", 0}})});
  EXPECT_EQ(Tree(Util::InternalMerge(lacking, *arraysDiff, Factory())),
            Tree(Util::InternalMerge(lacking, T({CompositeOf(members)}), Factory())));
}

TEST(MergeTraits, MalformedEntriesFail) {
  const Tree bare = Composite().With("FullDiff");
  const Tree notComposite = Tree("x").With("FullDiff");
  const Raised whileAdding = MergeError("Process", 280, 0xe221e3d4a188dc30);
  const struct {
    Tree object, diff;
    Raised expected;
    const char* cause = "";
  } cases[] = {
      {T({1}), T({bare}), MergeError("Visit", 111, 0xe221e3d4a188db87)},
      {T({1}), T({Composite({{"PreviousValue", 1}}).With("FullDiff")}), MergeError("Visit", 126, 0xe221e3d4a188db96)},
      {T({1}), T({2, 3}), MergeError("ProcessPackedDiff", 170, 0xe221e3d4a188dbc2)},
      {T({1}), T({Removed(Nil()), Came(2)}), MergeError("ProcessFullDiff", 196, 0xe221e3d4a188dbdc)},
      {T({1}), T({Nil(), notComposite}), MergeError("ProcessFullDiff", 196, 0xe221e3d4a188dbdc)},
      {Nil(), T({notComposite}), whileAdding, "RYN: Object internal structure mismatch."},
      {Nil(), T({bare}), whileAdding, "RYN: Property 'PreviousValue' cannot be found."},
      {Nil(), T({Composite({{"PreviousValue", Added(Nil())}}).With("FullDiff")}), whileAdding,
       "RYN: Property 'NewValue' cannot be found."},
  };
  InEachForm([&](Form& form) {
    for (const auto& c : cases) {
      const auto merge = [&] { Util::InternalMerge(form.Show(c.object), form.Show(c.diff), form.GetFactory()); };
      EXPECT_EQ(RaisedBy(merge), c.expected);
      EXPECT_EQ(CauseOf(merge).message, c.cause);
    }
  });

  const Raised mismatch = RaisedBy([&] { Util::InternalMerge(T({1}), T({notComposite}), Factory()); });
  EXPECT_EQ(mismatch.code, 0xFA000Au);
  EXPECT_EQ(mismatch.thrown, Thrown::PlainError);
  EXPECT_EQ(mismatch.message,
            "RYN: There is a mismatch in object internal structure. Expected object type is 'composite', actual object "
            "type is 'string'.");
}

TEST(Update, Elements) {
  const Tree marked = Tree(2).With("t");
  ExpectMerges({
      {"added ones come first", Array(1, 2, 2, 3), Array(Removed(2), Added(5), 7, Added(1)), Array(5, 1, 1, 3)},
      {"removal needs the kind", Array(2), Array(Removed(Byte(2))), Array(2)},
      {"removal ignores the element's traits", Array(marked, 2), Array(Removed(2).With("u")), Array()},
      {"but not those inside it", Array(P(marked), P(2)), Array(Removed(P(2))), Array(P(marked))},
      {"both markers only remove", Array(1, 2), Array(Added(Removed(2))), Array(1)},
      {"removal spares what is added", Array(2), Array(Added(2), Removed(2)), Array(2)},
      {"other traits stay", Array(marked), Array(Added(P(Added(1)).With("t"))), Array(P(Added(1)).With("t"), marked)},
  });
}

TEST(Update, PropertyThatTheObjectHas) {
  const auto own = [](const Tree& tree) { return P(tree.With("own")); };
  const Tree declared = Tree(1).With("StateDeclaration");
  const Tree failing = Nil().With("IncrementState", "no number");
  ExpectMerges({
      {"not named", own(1), Composite(), own(1)},
      {"no marker", own(Array(1)), P(Array(Added(2))), own(Array(2, 1))},
      {"removed state comes back", own(1), P(Removed(failing)), P(Removed(Nil()))},
      {"removed", own(1), P(Removed(2)), Composite()},
      {"removed array comes back", own(1), P(Removed(Array(Added(2), 3))), P(Removed(Array(2)))},
      {"added", own(1), P(Added(P(Added(2)))), P(P(Added(2)))},
      {"added wins over removed", own(1), P(Added(Removed(2))), P(Removed(2))},
      {"added skips the arithmetic", own(1), P(Added(failing)), P(failing)},
      {"added wins over updated", own(1), P(Added(2).With("AddOrUpdate")), P(Tree(2).With("AddOrUpdate"))},
      {"though that is still tried", P(P(1)), P(Added(P(failing)).With("AddOrUpdate")), Fails{0xFA000C}},
      {"updated", own(Array(1)), P(Array(Added(2)).With("AddOrUpdate").With("StateDeclaration")), own(Array(2, 1))},
      {"the marker is no entry about traits", P(Tree(1).With("AddOrUpdate", 5)), P(Tree(2).With("AddOrUpdate")),
       P(Tree(2).With("AddOrUpdate", 5))},
      {"declared", own(1), P(P(declared).With("StateDeclaration")), P(P(declared))},
      {"declared skips the arithmetic", own(1), P(failing.With("StateDeclaration")), P(failing)},
      {"new names between the object's", Composite({{"a", 1}, {"c", 3}, {"e", 5}}),
       Composite({{"b", Added(2)}, {"c", Added(4)}, {"d", Array(Added(6), 7)}, {"f", Tree(8).With("AddOrUpdate")}}),
       Composite({{"a", 1}, {"b", 2}, {"c", 4}, {"d", Array(6)}, {"e", 5}, {"f", 8}})},
  });
}

TEST(Update, Arithmetic) {
  const Tree object = P(Tree(12).With("own"));
  const auto result = [](int value) { return P(Tree(value).With("own")); };
  const Tree bitwiseOr = Tree("ignored").With("t", Added(1)).With("BitwiseOrState", 10);
  const Tree bitwiseAnd = bitwiseOr.With("BitwiseAndState", 10);
  const Tree decrement = bitwiseAnd.With("DecrementState", 10);
  const Tree increment = decrement.With("IncrementState", 10);
  ExpectMerges({
      {"or", object, P(bitwiseOr), result(14)},
      {"and, before or", object, P(bitwiseAnd), result(8)},
      {"decrement, before those", object, P(decrement), result(2)},
      {"increment, before all", object, P(increment), result(22)},
      {"operand of another kind", object, P(Nil().With("IncrementState", QWord(1))), Fails{0xFA000C}},
      {"two operands", object, P(increment.With("IncrementState", 1)), Fails{0xFA001C}},
  });
}

TEST(Update, PropertyThatTheObjectLacks) {
  const Tree none = Composite();
  const Tree declared = Tree(1).With("StateDeclaration");
  const Tree updated = Tree(1).With("AddOrUpdate");
  const Tree counted = Tree(1).With("IncrementState", 5).With("DecrementState", 6);
  const Tree masked = Tree(1).With("BitwiseAndState", 5).With("BitwiseOrState", 6);
  const auto pair = [](const Tree& a, const Tree& b) { return P(Composite({{"a", a}, {"b", b}})); };
  ExpectMerges({
      {"no marker", none, P(P(1)), none},
      {"removed", none, P(Removed(1)), none},
      {"added", none, P(Added(declared)), P(declared)},
      {"updated", none, P(P(updated).With("AddOrUpdate").With("StateDeclaration")),
       P(P(updated).With("StateDeclaration"))},
      {"updated or added inside doesn't count", none, pair(updated, Added(1)), none},
      {"declared inside, stripped everywhere", none, pair(declared, Array(declared, counted)),
       pair(1, Array(1, counted))},
      {"counted, before masked", none, pair(counted, masked), pair(1, masked)},
      {"decremented alone", none, P(Tree(1).With("DecrementState", 5)), P(1)},
      {"masked", none, pair(masked, Array(masked)), pair(1, Array(1))},
      {"ored alone", none, P(Tree(1).With("BitwiseOrState", 5)), P(1)},
      {"declared array stays whole", none, P(Array(1, Added(2)).With("StateDeclaration")), P(Array(1, Added(2)))},
      {"other arrays keep what is added", none, P(Array(declared, Added(2)).With("t")), P(Array(2).With("t"))},
  });
}

// Elements of an update that remove, add or do nothing, and the result that the plain method gives: the added ones,
// then each element of the object that no removal equals by value, tested against every removal.
struct RandomUpdate {
  explicit RandomUpdate(std::uint32_t seed) : random(seed, {.depth = 2, .traitPercent = 40, .withNaN = true}) {
    for (std::size_t count = random.Below(40); count > 0; --count)
      object.push_back(Pick());
    for (std::size_t count = random.Below(24); count > 0; --count) {
      removals.emplace_back(Pick().Copy());  // Of its own, or a NaN inside would equal the very unit that holds it.
      diff.push_back(Removed(random.Below(3) == 0 ? removals.back().With("t") : removals.back()));
    }
    std::vector<bool> adds(diff.size());
    for (std::size_t count = random.Below(4); count > 0; --count) {
      const std::size_t place = random.Below(diff.size() + 1);
      diff.insert(diff.begin() + static_cast<std::ptrdiff_t>(place), Pick());
      adds.insert(adds.begin() + static_cast<std::ptrdiff_t>(place), true);
    }
    for (std::size_t i = 0; i < diff.size(); ++i) {
      if (adds[i]) {
        expected.push_back(diff[i]);
        diff[i] = Added(diff[i]);
      }
    }
    diff.push_back(Pick());  // Unmarked, so left out.

    for (const Tree& element : object) {
      if (std::ranges::none_of(removals, [&](const Tree& removal) { return Util::UnitValuesEqual(element, removal); }))
        expected.push_back(element);
    }
  }

  // Often one of a few units that are hard to tell apart, so that elements repeat and some removals match.
  Tree Pick() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Tree> awkward = {0.0,
                                       -0.0,
                                       nan,
                                       Array(-0.0),
                                       Array(0.0, nan),
                                       P(0.0),
                                       P(-0.0).With("t"),
                                       Tree(-0.0).With("t"),
                                       Array(P(1).With("t")),
                                       Array(P(1)),
                                       Array()};
    if (random.Below(2) == 0)
      return awkward[random.Below(awkward.size())];
    if (random.Below(2) == 0 && !object.empty())
      return object[random.Below(object.size())];
    return random.Next();
  }

  RandomTrees random;
  std::vector<Tree> object;
  std::vector<Tree> removals;
  std::vector<Tree> diff;
  std::vector<Tree> expected;
};

// NaNs equal nothing, so the results are compared by their bytes.
TEST(Update, RemovalsGiveWhatThePlainMethodGives) {
  for (std::uint32_t seed = 0; seed < 200 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    const RandomUpdate update(seed);
    const Tree object = ArrayOf(update.object);
    const Tree diff = ArrayOf(update.diff);
    InEachForm([&](Form& form) {
      const Tree merged = Util::InternalMerge(form.Show(object), form.Show(diff), form.GetFactory());
      EXPECT_EQ(BytesOf(merged), BytesOf(ArrayOf(update.expected)))
          << testing::PrintToString(object) << "\nupdated by" << testing::PrintToString(diff);
    });
  }
}

// The added elements of an array that the object lacks are added to an empty array of the factory's own.
TEST(Update, AMissingArrayStartsFromAnEmptyOneOfTheFactory) {
  RecordingFactory factory;
  const Construction::UnitPtr merged = Util::InternalMerge(Composite(), Composite({{"a", Array(Added(2))}}), factory);
  EXPECT_EQ(Tree(*merged), Composite({{"a", Array(2)}}));
  EXPECT_EQ(factory.calls, "{} [] [] 2 a:");
}

// A caller's factory is asked for each copy that the update makes, also of the markers that it removes from what it
// copies, as it always was: leaving them out of the copy is for our own factory alone.
TEST(Update, ACallersFactorySeesTheCopiesOfTheMarkersThatGo) {
  Construction::UnitPtr declared = Tree(5).Copy();
  for (unsigned value = 0; value < 3; ++value)
    Util::AddTraitCopy(*declared, Title("StateDeclaration"), Tree(value), Factory());
  RecordingFactory factory;
  const Construction::UnitPtr merged =
      Util::InternalMerge(Composite(), Composite({{"p", Tree(std::move(declared))}}), factory);
  EXPECT_EQ(Tree(*merged), Composite({{"p", 5}}));
  EXPECT_EQ(factory.calls, "{} 5 0 <StateDeclaration> 1 <StateDeclaration> 2 <StateDeclaration> p:");
}

// A unit that a plain entry copies without its markers for each trait that it meets is copied once for all only where
// nobody could tell: a caller's factory sees each copy made again, and a trait of another implementation on that unit
// is read for each trait as it is for one alone.
TEST(Update, OthersSeeEveryCopyOfAUnitThatManyTraitsMeet) {
  // Built in place, as a copy would make the trait of another implementation one of ours.
  const auto diff = [](Construction::TraitPtr other) {
    Construction::UnitPtr declared = Tree(5).Copy();
    for (unsigned value = 0; value < 3; ++value)
      Util::AddTraitCopy(*declared, Title("StateDeclaration"), Tree(value), Factory());
    if (other)
      declared->GetTraits().Add(std::move(other));
    Construction::UnitPtr entry = Factory().CreateComposite();
    Util::ExpectValue<Kind::Composite>(*entry).Set(Factory().CreateProperty(Title("p"), std::move(declared)));
    Construction::UnitPtr bearer = Factory().CreateNil();
    bearer->GetTraits().Add(Factory().CreateTrait(Title("t"), std::move(entry)));
    return Tree(std::move(bearer));
  };
  // Enough traits for a copy to be kept, were it our factory.
  std::vector<Tree> few;
  std::vector<Tree> merged;
  std::string calls = "nil";
  for (int value = 1; value <= 4; ++value) {
    few.push_back(Composite({{"v", value}}));
    merged.push_back(Composite({{"p", 5}, {"v", value}}));
    calls +=
        " {} " + std::to_string(value) + " v: 5 0 <StateDeclaration> 1 <StateDeclaration> 2 <StateDeclaration> p: <t>";
  }
  RecordingFactory factory;
  EXPECT_EQ(Tree(*Util::InternalMerge(T(few), diff(nullptr), factory)), T(merged));
  EXPECT_EQ(factory.calls, calls);

  int reads = 0;
  const Tree withOther = diff(std::make_unique<CountedTrait>(Factory().CreateTrait(Title("x"), Tree(1).Copy()), reads));
  std::vector<Tree> traits;
  for (int place = 0; place < 20; ++place)
    traits.push_back(Composite({{"v", place}}));
  reads = 0;  // Those of its placement.
  static_cast<void>(Util::InternalMerge(Bearing({traits.front()}), withOther, Factory()));
  const int alone = std::exchange(reads, 0);
  static_cast<void>(Util::InternalMerge(Bearing(traits), withOther, Factory()));
  EXPECT_GT(alone, 0);
  EXPECT_EQ(reads, 20 * alone);
}

}  // namespace
}  // namespace Ryn::Testing
