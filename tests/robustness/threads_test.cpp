// Eight threads meet in all that the library shares between them. The checks that matter most are ThreadSanitizer's.
#include <array>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/tz_pak/resource_api.h"
#include "ryn/construction/unit_factory.h"
#include "tests/robustness/streams.h"

namespace Testing {
namespace {

constexpr int ThreadCount = 8;
constexpr int Rounds = 100;

// Each thread is told its number, and all start at once.
void RunTogether(const auto& work) {
  std::latch start(ThreadCount);
  std::array<std::jthread, ThreadCount> threads;
  for (int thread = 0; thread < ThreadCount; ++thread) {
    threads[thread] = std::jthread([&, thread] {
      start.arrive_and_wait();
      work(thread);
    });
  }
}

Ryn::Construction::UnitFactory& VocabularyFactory() {
  Ryn::Construction::UnitFactory* factory = nullptr;
  GetRynViewUnitFactory(&factory);
  return *factory;
}

Common::Error RaiseNullUnit() {
  try {
    VocabularyFactory().CreateProperty(Ryn::Title("name"), nullptr);
  } catch (const Common::Error& error) {
    return error;
  }
  return {};
}

constexpr std::u16string_view NullUnitText = u"RYN: Null units are forbidden.";

TEST(Threads, WorkOnHandlesOfTheirOwn) {
  RunTogether([](int thread) {
    for (int round = 0; round < Rounds / 5; ++round) {
      const Handle before = Sample();
      const Handle after = Load(StreamOf(before));
      Handle error;
      EXPECT_OK(Deserialize(error, ErrorUnit(2, static_cast<char>(thread + 1))));
      EXPECT_OK(Data_SetUnitValue(after, ".error", error, "", nullptr));
      EXPECT_OK(Data_RemoveDWordTrait(after, ".a", "twice", 1, nullptr));
      EXPECT_OK(Data_InplaceConsolidate(after, "", Record({{".a.b", static_cast<uint32_t>(round)}}), "", nullptr));

      Handle diff;
      EXPECT_OK(Data_Diff(before, "", after, "", diff.Out(), nullptr));
      EXPECT_OK(Data_InplaceMerge(before, "", diff, "", nullptr));
      EXPECT_EQ(Ask(Data_CompareUnit, before, "", after, ""), 0);
      EXPECT_EQ(Show(before), Show(after));
    }
  });
}

// Each tree is built on one thread, grown and freed on another, after the thread that built it has ended. Growing moves
// the storage of lists, so blocks of the ended thread are freed and new ones taken, while all threads do the same.
TEST(Threads, FreeTreesThatOthersBuilt) {
  std::array<std::vector<Handle>, ThreadCount> trees;
  RunTogether([&](int thread) {
    for (int round = 0; round < Rounds / 5; ++round) {
      trees[thread].push_back(Load(StreamOf(Sample())));
      EXPECT_OK(Data_SetDWordValue(trees[thread].back(), ".built.by", static_cast<uint32_t>(thread), nullptr));
    }
  });
  RunTogether([&](int thread) {
    const int builder = (thread + 1) % ThreadCount;
    const std::array<uint32_t, 20> numbers{};
    for (const Handle& tree : trees[builder]) {
      uint32_t builtBy = 0;
      EXPECT_OK(Data_GetDWordValue(tree, ".built.by", &builtBy, nullptr));
      EXPECT_EQ(builtBy, static_cast<uint32_t>(builder));
      for (uint32_t i = 0; i < numbers.size(); ++i)
        EXPECT_OK(Data_SetDWordValue(tree, (".grown.n" + std::to_string(i)).c_str(), i, nullptr));
      EXPECT_OK(Data_SetArrayValue(tree, ".grown.list", nullptr));
      EXPECT_OK(Data_AddDWordArrayValues(tree, ".grown.list", numbers.data(), numbers.size(), nullptr));
    }
    trees[builder].clear();
  });
}

// In a process of its own, as CTest runs it, these errors are the first and the catalogue is not loaded yet.
TEST(Threads, FailForTheFirstTimeTogether) {
  RunTogether([](int thread) {
    if (thread % 2 == 0) {
      EXPECT_EQ(RaiseNullUnit().GetMessage(), NullUnitText);
    }
    const Handle tree = Record();
    EXPECT_EQ(Data_InplaceMerge(tree, "", tree, "", nullptr), DATA_ERROR_MERGE_FAILED);
  });
}

TEST(Threads, InternTheSameNames) {
  std::array<std::vector<const Ryn::Title*>, ThreadCount> seen;
  RunTogether([&](int thread) {
    Ryn::Construction::UnitFactory& factory = VocabularyFactory();
    for (int round = 0; round < 10 * Rounds; ++round) {
      const Ryn::Title name(round % 10 == 0 ? "Name" : std::to_string(round));
      seen[thread].push_back(thread % 2 == 0 ? &factory.CreateProperty(name, factory.CreateNil())->GetName()
                                             : &factory.CreateTrait(name, factory.CreateString(u"true"))->GetName());
    }
  });
  for (const auto& titles : seen)
    EXPECT_EQ(titles, seen.front());
}

// Whichever thread is the last frees the record.
TEST(Threads, ShareAnErrorRecord) {
  std::array<Common::Error, ThreadCount> shares;
  shares.fill(RaiseNullUnit());
  RunTogether([&](int thread) {
    const Common::Error share = std::move(shares[thread]);
    for (int round = 0; round < Rounds; ++round) {
      EXPECT_EQ(Common::Error(share).GetMessage(), NullUnitText);
      EXPECT_NE(VocabularyFactory().CreateError(share), nullptr);
    }
  });
}

// An error keeps its text, although the catalogue that it came from has been replaced.
TEST(Threads, RaiseErrorsWhileTheLanguageChanges) {
  RunTogether([](int thread) {
    const Common::Error first = RaiseNullUnit();
    for (int round = 0; round < Rounds; ++round) {
      if (thread < 2)
        ResourceApi::AnnounceLanguageChange();
      EXPECT_EQ(RaiseNullUnit().GetMessage(), NullUnitText);
    }
    EXPECT_EQ(first.GetMessage(), NullUnitText);
  });
}

}  // namespace
}  // namespace Testing
