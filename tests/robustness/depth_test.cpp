// Every way to make a tree deep, through every operation on a whole tree. Each gives its result or an error.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/robustness/streams.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/run_on_thread.h"

namespace Testing {
namespace {

using Ryn::Testing::RunOnThread;

constexpr size_t KiB = 1024;

// The least that a thread can have. Instrumented code has much larger frames.
#ifdef SANITIZED
constexpr size_t TinyStack = 48 * KiB;
#else
constexpr size_t TinyStack = 16 * KiB;
#endif

// Makes a tree of so many levels, with a mark at the bottom.
struct Shape {
  const char* name;
  DataErrorCode (*make)(Handle& tree, size_t depth, char mark);
  size_t hostileDepth = 1'000'000;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

DataErrorCode Nest(Handle& tree, const std::string& level, size_t depth, char mark, const char* levelEnd = "E") {
  return Deserialize(tree, Repeat(level, depth) + "U\x02" + mark + 'E' + Repeat(levelEnd, depth));
}

const std::string ArrayLevel = "UA";
const std::string CompositeLevel = "UCP" + NameItem(u"n");
const std::string TraitLevel = "UCT" + NameItem(u"n");

const Shape Shapes[] = {
    {"Arrays", [](Handle& tree, size_t depth, char mark) { return Nest(tree, ArrayLevel, depth, mark); }},
    {"Composites", [](Handle& tree, size_t depth, char mark) { return Nest(tree, CompositeLevel, depth, mark); }},
    {"Traits", [](Handle& tree, size_t depth, char mark) { return Nest(tree, TraitLevel, depth, mark); }},
    {"AllThreeInTurn",
     [](Handle& tree, size_t depth, char mark) {
       return Nest(tree, CompositeLevel + ArrayLevel + TraitLevel, depth / 3, mark, "EEE");
     },
     100'000},
    {"PutPath",
     [](Handle& tree, size_t depth, char mark) {
       EXPECT_OK(Data_AllocCompositeUnit(tree.Out(), nullptr));
       return Data_SetByteValue(tree, Repeat(".n", depth).c_str(), mark, nullptr);
     }},
    // Every copy of an error goes through all its records, however deep the stack is. This many outgrow a dump.
    {"ErrorChain", [](Handle& tree, size_t depth, char mark) { return Deserialize(tree, ErrorUnit(depth, mark)); },
     47'000},
};

// Two trees that differ only at the bottom.
struct Pair {
  Handle one;
  Handle two;
};

// Passes a failure on. Any other answer has to be the expected one.
DataErrorCode Expect(int answer, int expected) {
  if (answer > 1)
    return answer;
  EXPECT_EQ(answer, expected);
  return DATA_OK;
}

DataErrorCode ExpectEqual(const Handle& a, const Handle& b) { return Expect(Ask(Data_CompareUnit, a, "", b, ""), 0); }

#define OR_RETURN(call)                                       \
  if (const DataErrorCode failure = call; failure != DATA_OK) \
  return failure

DataErrorCode SerializeAndLoad(const Pair& trees) {
  DataBlob* blob = nullptr;
  OR_RETURN(Data_Serialize(trees.one, &blob));
  return ExpectEqual(Load(TakeBytes(blob)), trees.one);
}

DataErrorCode Dump(const Pair& trees) {
  char16_t* text = nullptr;
  int length = 0;
  OR_RETURN(Data_DumpUnit(trees.one, &text, &length));
  EXPECT_GT(TakeText(text, length).size(), 1000U);
  return DATA_OK;
}

DataErrorCode Copy(const Pair& trees) {
  Handle copy;
  OR_RETURN(Data_CopyUnit(copy.Out(), trees.one, "", nullptr));
  return ExpectEqual(copy, trees.one);
}

DataErrorCode Compare(const Pair& trees) { return Expect(Ask(Data_CompareUnit, trees.one, "", trees.two, ""), -1); }

DataErrorCode DiffAndMerge(const Pair& trees) {
  Handle result;
  OR_RETURN(Data_Diff(trees.one, "", trees.two, "", result.Out(), nullptr));
  OR_RETURN(Data_Merge(trees.one, "", result, "", result.Out(), nullptr));
  return ExpectEqual(result, trees.two);
}

// The message of a failed merge shows both trees, if it can.
DataErrorCode RefuseAMerge(const Pair& trees) {
  EXPECT_EQ(Data_InplaceMerge(trees.one, "", trees.two, "", nullptr), DATA_ERROR_MERGE_FAILED);
  return DATA_OK;
}

DataErrorCode Consolidate(const Pair& trees) {
  Handle result;
  return Data_Consolidate(trees.one, "", trees.two, "", result.Out(), nullptr);
}

DataErrorCode UseAsTraits(const Pair& trees) {
  const Handle bearer = Record();
  OR_RETURN(Data_AddUnitTrait(bearer, "", "t", trees.one, "", nullptr));
  OR_RETURN(Data_AddUnitTrait(bearer, "", "t", trees.two, "", nullptr));
  OR_RETURN(Data_RemoveUnitTrait(bearer, "", "t", trees.one, "", nullptr));
  OR_RETURN(Expect(Ask(Data_HasUnitTrait, bearer, "", "t", trees.two, ""), 1));
  return Expect(Ask(Data_CountTraitValues, bearer, "", "t"), 1);
}

DataErrorCode CopyTraits(const Pair& trees) { return Data_CopyTraits(Record(), "", trees.one, "", nullptr); }

DataErrorCode UseAsElement(const Pair& trees) {
  const Handle array = DWords({1});
  OR_RETURN(Data_SetUnitArrayValue(array, "", 0, trees.one, "", nullptr));
  return Expect(Ask(Data_ArrayIncludesUnit, array, "", trees.two, ""), 0);
}

// Enough removals for an update to look them up by hash. The deep tree is their object, and then two of them.
DataErrorCode RemoveElements(const Pair& trees) {
  const auto removing = [](const Handle& diff) {
    for (int index = 0; index < 10; ++index)
      OR_RETURN(Data_AddNilTrait(diff, std::to_string(index).c_str(), "Removed", nullptr));
    return Data_AddNilTrait(diff, "", "PackedDiff", nullptr);
  };
  const Handle shallow = DWords({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  OR_RETURN(removing(shallow));
  Handle result;
  OR_RETURN(Data_Merge(trees.one, "", shallow, "", result.Out(), nullptr));

  const Handle object = DWords({1, 2});
  OR_RETURN(Data_SetUnitArrayValue(object, "", 0, trees.one, "", nullptr));
  const Handle deep = DWords({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  OR_RETURN(Data_SetUnitArrayValue(deep, "", 3, trees.two, "", nullptr));
  OR_RETURN(Data_SetUnitArrayValue(deep, "", 7, trees.one, "", nullptr));
  OR_RETURN(removing(deep));
  OR_RETURN(Data_Merge(object, "", deep, "", result.Out(), nullptr));
  return Expect(Ask(Data_CountArrayValues, result, ""), 0);
}

// A plain entry for traits puts `deep` under "p" of each of so many traits, from a unit that bears the marker again
// and again: declared where the traits lack "p", copied whole where they have it. The first trait gets a copy without
// the markers, and later ones copies of that.
DataErrorCode MergeForTraits(const Handle& deep, const char* marker, uint32_t traits) {
  const bool declared = std::string(marker) == "StateDeclaration";
  const Handle object = Record();
  for (uint32_t value = 0; value < traits; ++value) {
    const Handle trait = Record();
    OR_RETURN(Data_SetDWordValue(trait, ".a", value, nullptr));
    if (!declared)
      OR_RETURN(Data_SetDWordValue(trait, ".p", value, nullptr));
    OR_RETURN(Data_AddUnitTrait(object, "", "t", trait, "", nullptr));
  }
  const Handle entry = Record();
  OR_RETURN(Data_SetUnitValue(entry, ".p", deep, "", nullptr));
  for (uint32_t value = 0; value < 20; ++value)
    OR_RETURN(Data_AddDWordTrait(entry, ".p", marker, value, nullptr));
  const Handle diff = Record();
  OR_RETURN(Data_AddUnitTrait(diff, "", "t", entry, "", nullptr));
  OR_RETURN(Data_AddNilTrait(diff, "", "PackedDiff", nullptr));
  Handle result;
  OR_RETURN(Data_Merge(object, "", diff, "", result.Out(), nullptr));
  int count = 0;
  OR_RETURN(Data_CountTraitValues(result, "", "t", &count));
  EXPECT_EQ(count, static_cast<int>(traits));
  return DATA_OK;
}

DataErrorCode DeclareForManyTraits(const Pair& trees) { return MergeForTraits(trees.one, "StateDeclaration", 4); }

// No diff of trees that are too deep can be made, but such a tree can claim to be one.
DataErrorCode MergeAsHandMadeDiff(const Pair& trees) {
  OR_RETURN(Data_AddNilTrait(trees.two, "", "PackedDiff", nullptr));
  return Data_InplaceMerge(trees.one, "", trees.two, "", nullptr);
}

const struct {
  const char* name;
  DataErrorCode (*run)(const Pair&);
  std::vector<DataErrorCode> refusals{DATA_ERROR_GENERAL};
} Operations[] = {
    {"serialise and load", SerializeAndLoad},
    {"dump", Dump, {DATA_ERROR_GENERAL, DATA_ERROR_OUT_OF_RANGE}},
    {"copy", Copy},
    {"compare", Compare},
    {"diff and merge", DiffAndMerge},
    {"refuse a merge", RefuseAMerge},
    {"consolidate", Consolidate},
    {"use as traits", UseAsTraits},
    {"copy traits", CopyTraits},
    {"use as an element", UseAsElement},
    {"remove elements", RemoveElements, {DATA_ERROR_GENERAL, DATA_ERROR_MERGE_FAILED}},
    {"declare for many traits", DeclareForManyTraits, {DATA_ERROR_GENERAL, DATA_ERROR_MERGE_FAILED}},
    {"merge as a hand-made diff", MergeAsHandMadeDiff, {DATA_ERROR_MERGE_FAILED}},  // Last, as it changes the trees.
};

enum class Refusal { Forbidden, Allowed };

class DeepTree : public testing::TestWithParam<Shape> {
 protected:
  // Making a tree and freeing it work at any depth.
  static void RunEveryOperation(size_t depth, Refusal refusal) {
    Pair trees;
    ASSERT_EQ(GetParam().make(trees.one, depth, 1), DATA_OK);
    ASSERT_EQ(GetParam().make(trees.two, depth, 2), DATA_OK);
    for (const auto& operation : Operations) {
      SCOPED_TRACE(operation.name);
      const DataErrorCode code = operation.run(trees);
      const bool excused = refusal == Refusal::Allowed && std::ranges::count(operation.refusals, code) != 0;
      EXPECT_TRUE(code == DATA_OK || excused) << std::hex << code;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Shapes, DeepTree, testing::ValuesIn(Shapes), testing::PrintToStringParamName());

TEST_P(DeepTree, AThousandLevelsWorkOnAnOrdinaryStack) {
  RunOnThread(8192 * KiB, [] { RunEveryOperation(1000, Refusal::Forbidden); });
}

TEST_P(DeepTree, AnyDepthIsSurvivedOnASmallThread) {
  RunOnThread(256 * KiB, [] { RunEveryOperation(GetParam().hostileDepth, Refusal::Allowed); });
}

TEST_P(DeepTree, ATinyThreadIsGuardedToo) {
  RunOnThread(TinyStack, [] { RunEveryOperation(1000, Refusal::Allowed); });
}

// Its stack grows on demand, up to a limit that has to be set before the library first asks about it.
TEST(DeepTreesDeathTest, TheMainThreadIsGuardedToo) {
  const auto copyADeepTree = [] {
    const rlimit limit{512 * KiB, 512 * KiB};
    setrlimit(RLIMIT_STACK, &limit);
    Handle tree;
    Handle copy;
    return Nest(tree, ArrayLevel, 50'000, 1) == DATA_OK &&
           Data_CopyUnit(copy.Out(), tree, "", nullptr) == DATA_ERROR_GENERAL;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(copyADeepTree() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The copies for the later traits take no more stack than the first: a merge for four traits fits as deep as one for
// a single trait, whichever way the entry puts a deep chain there.
TEST(DeepTrees, AnEntryForManyTraitsFitsAsDeepAsForOne) {
#ifdef SANITIZED
  // Instrumented frames change which other step of a merge for many traits meets the end of the stack first.
  GTEST_SKIP() << "the frames that this compares are those of the builds that are shipped";
#endif
  RunOnThread(256 * KiB, [] {
    for (const std::string& level : {CompositeLevel, ArrayLevel}) {
      for (const char* marker : {"StateDeclaration", "FullElementCopy"}) {
        SCOPED_TRACE(testing::Message() << (level == ArrayLevel ? "arrays, " : "composites, ") << marker);
        const auto merges = [&](size_t depth, uint32_t traits) {
          Handle deep;
          EXPECT_EQ(Nest(deep, level, depth, 1), DATA_OK);
          return MergeForTraits(deep, marker, traits) == DATA_OK;
        };
        // The deepest that fits for one trait lies between these.
        size_t fits = 1;
        size_t fails = 100'000;
        ASSERT_TRUE(merges(fits, 1));
        ASSERT_FALSE(merges(fails, 1));
        while (fails - fits > 1) {
          const size_t depth = fits + (fails - fits) / 2;
          (merges(depth, 1) ? fits : fails) = depth;
        }
        EXPECT_TRUE(merges(fits, 4)) << fits << " levels";
      }
    }
  });
}

// Loading compares the traits of one name, so it can run out of stack with two deep trees in its hands.
TEST(DeepTrees, AStreamThatFailsHalfWayIsFreed) {
  const std::string open = Repeat(CompositeLevel + ArrayLevel + TraitLevel, 30'000);
  const std::string trait = 'T' + NameItem(u"t") + open + "UAE" + Repeat("EEE", 30'000);
  RunOnThread(256 * KiB, [&] {
    Handle tree;
    EXPECT_EQ(Deserialize(tree, "UC" + trait + "\xFF"), DATA_ERROR_CORRUPTED_STREAM);
    EXPECT_EQ(Deserialize(tree, "UC" + trait + trait + 'E'), DATA_ERROR_GENERAL);
    EXPECT_EQ(Deserialize(tree, open), DATA_ERROR_GENERAL);
  });
}

// A trait is compared with the others of its name as it ends, as adding one after the other would, so a pair that is
// too deep to compare fails the load there, and a fault that comes later is never read. So among the first traits of a
// unit, after many numbers of that name, and after many small composites.
TEST(DeepTrees, TwoDeepTraitsFailALoadBeforeALaterFault) {
  const std::string deep =
      'T' + NameItem(u"t") + Repeat(CompositeLevel + ArrayLevel + TraitLevel, 10'000) + "UAE" + Repeat("EEE", 10'000);
  std::string numbers;
  std::string composites;
  for (std::uint32_t i = 0; i < 20; ++i) {
    numbers += 'T' + NameItem(u"t") + DWordUnit(i * 7 % 20);
    composites += 'T' + NameItem(u"t") + "UCP" + NameItem(u"v") + DWordUnit(i * 7 % 20) + 'E';
  }
  RunOnThread(256 * KiB, [&] {
    for (const std::string& before : {std::string(), numbers, composites}) {
      std::string stream = "UC" + before;
      stream += deep;
      const std::string one = stream + '\xFF';
      stream += deep;
      stream += '\xFF';
      Handle tree;
      EXPECT_EQ(Deserialize(tree, stream), DATA_ERROR_GENERAL) << before.size();
      EXPECT_EQ(Deserialize(tree, one), DATA_ERROR_CORRUPTED_STREAM) << before.size();
    }
  });
}

// Each level bears the next one and a small unit of its own under one name, so that testing two levels for equality
// tests the levels below them. A call on single units that compares such trees keeps what it learns of the levels
// until it returns, as the operations on whole trees do; otherwise each level is tested again for every level above
// it. The blocks that a call takes grow with the depth, then, and not with its square.
std::string ForkedChain(size_t depth, std::uint32_t mark) {
  using namespace std::string_literals;
  std::string stream = Repeat("U\0T"s + NameItem(u"t"), depth) + DWordUnit(mark);
  for (size_t level = depth; level > 0; --level)
    stream += 'T' + NameItem(u"t") + "UCP" + NameItem(u"k") + DWordUnit(level % 3) + 'T' + NameItem(u"q") +
              DWordUnit(static_cast<std::uint32_t>(level)) + "EE";
  return stream;
}

Handle Bearer(const Handle& trait) {
  Handle bearer = Record();
  EXPECT_OK(Data_AddUnitTrait(bearer, "", "t", trait, "", nullptr));
  return bearer;
}

TEST(DeepTrees, SingleCallsTestEachLevelOfAForkedChainOnce) {
  const struct {
    const char* name;
    DataErrorCode (*run)(const Pair& trees);
  } calls[] = {
      {"compare an element",
       [](const Pair& trees) {
         const Handle array = DWords({1});
         OR_RETURN(Data_SetUnitArrayValue(array, "", 0, trees.one, "", nullptr));
         int order = 0;
         OR_RETURN(Data_CompareArrayValue(array, "", 0, trees.two, "", &order));
         return Expect(order != 0, 1);
       }},
      {"add a trait",
       [](const Pair& trees) { return Data_AddUnitTrait(Bearer(trees.one), "", "t", trees.two, "", nullptr); }},
      {"copy traits",
       [](const Pair& trees) { return Data_CopyTraits(Bearer(trees.one), "", Bearer(trees.two), "", nullptr); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    size_t blocks[2] = {};
    for (const size_t depth : {150, 300}) {
      Pair trees;
      ASSERT_EQ(Deserialize(trees.one, ForkedChain(depth, 1)), DATA_OK);
      ASSERT_EQ(Deserialize(trees.two, ForkedChain(depth, 2)), DATA_OK);
      const size_t before = AllocationCount();
      ASSERT_EQ(call.run(trees), DATA_OK);
      blocks[depth / 300] = AllocationCount() - before;
    }
    EXPECT_LT(blocks[1], 3 * blocks[0]) << blocks[0] << " and " << blocks[1];
  }
}

}  // namespace
}  // namespace Testing
