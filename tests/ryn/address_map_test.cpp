// The flat table from addresses to values that operations keep what they learn of units in.
#include "ryn/util/address_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <vector>

#include "tests/support/failing_allocator.h"

namespace Ryn::Testing {
namespace {

using ::Testing::FailingAllocator;
using ::Testing::Failure;

struct Entry {
  std::uint64_t number = 0;
};

using Table = Util::AddressMap<int, Entry>;

void ExpectSameAs(const Table& table, const std::map<const int*, std::uint64_t>& model,
                  const std::vector<int>& objects) {
  ASSERT_EQ(table.Size(), model.size());
  for (const int& object : objects) {
    const Entry* found = table.Find(&object);
    const auto expected = model.find(&object);
    ASSERT_EQ(found != nullptr, expected != model.end()) << &object - objects.data();
    if (found != nullptr) {
      EXPECT_EQ(found->number, expected->second);
    }
  }
}

// Neighbouring objects, added and erased at random: erasing moves entries back along chains of neighbours, across
// the end of the table too, and every key must still be found, with its value, until it is erased. With few live
// keys out of many, the table stays at its smallest, where chains cross its end most often.
TEST(AddressMap, FindsWhatItHoldsThroughAddingAndErasingAtRandom) {
  struct Case {
    std::size_t objects;
    std::size_t mostLive;
  };
  for (const auto [count, mostLive] : {Case{3, 3}, Case{40, 40}, Case{700, 700}, Case{5000, 7}}) {
    std::vector<int> objects(count);
    Table table;
    std::map<const int*, std::uint64_t> model;
    std::mt19937 random(static_cast<std::uint32_t>(count));
    for (std::uint64_t step = 0; step < 20 * std::max<std::size_t>(count, 1000); ++step) {
      const int* key = &objects[random() % count];
      if (model.size() >= mostLive || random() % 3 == 0) {
        if (model.size() >= mostLive)
          key = std::next(model.begin(), static_cast<std::ptrdiff_t>(random() % model.size()))->first;
        table.Erase(key);
        model.erase(key);
        ASSERT_EQ(table.Find(key), nullptr);
      } else {
        const auto [value, added] = table.TryEmplace(key, {step});
        const auto [expected, modelAdded] = model.try_emplace(key, step);
        ASSERT_EQ(added, modelAdded);
        EXPECT_EQ(value->number, expected->second);
        if (random() % 2 == 0) {
          value->number = step + 1;
          expected->second = step + 1;
        }
      }
      ASSERT_EQ(table.Size(), model.size());
      for (const auto& [live, number] : model) {
        const Entry* found = table.Find(live);
        ASSERT_NE(found, nullptr) << step;
        ASSERT_EQ(found->number, number);
      }
    }
    for (const int& object : objects) {
      table.Erase(&object);
      model.erase(&object);
    }
    ExpectSameAs(table, model, objects);
  }
}

// Growing is the only step that allocates; where it fails, the table holds what it held.
TEST(AddressMap, KeepsWhatItHeldWhenGrowingFails) {
  std::vector<int> objects(64);
  Table table;
  std::map<const int*, std::uint64_t> model;
  std::size_t refused = 0;
  for (std::size_t place = 0; place < objects.size(); ++place) {
    bool failed = false;
    {
      const FailingAllocator failing(0, Failure::Once);
      try {
        table.TryEmplace(&objects[place], {place});
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    if (failed) {
      ++refused;
      ExpectSameAs(table, model, objects);
      table.TryEmplace(&objects[place], {place});
    }
    model.emplace(&objects[place], place);
  }
  ExpectSameAs(table, model, objects);
  // From 16 slots to 128, doubling, and at most half of them full.
  EXPECT_EQ(refused, 4U);
}

}  // namespace
}  // namespace Ryn::Testing
