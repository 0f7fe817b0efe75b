// No tree, however deep, may crash or hang the process.
#include <gtest/gtest.h>
#include <ucontext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/stack_guard.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/assign.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/equality.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/serialize.h"
#include "ryn/util/stream_writer.h"
#include "ryn/util/trait_utils.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/raised.h"
#include "tests/support/run_on_thread.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Construction::UnitPtr;

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// Keeps the bytes of a stream that a test writes event by event.
struct BlobSink final : Util::BinaryDataConsumer {
  void Consume(const void* data, std::uint32_t count) override {
    bytes.insert(bytes.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + count);
  }
  std::vector<unsigned char> bytes;
};

// Runs every recursion over two trees that differ only at the bottom. Gives the messages of those that raised.
std::vector<std::string> RunRecursions(Nesting nesting, std::size_t depth) {
  const Title mark("mark");
  const UnitPtr one = Nest(nesting, depth, Tree(1).With("mark"));
  const UnitPtr two = Nest(nesting, depth, Tree(2).With("mark"));
  const std::function<void()> recursions[] = {
      [&] { EXPECT_TRUE(Util::UnitsEqual(*Util::CopyUnit(*one, Factory()), *one)); },
      [&] { EXPECT_TRUE(Util::UnitsEqual(*Util::CopyUnit(ForeignUnit(*one), Factory()), *one)); },
      [&] { EXPECT_FALSE(Util::UnitsEqual(ForeignUnit(*one), *two)); },
      [&] { EXPECT_EQ(Util::CompareUnits(*one, *two), -1); },
      [&] { EXPECT_EQ(Util::CompareUnits(ForeignUnit(*two), ForeignUnit(*one)), 1); },
      [&] { EXPECT_EQ(Util::HasTraitInTree(*one, mark), nesting == Nesting::Composites); },
      [&] {
        // Assignment writes no traits, so they have to be equal beforehand.
        Util::AssignUnit(*two, nesting == Nesting::Traits ? *Nest(nesting, depth, Tree(2).With("mark")) : *one,
                         Factory());
        EXPECT_EQ(Util::UnitsEqual(*one, *two), nesting != Nesting::Traits);
      },
      [&] { EXPECT_EQ(Util::RemoveTraitEverywhere(*one, mark), nesting == Nesting::Traits ? 0U : 1U); },
  };
  std::vector<std::string> messages;
  for (const auto& recursion : recursions) {
    if (const Raised raised = RaisedBy(recursion); raised.thrown != Thrown::Nothing) {
      EXPECT_EQ(raised.code, 0xFA0001U);
      messages.push_back(raised.message);
    }
  }
  return messages;
}

class Depth : public testing::TestWithParam<Nesting> {};

std::string NameOf(const testing::TestParamInfo<Nesting>& info) {
  return std::array{"Arrays", "Composites", "Traits"}[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Nestings, Depth, testing::Values(Nesting::Arrays, Nesting::Composites, Nesting::Traits),
                         NameOf);

TEST_P(Depth, TheLimitIsTheStackThatIsLeft) {
  RunOnThread(8 * MiB, [] { EXPECT_TRUE(RunRecursions(GetParam(), 1000).empty()); });
  RunOnThread(64 * MiB, [] { EXPECT_TRUE(RunRecursions(GetParam(), 3000).empty()); });
}

// The first of these errors also loads the message catalogue, on what is left of the stack.
TEST_P(Depth, ATreeThatIsTooDeepGivesAnErrorAndNoWrongAnswer) {
  RunOnThread(256 * KiB, [] {
    const std::vector<std::string> messages = RunRecursions(GetParam(), 1'000'000);
    EXPECT_FALSE(messages.empty());
    for (const std::string& message : messages)
      EXPECT_EQ(message, "RYN: An internal error has occurred.");
  });
}

// Each level of this chain is a nil with two traits of one name: the level inside it, and a nil that bears a number.
// Placing the second trait of a level compares it with the first, which ranks the traits of the level inside, whose
// ranking was learnt when that level was placed. So the load takes the stack of one level's comparison, at any depth,
// where ranking every level below again would take the stack of all of them.
TEST(DeepTrees, ALoadRanksEachLevelOfNestedTraitsOnce) {
  BlobSink sink;
  Util::BinaryDataProvider<Util::BinaryDataConsumer> stream(sink);
  const auto bearer = [&](std::uint32_t number) {
    stream.BeginUnit();
    stream.OnNil();
    stream.OnTrait(Title("y"));
    stream.BeginUnit();
    stream.OnDWord(number);
    stream.EndUnit();
    stream.EndUnit();
  };
  constexpr int Levels = 2000;
  for (int level = 0; level < Levels; ++level) {
    stream.BeginUnit();
    stream.OnNil();
    stream.OnTrait(Title("x"));
  }
  bearer(1);
  for (int level = 0; level < Levels; ++level) {
    stream.OnTrait(Title("x"));
    bearer(2);
    stream.EndUnit();
  }
  RunOnThread(1 * MiB, [&] {
    UnitPtr loaded;
    EXPECT_EQ(RaisedBy([&] { loaded = Util::DeserializeUnit(sink.bytes, Factory()); }).thrown, Thrown::Nothing);
    EXPECT_NE(loaded, nullptr);
  });
}

// Twins whose levels each hold nine small traits of one name, whose composites have an order with a cycle, and one that
// holds the next level, each level's traits in the other order, far deeper than the comparison can go on the thread's
// stack. The comparison of each level searches its traits by their hashes; the hash of the first level walks all the
// levels below, and leaves the hashes of their traits for the searches of those levels, which would otherwise each
// walk the rest of the tree again. The work is counted in the blocks that hashing allocates: fewer than ten for each
// level.
TEST(DeepTrees, TheHashesOfALevelServeTheSearchesOfTheLevelsInsideIt) {
  constexpr int Levels = 3000;
  const auto twin = [](bool backwards) {
    BlobSink sink;
    Util::BinaryDataProvider<Util::BinaryDataConsumer> stream(sink);
    for (int level = 0; level < Levels; ++level) {
      stream.BeginUnit();
      stream.OnNil();
      for (std::uint32_t n = 0; n < 9; ++n) {
        const std::uint32_t i = backwards ? 8 - n : n;
        const auto property = [&](const char* name) {
          stream.OnProperty(Title(name));
          stream.BeginUnit();
          stream.OnNil();
          stream.EndUnit();
        };
        stream.OnTrait(Title("k"));
        stream.BeginUnit();
        stream.OnArray();
        stream.BeginUnit();
        stream.OnDWord(i / 3);
        stream.EndUnit();
        stream.BeginUnit();
        stream.OnComposite();
        property(i % 3 == 1 ? "b" : "a");
        if (i % 3 != 1)
          property(i % 3 == 0 ? "z" : "b");
        stream.EndUnit();
        stream.EndUnit();
      }
      stream.OnTrait(Title("k"));
      stream.BeginUnit();
      stream.OnArray();
      stream.BeginUnit();
      stream.OnDWord(9);
      stream.EndUnit();
    }
    stream.BeginUnit();
    stream.OnNil();
    stream.EndUnit();
    for (int level = 0; level < Levels; ++level) {
      stream.EndUnit();
      stream.EndUnit();
    }
    return Util::DeserializeUnit(sink.bytes, Factory());
  };
  const UnitPtr forwards = twin(false);
  const UnitPtr backwards = twin(true);
  RunOnThread(1 * MiB, [&] {
    const std::size_t before = ::Testing::AllocationCount();
    EXPECT_EQ(RaisedBy([&] {
                const Util::OrderScope order;
                Util::CompareUnits(*forwards, *backwards);
              }).code,
              0xFA0001U);
    EXPECT_LT(::Testing::AllocationCount() - before, 10U * Levels);
  });
}

// Twins like those above, over a chain of 20,000 arrays whose innermost unit bears a trait of another implementation:
// no hash can be had of a level, and each level's search tests its traits pair by pair. The hash of the first level
// that walks down to that trait leaves with the scope that every level on the way down is not ours, so that the levels
// inside don't each walk the rest of the tree again only to fail: fewer than ten blocks for each level, where walking
// again took more than thirty.
TEST(DeepTrees, ALevelAboveAUnitOfAnotherImplementationIsNotHashedAgainByEachLevelInside) {
  constexpr int Levels = 100;
  int reads = 0;
  const auto twin = [&](bool backwards) {
    UnitPtr unit = Factory().CreateNil();
    unit->GetTraits().Add(std::make_unique<CountedTrait>(Factory().CreateTrait(Title("w"), Tree(1).Copy()), reads));
    for (int level = 0; level < 20'000; ++level) {
      UnitPtr outer = Factory().CreateArray();
      AppendArrayElement(*outer, std::move(unit));
      unit = std::move(outer);
    }
    for (int level = 0; level < Levels; ++level) {
      UnitPtr next = Factory().CreateArray();
      AppendArrayElement(*next, Tree(9).Copy());
      AppendArrayElement(*next, std::move(unit));
      unit = Factory().CreateNil();
      for (int n = 0; n < 9; ++n) {
        const int i = backwards ? 8 - n : n;
        const Tree composite = i % 3 == 0   ? Composite({{"a", Nil()}, {"z", Nil()}})
                               : i % 3 == 1 ? Composite({{"b", Nil()}})
                                            : Composite({{"a", Nil()}, {"b", Nil()}});
        Util::AddTraitCopy(*unit, Title("k"), Array(i / 3, composite), Factory());
      }
      Util::AddTrait(*unit, Title("k"), std::move(next), Factory());
    }
    return unit;
  };
  const UnitPtr forwards = twin(false);
  const UnitPtr backwards = twin(true);
  RunOnThread(1 * MiB, [&] {
    const std::size_t before = ::Testing::AllocationCount();
    EXPECT_EQ(RaisedBy([&] { static_cast<void>(Util::UnitsEqual(*forwards, *backwards)); }).code, 0xFA0001U);
    EXPECT_LT(::Testing::AllocationCount() - before, 10U * Levels);
  });
}

TEST(DeepTrees, AFiberIsNeverRefused) {
  RunOnThread(256 * KiB, [] {
    std::vector<char> stack(16 * MiB);
    ucontext_t thread;
    ucontext_t fiber;
    getcontext(&fiber);
    fiber.uc_stack = {.ss_sp = stack.data(), .ss_flags = 0, .ss_size = stack.size()};
    fiber.uc_link = &thread;
    makecontext(
        &fiber, [] { EXPECT_TRUE(RunRecursions(Nesting::Composites, 1000).empty()); }, 0);
    ASSERT_EQ(swapcontext(&thread, &fiber), 0);

    // The thread was first measured from the fiber, and must be guarded all the same.
    EXPECT_FALSE(RunRecursions(Nesting::Composites, 100'000).empty());
  });
}

TEST(DeepTrees, DestructionNeedsNeitherStackNorMemory) {
  Factory();
  const std::size_t liveBefore = ::Testing::LiveAllocationCount();
  std::size_t attempts = 0;
  {
    // Long stretches of each nesting, then all three in turn, with a second deep branch now and then.
    const Title name("n");
    UnitPtr tree = Nil().Copy();
    for (std::size_t level = 0; level < 400'000; ++level) {
      const std::size_t nesting = level < 300'000 ? level / 100'000 : level % 3;
      UnitPtr outer = nesting == 0 ? Factory().CreateArray() : Factory().CreateComposite();
      if (nesting == 0)
        AppendArrayElement(*outer, std::move(tree));
      else if (nesting == 1)
        Util::AddProperty(*outer, name, std::move(tree), Factory());
      else
        Util::AddTrait(*outer, name, std::move(tree), Factory());
      if (level % 1000 == 0)
        Util::AddTrait(*outer, Title("branch"), Nest(Nesting::Arrays, 100), Factory());
      tree = std::move(outer);
    }
    RunOnThread(256 * KiB, [&] {
      const std::size_t before = ::Testing::AllocationCount();
      const ::Testing::FailingAllocator failing(0, ::Testing::Failure::ForGood);
      tree.reset();
      attempts = ::Testing::AllocationCount() - before;
    });
  }
  EXPECT_EQ(::Testing::LiveAllocationCount(), liveBefore);
  EXPECT_EQ(attempts, 0U);
}

// Composites of one sequence of names wait beside plain traits, and a trait that can't wait makes the placer replay
// them by their keys. Near the end of the stack a copy of such traits raises, with nothing left behind, or gives the
// tree: the replay itself can't raise, as nothing in those composites lies deeper.
TEST(DeepTrees, TraitsThatWaitedAreReplayedAtTheEndOfTheStackWithNothingLeftBehind) {
  UnitPtr root = Nil().Copy();
  for (int i = 0; i < 16; ++i)
    Util::AddTrait(*root, Title("a" + std::to_string(100 + i)), Nil().Copy(), Factory());
  for (int i = 0; i < 6; ++i)
    Util::AddTrait(*root, Title("k"), Composite({{"a", i}, {"b", i}}).Copy(), Factory());
  Util::AddTrait(*root, Title("k"), Composite({{"c", 0}}).Copy(), Factory());
  std::vector<unsigned char> expected;
  Util::SerializeUnit(*root, expected);

  std::size_t raised = 0;
  std::size_t copiedInARow = 0;
  // The first error that the process raises makes what it keeps for all of them.
  RunOnThread(MiB, [&] {
    Common::CheckStackDepth();
    WithRoomLeft(0, [&] { EXPECT_THROW(Util::CopyUnit(*root, Factory()), Common::Error); });
  });
  for (std::size_t room = 0; copiedInARow < 32 && room < 256 * KiB && !HasFailure(); room += 16) {
    const std::size_t live = ::Testing::LiveAllocationCount();
    RunOnThread(MiB, [&] {
      Common::CheckStackDepth();
      WithRoomLeft(room, [&] {
        try {
          const UnitPtr copy = Util::CopyUnit(*root, Factory());
          std::vector<unsigned char> bytes;
          Util::SerializeUnit(*copy, bytes);
          EXPECT_EQ(bytes, expected) << "with " << room << " bytes left";
          ++copiedInARow;
        } catch (const Common::Error&) {
          ++raised;
          copiedInARow = 0;
        }
      });
    });
    EXPECT_EQ(::Testing::LiveAllocationCount(), live) << "with " << room << " bytes left";
  }
  EXPECT_GT(raised, 0U);
  EXPECT_EQ(copiedInARow, 32U);
}

// A nil with traits a:0 .. a:size-1 and one composite trait of the given name, so that not all of them are plain.
UnitPtr RunOf(unsigned size, const char* last) {
  UnitPtr unit = Factory().CreateNil();
  for (unsigned i = 0; i < size; ++i)
    unit->GetTraits().Add(Factory().CreateTrait(Title("a"), Factory().CreateDWord(i)));
  unit->GetTraits().Add(Factory().CreateTrait(Title(last), Composite({{"x", 1}}).Copy()));
  return unit;
}

// Placing the shorter of two traits compares it with the long one, which holds all of its traits: the walk of the long
// run for its least trait goes on from each of them in turn. Those walks are as many as the traits, and going over
// them, or dropping them, must not need stack for each.
TEST(DeepTrees, AWalkThatGoesOnFromEveryTraitOfARunNeedsNoStackForEach) {
  UnitPtr root = Factory().CreateNil();
  root->GetTraits().Add(Factory().CreateTrait(Title("k"), RunOf(6000, "b")));
  root->GetTraits().Add(Factory().CreateTrait(Title("k"), RunOf(3000, "c")));
  bool copied = false;
  RunOnThread(256 * KiB, [&] { copied = Tree(Util::CopyUnit(*root, Factory())) == Tree(*root); });
  EXPECT_TRUE(copied);
}

TEST(DeepTrees, PathsOfAnyLengthAreWalked) {
  std::string properties;
  std::string traits;
  for (int i = 0; i < 100'000; ++i) {
    properties += ".n";
    traits += "^n";
  }
  RunOnThread(256 * KiB, [&] {
    const auto root = Util::PutUnitInLocation(nullptr, Tree(1).Copy(), properties.c_str(), Factory());
    Util::PutUnitInLocation(root, Nest(Nesting::Traits, 100'000, 2), properties.c_str(), Factory());
    EXPECT_EQ(Tree(*Util::FindUnitAtPath((properties + traits).c_str(), root.get())), 2);
    Util::DeletePropertyAtPath(root.get(), properties.c_str());
    EXPECT_EQ(Util::GetUnitAtPath(properties.c_str(), root.get()), nullptr);
  });
}

// A chain of traits that ends in `leaf`. Each link has rivals of its own name and value, which only their traits tell
// from it: chains of up to `rivalDepth` links.
UnitPtr TraitChain(std::size_t depth, int rivals, std::size_t rivalDepth, const Tree& leaf) {
  const Title name("n");
  UnitPtr chain = leaf.Copy();
  for (std::size_t level = 0; level < depth; ++level) {
    UnitPtr link = Factory().CreateNil();
    Util::AddTrait(*link, name, std::move(chain), Factory());
    for (int rival = 0; rival < rivals; ++rival)
      Util::AddTrait(*link, name, Nest(Nesting::Traits, std::min(level, rivalDepth), leaf.With("rival", rival)),
                     Factory());
    chain = std::move(link);
  }
  return chain;
}

// At a cost that doubles with every level, none of these would ever finish.
TEST(NestedTraits, CostPolynomialTime) {
  const struct {
    std::size_t depth;
    int rivals;
    std::size_t rivalDepth;
  } shapes[] = {{200, 0, 0}, {200, 2, 2}, {48, 2, 48}};
  for (const auto& shape : shapes) {
    const auto chain = [&](int leaf) { return TraitChain(shape.depth, shape.rivals, shape.rivalDepth, leaf); };
    const UnitPtr one = chain(1);
    const UnitPtr same = chain(1);
    const UnitPtr two = chain(2);
    EXPECT_TRUE(Util::UnitsEqual(*one, *same));
    EXPECT_FALSE(Util::UnitsEqual(*one, *two));
    EXPECT_TRUE(Util::TraitsIncluded(*one, *same));
    EXPECT_FALSE(Util::TraitsIncluded(*one, *two));
    EXPECT_EQ(Util::CompareUnits(*one, *same), 0);
    EXPECT_EQ(Util::CompareUnits(*one, *two), -1);
    EXPECT_EQ(Util::CompareUnits(ForeignUnit(*two), ForeignUnit(*one)), 1);

    const UnitPtr owner = Factory().CreateNil();
    for (const View::Unit* unit : {one.get(), two.get(), same.get()})
      Util::AddTraitCopy(*owner, Title("t"), *unit, Factory());
    EXPECT_EQ(Util::RemoveTrait(*owner, Title("t")), 2U);
  }
}

}  // namespace
}  // namespace Ryn::Testing
