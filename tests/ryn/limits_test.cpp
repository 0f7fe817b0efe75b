// Trees too deep for the stack and dumps too long for a string give errors, and the host lives on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/error_builder.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/consolidate.h"
#include "ryn/util/diff.h"
#include "ryn/util/dump.h"
#include "ryn/util/merge.h"
#include "ryn/util/serialize.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_match.h"
#include "tests/ryn/tree_forms.h"
#include "tests/support/raised.h"
#include "tests/support/run_on_thread.h"

namespace Ryn::Testing {
namespace {

constexpr std::uint32_t TooDeep = 0xFA0001;
constexpr std::size_t SmallStack = 256 << 10;
constexpr std::size_t UsualStack = 8 << 20;
constexpr std::size_t Abyss = 50'000;

// A pattern that applies the operator to itself, `depth` times over, and in the end to the dword 1.
Tree NestOperator(const char* name, bool inArray, std::size_t depth) {
  Construction::UnitPtr pattern = Factory().CreateDWord(1);
  for (; depth > 0; --depth) {
    Construction::UnitPtr operand = std::exchange(pattern, Factory().CreateDWord(0));
    if (inArray) {
      Construction::UnitPtr alternative = std::exchange(operand, Factory().CreateArray());
      AppendArrayElement(*operand, std::move(alternative));
    }
    Util::AddTrait(*pattern, Title(name), std::move(operand), Factory());
  }
  return pattern;
}

Tree ErrorChain(std::size_t length) {
  Kind::Error chain;
  for (; length > 0; --length) {
    Kind::Error outer = MakeError(1, u"");
    Common::AttachReason(outer, chain);
    chain = outer;
  }
  return Value(chain);
}

TEST(Limits, MatchingTakesAThousandLevelsAndRefusesTooMany) {
  const auto matchAll = [](std::size_t depth, const auto& expect) {
    const Tree composites = Nest(Nesting::Composites, depth, 1);
    const Tree arrays = Nest(Nesting::Arrays, depth, 1);
    expect([&] { return MatchesPattern(composites, *Nest(Nesting::Composites, depth, 1)); });
    expect([&] { return MatchesPattern(arrays, *Nest(Nesting::Arrays, depth, 1)); });
    expect([&] { return MatchesPattern(Tree(1), NestOperator("Not", false, depth)); });
    expect([&] { return MatchesPattern(Tree(1), NestOperator("Or", true, depth)); });
  };
  RunOnThread(UsualStack, [&] { matchAll(1000, [](const auto& match) { EXPECT_TRUE(match()); }); });
  RunOnThread(SmallStack, [&] { matchAll(Abyss, [](const auto& match) { EXPECT_EQ(CodeRaisedBy(match), TooDeep); }); });
}

TEST(Limits, EveryRecursionIsGuarded) {
  RunOnThread(SmallStack, [] {
    for (const Nesting nesting : {Nesting::Arrays, Nesting::Composites, Nesting::Traits}) {
      SCOPED_TRACE(static_cast<int>(nesting));
      const Tree left = Nest(nesting, Abyss, 1);
      const Tree right = Nest(nesting, Abyss, 2);
      std::vector<unsigned char> bytes;
      EXPECT_EQ(CodeRaisedBy([&] { Util::SerializeUnit(left, bytes); }), TooDeep);
      EXPECT_EQ(CodeRaisedBy([&] { Util::ConsolidateInto(Nest(nesting, Abyss, 1), right, Factory()); }), TooDeep);
      EXPECT_EQ(CodeRaisedBy([&] { Util::DumpUnit(left); }), TooDeep);
      EXPECT_EQ(CodeRaisedBy([&] { Util::MakePackedDiff(left, right, Factory()); }), TooDeep);
      EXPECT_EQ(CodeRaisedBy([&] { Util::InternalMerge(left, right, Factory()); }), TooDeep);
    }
  });
}

TEST(Limits, ReaderTakesAnyDepthAndFreesAPartlyBuiltTree) {
  using Bytes = std::vector<unsigned char>;
  RunOnThread(SmallStack, [] {
    for (const Bytes& level : {Bytes{'U', 'A'}, {'U', 'C', 'P', 13, 0, 0, 0, 0}, {'U', 0, 'T', 13, 0, 0, 0, 0}}) {
      Bytes bytes;
      for (std::size_t i = 0; i < Abyss; ++i)
        bytes.insert(bytes.end(), level.begin(), level.end());
      bytes.insert(bytes.end(), {'U', 0});
      bytes.resize(bytes.size() + Abyss, 'E');
      EXPECT_EQ(Util::DeserializeUnit(bytes, Factory()), nullptr);
      bytes.push_back('E');
      EXPECT_NE(Util::DeserializeUnit(bytes, Factory()), nullptr);
      bytes.back() = 0xFF;
      EXPECT_EQ(CodeRaisedBy([&] { Util::DeserializeUnit(bytes, Factory()); }), 0xFA0021u);
    }
  });
}

// Each record is indented two spaces more than the last, so n of them take about n * n code units.
TEST(Limits, ChainOfErrorsIsDumpedUntilTheTextGetsTooLong) {
  RunOnThread(SmallStack, [] {
    EXPECT_TRUE(Util::DumpUnit(ErrorChain(3000))
                    .ends_with(u'\n' + Common::String(2 * 3000 - 1, u' ') + u"(SubError) Code = 1 LineTag = 0\n"));
    EXPECT_EQ(CodeRaisedBy([] { Util::DumpUnit(ErrorChain(46'341)); }), 0xFA000Fu);
  });
}

TEST(Limits, MergeStillFailsAsAMergeWhenItsTreesCannotBeDumped) {
  RunOnThread(SmallStack, [] {
    const auto codesOf = [](const Tree& object, const Tree& diff) -> std::vector<std::uint32_t> {
      try {
        Util::Merge(object, diff, Factory());
        return {};
      } catch (const ModuleError& error) {
        return {error.GetCode(), error.GetInner().GetCode()};
      }
    };
    EXPECT_EQ(codesOf(Nest(Nesting::Arrays, Abyss), Array().With("PackedDiff")), (std::vector{0xFA000Cu, TooDeep}));
    EXPECT_EQ(codesOf(Nil(), ErrorChain(46'341)), (std::vector{0xFA000Cu, 0xFA000Cu}));
  });
}

}  // namespace
}  // namespace Ryn::Testing
