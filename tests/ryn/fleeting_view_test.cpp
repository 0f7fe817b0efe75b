// Every algorithm that reads a tree, run on trees whose items live only for the call that hands them out. Each must
// give what it gives on the same trees shown plainly, and a sanitizer sees any item that is used after its call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ryn/util/compare.h"
#include "ryn/util/consolidate.h"
#include "ryn/util/copy.h"
#include "ryn/util/diff.h"
#include "ryn/util/dump.h"
#include "ryn/util/equality.h"
#include "ryn/util/merge.h"
#include "ryn/util/serialize.h"
#include "ryn/util/unit_match.h"
#include "ryn/util/value_getter.h"
#include "tests/ryn/fleeting_unit.h"
#include "tests/ryn/tree_forms.h"

namespace Ryn::Testing {
namespace {

// Nested traits, traits of elements and of properties, pairs, and every kind at some depth.
std::vector<Tree> Samples() {
  std::vector<Tree> samples = OneOfEachKind();
  const Tree leaf = Tree(1).With("t", Tree(2).With("u")).With("t", "x");
  const Tree record = Composite({{"a", leaf}, {"b", Array("x", Nil().With("m"), Blob({1}))}, {"c", Guid(3)}});
  samples.push_back(record);
  samples.push_back(record.With("n", record).With("n", 3).With("o"));
  samples.push_back(Composite({{"a", Tree(1).With("t", 2)}, {"d", Error(5)}}).With("o"));
  samples.push_back(Array(record, Composite({{"first", "k"}, {"second", leaf}}), 4).With("Searchable"));
  samples.push_back(Array("ab", "abc", Tree("b").With("Is", 1)).With("Searchable"));
  samples.push_back(Tree(1).With("t", Tree(2).With("u", Tree(3).With("v"))).With("t", Tree(2).With("u", 4)));
  return samples;
}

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
  const std::vector<Tree> samples = Samples();
  for (const Tree& left : samples) {
    for (const Tree& right : samples) {
      SCOPED_TRACE(testing::PrintToString(left) + " and " + testing::PrintToString(right));
      expect(left, right, FleetingUnit(left), FleetingUnit(right));
    }
  }
}

TEST(FleetingView, StreamAndDumpAgreeWithThePlainTree) {
  for (const Tree& tree : Samples()) {
    std::vector<unsigned char> plain;
    std::vector<unsigned char> fleeting;
    Util::SerializeUnit(tree, plain);
    Util::SerializeUnit(FleetingUnit(tree), fleeting);
    EXPECT_EQ(fleeting, plain);
    EXPECT_EQ(Util::DumpUnit(FleetingUnit(tree)), Util::DumpUnit(tree));
  }
}

TEST(FleetingView, GettersAgreeWithThePlainTree) {
  for (const Tree& tree : Samples()) {
    const FleetingUnit fleeting(tree);
    EXPECT_EQ(Answer([&] { return Util::GetValue<Kind::DWord>(fleeting); }),
              Answer([&] { return Util::GetValue<Kind::DWord>(tree); }));
    EXPECT_EQ(Answer([&] { return Util::GetValue<Kind::String>(fleeting); }),
              Answer([&] { return Util::GetValue<Kind::String>(tree); }));
  }
}

TEST(FleetingView, MatchingWithEachOperatorAgreesWithThePlainTree) {
  const Tree range = Composite({{"From", 1}, {"To", 10}});
  const std::vector<Tree> patterns = {
      Tree(0).With("Between", range),
      Tree(0).With("Between", Array(Composite({{"first", "From"}, {"second", 0}}),
                                    Composite({{"first", "To"}, {"second", 5}}))),
  };
  for (const Tree& pattern : patterns) {
    for (const Tree& actual : Samples()) {
      const auto matches = [&](const View::Unit& unit, const View::Unit& with) {
        return Answer([&] { return MatchesPattern(unit, with); });
      };
      EXPECT_EQ(matches(FleetingUnit(actual), FleetingUnit(pattern)), matches(actual, pattern))
          << testing::PrintToString(pattern) << testing::PrintToString(actual);
    }
  }
}

}  // namespace
}  // namespace Ryn::Testing
