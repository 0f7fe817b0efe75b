// Every algorithm that reads a tree, run on trees whose items live only for the call that hands them out. Each must
// give what it gives on the same trees shown plainly, and a sanitizer sees any item that is used after its call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "ryn/util/arithmetic.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/assign.h"
#include "ryn/util/compare.h"
#include "ryn/util/consolidate.h"
#include "ryn/util/copy.h"
#include "ryn/util/diff.h"
#include "ryn/util/dump.h"
#include "ryn/util/equality.h"
#include "ryn/util/merge.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/serialize.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_match.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"
#include "tests/ryn/fleeting_unit.h"
#include "tests/ryn/tree_forms.h"

namespace Ryn::Testing {
namespace {

using DataKinds =
    std::tuple<Kind::Bool, Kind::Byte, Kind::SByte, Kind::Word, Kind::SWord, Kind::DWord, Kind::SDWord, Kind::QWord,
               Kind::SQWord, Kind::Double, Kind::Blob, Kind::Guid, Kind::String, Kind::Error>;

// Nested traits, traits of elements and of properties, pairs, and every kind at some depth.
std::vector<Tree> Samples() {
  // Starts with the bare kinds. The trees after them add what bare kinds can't show: depth,
  // repeated trait names and near matches between samples.
  std::vector<Tree> samples = OneOfEachKind();
  // Two traits share the name "t", which matters to the queries below that look for a unique
  // trait.
  const Tree leaf = Tree(1).With("t", Tree(2).With("u")).With("t", "x");
  const Tree record = Composite({{"a", leaf}, {"b", Array("x", Nil().With("m"), Blob({1}))}, {"c", Guid(3)}});
  samples.push_back(record);
  samples.push_back(record.With("n", record).With("n", 3).With("o"));
  // Shares "a" with `record` under other traits, lacks "b" and "c" and adds "d", so that a pair of
  // the two has something changed, removed and added at once.
  samples.push_back(Composite({{"a", Tree(1).With("t", 2)}, {"d", Error(5)}}).With("o"));
  samples.push_back(Array(record, Composite({{"first", "k"}, {"second", leaf}}), 4).With("Searchable"));
  samples.push_back(Array("ab", "abc", Tree("b").With("Is", 1)).With("Searchable"));
  // Traits of traits, three deep, in two branches under one name that differ only further down, so
  // that telling them apart means reading nested traits.
  samples.push_back(Tree(1).With("t", Tree(2).With("u", Tree(3).With("v"))).With("t", Tree(2).With("u", 4)));
  return samples;
}

// Turns a call into a value that can be compared: its result, or the code of the error it raised.
// A fleeting tree must thus fail just as the plain one does. Exceptions of other types pass
// through and fail the test.
template <class Call>
auto Answer(Call call) -> std::variant<decltype(call()), Fails> {
  try {
    return call();
  } catch (const Common::Error& error) {
    return Fails{error.GetCode()};
  }
}

// Calls `expect` with each pair of samples, each shown plainly and fleetingly.
template <class Expect>
void ForEachPair(Expect expect) {
  // A named list, because a `FleetingUnit` only refers to the tree that it shows; the samples must
  // outlive every unit made from them.
  const std::vector<Tree> samples = Samples();
  for (const Tree& left : samples) {
    // Runs over all ordered pairs, so each sample also meets itself, which gives the equal cases,
    // and each two meet both ways round.
    for (const Tree& right : samples) {
      SCOPED_TRACE(testing::PrintToString(left) + " and " + testing::PrintToString(right));
      // The two fleeting units are temporaries that last until `expect` returns, so it must not
      // keep them.
      expect(left, right, FleetingUnit(left), FleetingUnit(right));
    }
  }
}

TEST(FleetingView, CopyCompareAndEqualityAgreeWithThePlainTree) {
  for (const Tree& tree : Samples())
    EXPECT_EQ(Tree(Util::CopyUnit(FleetingUnit(tree), Factory())), tree);
  ForEachPair([](const Tree& left, const Tree& right, const View::Unit& fleetingLeft, const View::Unit& fleetingRight) {
    EXPECT_EQ(Util::CompareUnits(fleetingLeft, fleetingRight), Util::CompareUnits(left, right));
    // One side plain and one fleeting, so that a shortcut meant for our own holders can't be taken
    // on the strength of the left side alone.
    EXPECT_EQ(Util::CompareUnits(left, fleetingRight), Util::CompareUnits(left, right));
    EXPECT_EQ(Util::UnitsEqual(fleetingLeft, fleetingRight), Util::UnitsEqual(left, right));
    EXPECT_EQ(Util::UnitValuesEqual(fleetingLeft, fleetingRight), Util::UnitValuesEqual(left, right));
    EXPECT_EQ(Util::TraitsIncluded(fleetingLeft, fleetingRight), Util::TraitsIncluded(left, right));
  });
}

TEST(FleetingView, DiffMergeAndConsolidationAgreeWithThePlainTree) {
  ForEachPair([](const Tree& left, const Tree& right, const View::Unit& fleetingLeft, const View::Unit& fleetingRight) {
    // The reference diff comes from the plain trees. It serves twice: as the expected diff and,
    // shown fleetingly, as the input of the merge, which must lead from `left` to `right`.
    const Tree diff = Util::MakePackedDiff(left, right, Factory());
    EXPECT_EQ(Tree(Util::MakePackedDiff(fleetingLeft, fleetingRight, Factory())), diff);
    EXPECT_EQ(Tree(Util::Merge(fleetingLeft, FleetingUnit(diff), Factory())), right);
    // Consolidation may refuse a pair, so its outcome is compared and not just its result.
    const auto consolidated = [&](const View::Unit& base, const View::Unit& source) {
      return OutcomeOf([&] { return Util::Consolidate(base, source, Factory()); });
    };
    EXPECT_EQ(consolidated(fleetingLeft, fleetingRight), consolidated(left, right));
  });
}

TEST(FleetingView, StreamAndDumpAgreeWithThePlainTree) {
  for (const Tree& tree : Samples()) {
    // The two streams must match byte for byte, which also fixes the order in which items were
    // written.
    std::vector<unsigned char> plain;
    std::vector<unsigned char> fleeting;
    Util::SerializeUnit(tree, plain);
    Util::SerializeUnit(FleetingUnit(tree), fleeting);
    EXPECT_EQ(fleeting, plain);
    EXPECT_EQ(Util::DumpUnit(FleetingUnit(tree)), Util::DumpUnit(tree));
  }
}

// Reads a unit as every kind in turn.
template <class Read>
std::vector<std::string> ReadAsEachKind(const View::Unit& unit, Read read) {
  // One answer per kind, in the order of `DataKinds`, so that equal positions in two lists speak
  // of the same kind.
  std::vector<std::string> answers;
  const auto readAs = [&]<class K>(K /*kind*/) {
    // The answers have different types, so each is printed to text to fit one list. The `K{}`
    // argument only carries the type.
    const auto answer = Answer([&] { return testing::PrintToString(read(K{}, unit)); });
    // A refusal becomes the word "fails" without its code, so these lists show where a read fails,
    // but not with which error.
    answers.push_back(std::holds_alternative<Fails>(answer) ? "fails" : std::get<std::string>(answer));
  };
  // Unpacks the tuple's types and calls `readAs` for each from left to right, as the comma
  // operator guarantees.
  [&]<class... K>(std::tuple<K...>) { (readAs(K{}), ...); }(DataKinds{});
  return answers;
}

TEST(FleetingView, GettersAgreeWithThePlainTree) {
  const auto get = []<class K>(K, const View::Unit& unit) { return Util::GetValue<K>(unit); };
  const auto getOr = []<class K>(K, const View::Unit& unit) { return Util::GetValueOr(unit, K{}); };
  const auto lend = []<class K>(K, const View::Unit& unit) {
    // Prints inside the callback, since the lent data may be gone once the call returns; returning
    // the reference would defeat the test.
    return Util::ReadValue<K>(unit, [](const K& data) { return testing::PrintToString(data); });
  };
  for (const Tree& tree : Samples()) {
    const FleetingUnit fleeting(tree);
    EXPECT_EQ(ReadAsEachKind(fleeting, get), ReadAsEachKind(tree, get));
    EXPECT_EQ(ReadAsEachKind(fleeting, getOr), ReadAsEachKind(tree, getOr));
    EXPECT_EQ(ReadAsEachKind(fleeting, lend), ReadAsEachKind(tree, lend));
    EXPECT_EQ(Util::GetValueTypeIndex(fleeting), Util::GetValueTypeIndex(tree));
  }
}

TEST(FleetingView, QueriesOfTraitsPropertiesElementsAndPathsAgreeWithThePlainTree) {
  // Paths that hit and paths that miss. In `record`, "b.1^m" leads to the trait "m" of the second
  // element of "b", while "b.5" lies past its three elements. "1.second" fits the array whose
  // second element is a pair.
  const std::vector<const char*> paths = {"",    "a",      "a^t", "a^t^u", "b.1",      "b.1^m",
                                          "b.5", "^n.b.0", "^o",  "0.c",   "1.second", "c"};
  const std::vector<Title> names = {Title("t"), Title("n"), Title("o"), Title("m"), Title("Searchable")};
  for (const Tree& tree : Samples()) {
    const FleetingUnit fleeting(tree);
    for (const char* path : paths) {
      const auto found = [&](const View::Unit& root) {
        return Answer([&] {
          Outcome unit = NoUnit{};
          // Copies the unit into a tree while it is lent. Keeping its address instead would be the
          // very mistake that these trees expose.
          auto keep = MakeProcessor<const View::Unit>([&](const View::Unit& at) { unit = Tree(at); });
          // Asked of the plain tree even when `root` is fleeting: a pointer to a unit found in a
          // fleeting tree would dangle as soon as the search returned.
          const bool has = Util::FindUnitAtPath(path, &*tree) != nullptr;
          EXPECT_EQ(Util::WithUnitAtPath(path, &root, keep), has) << path;
          EXPECT_EQ(Util::HasUnitAtPath(path, &root), has) << path;
          return unit;
        });
      };
      EXPECT_EQ(found(fleeting), found(tree)) << path;
    }
    for (const Title& name : names) {
      EXPECT_EQ(Util::HasTrait(fleeting, name), Util::HasTrait(tree, name));
      EXPECT_EQ(Util::HasTraitInTree(fleeting, name), Util::HasTraitInTree(tree, name));
      const auto unique = [&](const View::Unit& unit) {
        return Answer([&] {
          Outcome trait = NoUnit{};
          // The trait's value is copied within the callback as well. If none is handed over,
          // `trait` stays `NoUnit`, which differs from an error.
          Util::WithUniqueTrait(unit, name, [&](const View::Unit& value) { trait = Tree(value); });
          return trait;
        });
      };
      EXPECT_EQ(unique(fleeting), unique(tree));
      const auto propertyHasTrait = [&](const View::Unit& unit) {
        return Answer([&] {
          // Starts as false, so a unit for which the callback never runs answers false, whereas
          // one that raises answers with its code.
          bool has = false;
          Util::WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& composite) {
            has = Util::PropertyHasTrait(composite, Title("a"), name);
          });
          return has;
        });
      };
      EXPECT_EQ(propertyHasTrait(fleeting), propertyHasTrait(tree));
    }
    EXPECT_EQ(Util::HasAnyTrait(fleeting), Util::HasAnyTrait(tree));
    EXPECT_EQ(Util::IsSearchableArray(fleeting), Util::IsSearchableArray(tree));
    EXPECT_EQ(GetArraySize(fleeting), GetArraySize(tree));
    EXPECT_EQ(Answer([&] { return Util::HasProperty(fleeting, Title("a")); }),
              Answer([&] { return Util::HasProperty(tree, Title("a")); }));
    // Each sample serves as the value searched for in each other one, and in itself, so both
    // matches and misses occur.
    for (const Tree& other : Samples()) {
      const FleetingUnit fleetingOther(other);
      EXPECT_EQ(ArrayIncludes(fleeting, fleetingOther), ArrayIncludes(tree, other));
      EXPECT_EQ(ArrayIncludesValue(fleeting, fleetingOther), ArrayIncludesValue(tree, other));
      EXPECT_EQ(Util::HasTraitWithValue(fleeting, Title("t"), fleetingOther),
                Util::HasTraitWithValue(tree, Title("t"), other));
      EXPECT_EQ(Tree(Util::CopyWithoutTrait(fleeting, Title("t"), fleetingOther, Factory())),
                Tree(Util::CopyWithoutTrait(tree, Title("t"), other, Factory())));
    }
  }
}

// Assignment, arithmetic and the copying of traits only read their source.
TEST(FleetingView, WritesFromAFleetingSourceAgreeWithThoseFromThePlainTree) {
  ForEachPair(
      [](const Tree& left, const Tree& right, const View::Unit& /*fleetingLeft*/, const View::Unit& fleetingRight) {
        const auto written = [&](const View::Unit& source, auto write) {
          // Every write starts from a fresh copy of `left`, so no write sees the result of an
          // earlier one.
          Construction::UnitPtr target = left.Copy();
          const auto outcome = Answer([&] {
            write(*target, source);
            // A dummy result, because `Answer` puts the result in a variant, which can't hold
            // void.
            return 0;
          });
          // The target is compared even after a failed write: if an error leaves it partly
          // changed, it must be changed alike for both sources.
          return std::make_pair(outcome, Tree(std::move(target)));
        };
        const auto assign = [](Construction::Unit& target, const View::Unit& source) {
          Util::AssignUnit(target, source, Factory());
        };
        const auto increment = [](Construction::Unit& target, const View::Unit& source) {
          Util::Increment(target, source);
        };
        const auto copyTraits = [](Construction::Unit& target, const View::Unit& source) {
          Util::CopyTraits(source, target, Factory());
        };
        EXPECT_EQ(written(fleetingRight, assign), written(right, assign));
        EXPECT_EQ(written(fleetingRight, increment), written(right, increment));
        EXPECT_EQ(written(fleetingRight, copyTraits), written(right, copyTraits));
      });
}

TEST(FleetingView, MatchingWithEachOperatorAgreesWithThePlainTree) {
  // One end of a range in its pair form, with the key under "first" and the bound under "second".
  const Tree pair = Composite({{"first", "To"}, {"second", 5}});
  // Spreads the operators over numbers, strings, arrays and composites. "Between" comes as a
  // composite with both ends, as an array of pairs from 0 to 5, and with its lower end alone.
  // "Not" and "Or" contain patterns themselves, so matching has to descend into lent units.
  const std::vector<Tree> patterns = {
      Tree(0).With("AnyValue", 1),
      Tree(0).With("Between", Composite({{"From", 1}, {"To", 10}})),
      Tree(0).With("Between", Array(Composite({{"first", "From"}, {"second", 0}}), pair)),
      Tree(0).With("Between", Composite({{"From", 1}})),
      Tree(0).With("EqualValue", Tree(6).With("t")),
      Tree(0).With("Greater", 3).With("GreaterEqual", 3).With("Less", 9).With("LessEqual", 9),
      Array().With("IncludedInArray", "x").With("ValueIncludedInArray", Nil().With("m")),
      Tree(0).With("In", Array(6, 1)).With("ValueIn", Array(Tree(1).With("t"), 6)),
      Nil().With("Is", 1).With("PrimaryKey", 1).With("ForeignKey", 2).With("Source", Tree(3).With("AnyValue")),
      Tree("").With("Like", "a%").With("DirectRelative", "ab"),
      Array().With("Like", "%b%"),
      Tree(0).With("Not", Tree(0).With("Less", 3)),
      Tree(0).With("Or", Array(Tree(0).With("Greater", 5), 1)),
      Array().With("HasIntersection", Array("x", 4)),
      Composite({{"a", Tree(0).With("Greater", 0)}, {"b", Array()}}),
      Composite({{"a", Nil()}, {"c", Guid(3)}}),
  };
  for (const Tree& pattern : patterns) {
    for (const Tree& actual : Samples()) {
      const auto matches = [&](const View::Unit& unit, const View::Unit& with) {
        // Many patterns don't suit the kind of the sample they meet. If matching raises then,
        // `Answer` keeps the code, so that both showings must refuse alike.
        return Answer([&] { return MatchesPattern(unit, with); });
      };
      // Unit and pattern are both fleeting here, so nothing read from either may be kept while the
      // other is walked.
      EXPECT_EQ(matches(FleetingUnit(actual), FleetingUnit(pattern)), matches(actual, pattern))
          << testing::PrintToString(pattern) << testing::PrintToString(actual);
    }
  }
}

}  // namespace
}  // namespace Ryn::Testing
