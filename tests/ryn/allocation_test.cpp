// What the model allocates, and what holds when an allocation fails.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

#include "ryn/owned_list.h"
#include "ryn/util/arithmetic.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/assign.h"
#include "ryn/util/compare.h"
#include "ryn/util/equality.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_type.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Construction::UnitPtr;
using ::Testing::AllocationCount;
using ::Testing::FailingAllocator;
using ::Testing::Failure;
using ::Testing::LiveAllocationCount;
using Root = std::shared_ptr<Construction::Unit>;

// Too long to fit inside a string object.
constexpr const char* LongName = "a name that needs storage of its own";

TEST(Allocation, CountsAreAsPromised) {
  const auto make = [](int last) {
    const Tree marked = Array("text", Blob({1})).With("t", 1).With("t", Composite({{"a", 1}}).With("u"));
    return Composite({{LongName, marked}, {"z", Tree(last).With("t")}});
  };
  const Tree tree = make(1), same = make(1), other = make(2), operand = 1;
  const Tree source = Composite({{"z", Tree(3).With("t")}});
  // The walk in step tests each trait of the first against the one of the second, whose units bear traits.
  const auto bearing = [](int value) { return Composite({{"a", value}}).With("u"); };
  const Tree manyNames = Nil().With("t", bearing(1)).With("u", bearing(2)).With("v", bearing(3));
  const Tree oneName = Nil().With("s", bearing(4));
  const UnitPtr target = tree.Copy();
  const UnitPtr number = operand.Copy();
  const auto vocabulary = Construction::CreateVocabularyFactory();
  const Title name(LongName), builtin("CacheDriveMinimumFreeSpaceBytes"), missing("missing");
  const Kind::String builtinValue = u"ScheduleManagement::Schedule";
  vocabulary->CreateTrait(name, Factory().CreateNil());

  const struct {
    const char* name;
    std::function<void()> call;
    std::size_t allocations;
  } cases[] = {
      {"a kind", [&] { Util::GetValueTypeIndex(tree); }, 0},
      {"equality", [&] { Util::UnitsEqual(tree, same), Util::UnitsEqual(tree, other); }, 0},
      {"comparison", [&] { Util::CompareUnits(tree, same), Util::CompareUnits(tree, other); }, 0},
      {"comparison of traits of other names",
       [&] { Util::CompareUnits(manyNames, oneName), Util::CompareUnits(oneName, manyNames); }, 0},
      {"trait searches", [&] { Util::HasTraitInTree(tree, missing), Util::RemoveTraitEverywhere(*target, missing); },
       0},
      {"assigning numbers", [&] { Util::AssignUnit(*target, source, Factory()); }, 0},
      {"arithmetic", [&] { Util::Increment(*number, operand); }, 0},
      {"a scalar", [] { Factory().CreateQWord(1); }, 1},
      {"empty containers", [] { Factory().CreateArray(), Factory().CreateComposite(); }, 2},
      {"a borrowed name", [] { Factory().CreateTrait(Title::FromLiteral(LongName), Factory().CreateNil()); }, 2},
      {"a built-in name", [&] { vocabulary->CreateProperty(builtin, vocabulary->CreateNil()); }, 2},
      {"an interned name", [&] { vocabulary->CreateProperty(name, vocabulary->CreateNil()); }, 2},
      {"a built-in value", [&] { vocabulary->CreateString(builtinValue); }, 1},
  };
  for (const auto& c : cases) {
    const std::size_t before = AllocationCount();
    c.call();
    EXPECT_EQ(AllocationCount() - before, c.allocations) << c.name;
  }
}

TEST(Allocation, AListOfSteadySizeKeepsItsStorageBounded) {
  OwnedList<int> list;
  for (int i = 0; i < 100; ++i)
    list.PushBack(std::make_unique<int>());
  for (int i = 0; i < 10'000; ++i) {
    list.Insert(0, std::make_unique<int>());
    list.Erase(100);
  }
  // The items move when the spare room runs out.
  const auto* const storage = list.GetItems().data();
  while (list.GetItems().data() == storage)
    list.PushBack(std::make_unique<int>());
  EXPECT_LT(list.GetSize(), 500U);
}

// Fails each allocation of the change in turn.
void ExpectAllOrNothing(const Tree& before, const std::function<void(const Root&)>& change, const Tree& after) {
  change(before.Copy());  // Whatever is made once per process is no leak.
  for (std::size_t successes = 0;; ++successes) {
    const std::size_t live = LiveAllocationCount();
    bool threw = false;
    {
      const Root root = before.Copy();
      try {
        const FailingAllocator failing(successes, Failure::ForGood);
        change(root);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      ASSERT_EQ(Tree(*root), threw ? before : after) << "after " << successes << " allocations";
    }
    ASSERT_EQ(LiveAllocationCount(), live) << "after " << successes << " allocations";
    if (!threw) {
      EXPECT_GT(successes, 0U);
      return;
    }
  }
}

TEST(Allocation, AFailedStoreLeavesTheTreeAsItWas) {
  const auto make = [](const Tree& b) { return Composite({{"a", Composite({{"b", b}}).With("t")}}); };
  const Tree value = Array(9);
  const auto put = [&](const char* path) {
    return [&value, path](const Root& root) { Util::PutUnitInLocation(root, value.Copy(), path, Factory()); };
  };
  ExpectAllOrNothing(make("old"), put(".a.b"), make(value));
  ExpectAllOrNothing(make(Composite()), put(".a.b.x.a name that needs storage of its own.z"),
                     make(Composite({{"x", Composite({{LongName, Composite({{"z", value}})}})}})));
}

TEST(Allocation, AFailedInsertionLeavesItsCollectionAsItWas) {
  const Tree item = Composite({{LongName, ArrayOf(OneOfEachKind())}}).With("t", "vector");
  const auto vocabulary = Construction::CreateVocabularyFactory();
  ExpectAllOrNothing(
      Array(1, 2), [&](const Root& root) { GetArrayValue(*root).InsertCopy(1, item.Copy()); }, Array(1, item, 2));
  ExpectAllOrNothing(
      Array(1), [&](const Root& root) { ReplaceArrayElement(GetArrayValue(*root), 0, item.Copy()); }, Array(item));
  ExpectAllOrNothing(
      Nil(), [&](const Root& root) { Util::AddTraitCopy(*root, Title("t"), item, *vocabulary); },
      Nil().With("t", item));
}

}  // namespace
}  // namespace Ryn::Testing
