// A stream may bring the properties and traits of a unit in any order. Loading it must give the tree that adding them
// one by one, in the order in which they came, gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ryn/own_holders.h"
#include "ryn/relocation.h"
#include "ryn/util/accumulator.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/equality.h"
#include "ryn/util/hierarchy_walk.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/serialize.h"
#include "ryn/util/stream_writer.h"
#include "ryn/util/trait_utils.h"
#include "tests/support/random_trees.h"

namespace Ryn::Testing {
namespace {

using Bytes = std::vector<unsigned char>;

// One unit of a walk, with its items.
struct Record {
  Title name;  // Of a property or a trait.
  std::function<void(Util::UnitWalker&)> value;
  std::vector<Record> elements;
  std::vector<Record> properties;
  std::vector<Record> traits;
};

class Recorder final : public Util::UnitWalker {
 public:
  Record& GetRoot() { return root_; }

  void BeginUnit() override {
    Record* record = &root_;
    if (!open_.empty()) {
      Record& parent = *open_.back();
      if (next_ == Slot::Property)
        (record = &parent.properties.emplace_back())->name = name_;
      else if (next_ == Slot::Trait)
        (record = &parent.traits.emplace_back())->name = name_;
      else
        record = &parent.elements.emplace_back();
    }
    open_.push_back(record);
    next_ = Slot::Element;
  }
  void EndUnit() override { open_.pop_back(); }
  void OnProperty(const Title& name) override { Expect(Slot::Property, name); }
  void OnTrait(const Title& name) override { Expect(Slot::Trait, name); }

  void OnNil() override { Keep(Kind::Nil{}); }
  void OnBool(Kind::Bool value) override { Keep(value); }
  void OnByte(Kind::Byte value) override { Keep(value); }
  void OnSByte(Kind::SByte value) override { Keep(value); }
  void OnWord(Kind::Word value) override { Keep(value); }
  void OnSWord(Kind::SWord value) override { Keep(value); }
  void OnDWord(Kind::DWord value) override { Keep(value); }
  void OnSDWord(Kind::SDWord value) override { Keep(value); }
  void OnQWord(Kind::QWord value) override { Keep(value); }
  void OnSQWord(Kind::SQWord value) override { Keep(value); }
  void OnDouble(Kind::Double value) override { Keep(value); }
  void OnBlob(const Kind::Blob& value) override { Keep(value); }
  void OnGuid(const Kind::Guid& value) override { Keep(value); }
  void OnString(const Kind::String& value) override { Keep(value); }
  void OnError(const Kind::Error& value) override { Keep(value); }
  void OnArray() override { Keep(Kind::Array{}); }
  void OnComposite() override { Keep(Kind::Composite{}); }

 private:
  enum class Slot { Element, Property, Trait };

  void Expect(Slot slot, const Title& name) {
    next_ = slot;
    name_ = name;
  }

  template <class K>
  void Keep(const K& value) {
    open_.back()->value = [value](Util::UnitWalker& walker) { Util::ReportValue(walker, value); };
  }

  Record root_;
  std::vector<Record*> open_;
  Slot next_ = Slot::Element;
  Title name_;
};

// Plays a record's items in a random order into a stream, where elements keep theirs, and builds the tree that the
// stream should give with the plain `Set` and `Add` of each item as it comes.
class Scrambler {
 public:
  // Without a seed, the items keep their order.
  explicit Scrambler(Construction::UnitFactory& factory) : factory_(factory) {}
  Scrambler(std::uint32_t seed, Construction::UnitFactory& factory) : engine_(seed), factory_(factory) {}

  Construction::UnitPtr Play(const Record& record, Util::UnitWalker& stream) {
    stream.BeginUnit();
    record.value(stream);
    Util::UnitAccumulator bare(factory_);
    Util::UnitBuildingWalker building(bare);
    record.value(building);
    building.EndUnit();
    Construction::UnitPtr unit = bare.TakeResult();

    enum class Slot { Element, Property, Trait };
    std::vector<std::pair<Slot, std::size_t>> items;
    for (std::size_t i = 0; i < record.elements.size(); ++i)
      items.emplace_back(Slot::Element, i);
    for (std::size_t i = 0; i < record.properties.size(); ++i)
      items.emplace_back(Slot::Property, i);
    for (std::size_t i = 0; i < record.traits.size(); ++i)
      items.emplace_back(Slot::Trait, i);
    if (engine_)
      std::shuffle(items.begin(), items.end(), *engine_);
    std::size_t nextElement = 0;
    for (auto& [slot, index] : items)
      index = slot == Slot::Element ? nextElement++ : index;

    for (const auto& [slot, index] : items) {
      if (slot == Slot::Element) {
        AppendArrayElement(*unit, Play(record.elements[index], stream));
      } else if (slot == Slot::Property) {
        const Record& property = record.properties[index];
        stream.OnProperty(property.name);
        Util::AddProperty(*unit, property.name, Play(property, stream), factory_);
      } else {
        const Record& trait = record.traits[index];
        stream.OnTrait(trait.name);
        Util::AddTrait(*unit, trait.name, Play(trait, stream), factory_);
      }
    }
    stream.EndUnit();
    return unit;
  }

 private:
  std::optional<std::mt19937> engine_;
  Construction::UnitFactory& factory_;
};

struct ByteSink final : Util::BinaryDataConsumer {
  void Consume(const void* data, std::uint32_t count) override {
    bytes.insert(bytes.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + count);
  }
  Bytes bytes;
};

Record RecordOf(const View::Unit& unit) {
  Recorder recorder;
  Util::WalkValueFirstGuide guide;
  Util::WalkUnitHierarchy(unit, guide, recorder);
  return std::move(recorder.GetRoot());
}

Bytes Write(const View::Unit& unit) {
  Bytes bytes;
  Util::SerializeUnit(unit, bytes);
  return bytes;
}

// Wide enough that a unit has more properties and traits than are ever placed one by one, and, with `wider`, often so
// many that they are laid out anew in memory once loaded.
TreeOptions WideTrees(bool withNaN, bool wider) {
  TreeOptions options{
      .depth = 2, .width = wider ? 100U : 40U, .traitPercent = 50, .withNaN = withNaN, .traitNames = {"s", "t"}};
  options.propertyNames.clear();
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    options.propertyNames.insert(options.propertyNames.end(), {std::string(1, letter), std::string(2, letter)});
    for (char digit = '0'; wider && digit < '4'; ++digit)
      options.propertyNames.push_back({letter, digit});
  }
  return options;
}

class ScatteredOrder : public testing::TestWithParam<bool> {
 protected:
  // Loads the tree's items played in the seed's order, and checks that this gives, to the byte, what adding them one
  // by one in that order gives. Null if the stream didn't load.
  Construction::UnitPtr LoadScrambled(std::uint32_t seed, const View::Unit& tree) {
    return LoadScrambled(seed, RecordOf(tree));
  }

  Construction::UnitPtr LoadScrambled(std::uint32_t seed, const Record& record) {
    ByteSink scrambled;
    Util::BinaryDataProvider<Util::BinaryDataConsumer> stream(scrambled);
    const Construction::UnitPtr expected = Scrambler(seed, *factory_).Play(record, stream);
    Construction::UnitPtr loaded = Util::DeserializeUnit(scrambled.bytes, *factory_);
    EXPECT_NE(loaded, nullptr);
    if (loaded != nullptr) {
      EXPECT_EQ(Write(*loaded), Write(*expected));
    }
    return loaded;
  }

  std::unique_ptr<Construction::UnitFactory> factory_ =
      GetParam() ? Construction::CreateVocabularyFactory() : Construction::CreateInMemoryUnitFactory();
};

INSTANTIATE_TEST_SUITE_P(Factories, ScatteredOrder, testing::Bool(),
                         [](const auto& info) { return info.param ? "Vocabulary" : "InMemory"; });

TEST_P(ScatteredOrder, LoadsAndCopiesAsAddingEachItemInTurn) {
  for (std::uint32_t seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    const bool withNaN = seed % 3 == 0;
    RandomTrees random(seed, WideTrees(withNaN, seed % 10 == 0));
    const Tree tree = random.Next();
    const Construction::UnitPtr loaded = LoadScrambled(seed, *tree);
    ASSERT_NE(loaded, nullptr);
    // The items in order give an equal tree, though where the order of units has cycles it may store them otherwise.
    // A copy adds the traits of each unit in their order.
    ByteSink ignored;
    Util::BinaryDataProvider<Util::BinaryDataConsumer> unused(ignored);
    EXPECT_EQ(Write(*Util::CopyUnit(*loaded, *factory_)), Write(*Scrambler(*factory_).Play(RecordOf(*loaded), unused)));
    if (!withNaN) {
      EXPECT_TRUE(Util::UnitsEqual(*loaded, *Util::DeserializeUnit(Write(*tree), *factory_)));
    }
  }
}

// Traits whose units bear long runs are met by the search for the place of nearly every trait that comes after them,
// and what comparisons learn of them must not change a single answer: no place, and no trait dropped or kept. The
// small units share some traits with the large ones, so that the comparisons leave out any of theirs, and the
// composites form cycles, so that the least of a run is not always its first.
TEST_P(ScatteredOrder, TraitsBesideOnesThatBearLongRunsArePlacedAsAddPlacesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::uint32_t seed = 0; seed < 40 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomTrees random(seed);
    const auto value = [&]() -> Tree {
      const int number = static_cast<int>(random.Below(6));
      switch (random.Below(8)) {
        case 0:
          return Array(number, Composite({{"b", number}}));
        case 1:
          return seed % 2 == 0 ? Tree(nan) : Tree(number);
        default: {
          std::vector<Member> members;
          for (const char* name : {"", "a", "b", "z"})
            if (random.Below(2) == 0)
              members.push_back({name, number});
          return CompositeOf(members);
        }
      }
    };
    const auto add = [&](Construction::Unit& owner, const char* name, Construction::UnitPtr unit) {
      owner.GetTraits().Add(factory_->CreateTrait(Title(name), std::move(unit)));
    };
    const auto unit = [&](std::size_t traits) {
      Construction::UnitPtr owner = factory_->CreateNil();
      for (; traits > 0; --traits)
        add(*owner, random.Below(5) == 0 ? "b" : "a", value().Copy(*factory_));
      return owner;
    };
    // A run of the least name, which a small unit may hold whole, so that the walk moves on to the next.
    const auto first = [&](Construction::Unit& owner) {
      add(owner, "", Tree(static_cast<int>(random.Below(2))).Copy());
    };
    const Construction::UnitPtr root = factory_->CreateNil();
    for (int large = 0; large < 3; ++large) {
      Construction::UnitPtr owner = unit(60 + random.Below(60));
      first(*owner);
      add(*root, "k", std::move(owner));
    }
    for (int small = 0; small < 80; ++small) {
      Construction::UnitPtr owner = unit(1 + random.Below(4));
      if (random.Below(2) == 0)
        first(*owner);
      add(*root, "k", std::move(owner));
    }
    LoadScrambled(seed, *root);
  }
}

// A large placement decides most steps of its search by what it read of each trait as it took the trait in: the first
// bytes of the names, the kinds, the words of numbers, and of a composite its size, its first name and value, and
// which sequence of names it has. Here each of those often ties, or differs in one place only, among composites whose
// order has cycles: names that share their first eight bytes, composites of one sequence of names or of overlapping
// ones, first values of several kinds, zeros of both signs, NaNs, and values that bear traits.
TEST_P(ScatteredOrder, TraitsThatTieInWhatThePlacerReadsOfThemArePlacedAsAddPlacesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::string> traitNames = {"k", "abcdefgh", "abcdefghi", "abcdefghj"};
  const std::vector<std::string> propertyNames = {"", "v", "abcdefgh", "abcdefghi", "abcdefghj", "w"};
  for (std::uint32_t seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 engine(seed);
    const auto below = [&](std::size_t bound) { return engine() % bound; };
    const auto value = [&]() -> Tree {
      const int number = static_cast<int>(below(4));
      switch (below(8)) {
        case 0:
          return below(2) == 0 ? Tree(0.0) : Tree(-0.0);
        case 1:
          return seed % 2 == 0 ? Tree(nan) : Tree(1.5);
        case 2:
          return "s";
        case 3:
          return Nil();
        case 4:
          return Tree(number).With("t", number);
        case 5:
          return Composite({{"v", number}});
        default:
          return number;
      }
    };
    // Half of them take the first names of the list in turn, so that many have the same sequence of names.
    const auto composite = [&]() {
      std::vector<Member> members;
      const bool ofFew = below(2) == 0;
      const std::size_t length = below(4);
      for (std::size_t place = 0; place < propertyNames.size(); ++place) {
        if (ofFew ? place > 0 && place <= length : below(3) == 0)
          members.push_back({propertyNames[place], value()});
      }
      return CompositeOf(members);
    };
    const Construction::UnitPtr root = factory_->CreateNil();
    for (int trait = 0; trait < 300; ++trait) {
      const Tree unit = below(6) == 0 ? value() : composite();
      root->GetTraits().Add(factory_->CreateTrait(Title(traitNames[below(traitNames.size())]), unit.Copy(*factory_)));
    }
    LoadScrambled(seed, *root);
  }
}

// Composites without traits whose values are plain scalars are in a total order where they have one sequence of names,
// and so are sorted beside the plain units of their name. A composite of another sequence, or one that is not plain,
// sends all that waited to the search of `Add` as it comes. The first values of composites often tie, or differ only in
// kind, so that the rest of their values decide.
TEST_P(ScatteredOrder, PlainCompositesOfOneSequenceOfNamesArePlacedAsAddPlacesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first three form a cycle: {b} < {a, b} < {a, c} < {b}.
  const std::vector<std::vector<std::string>> sequences = {{"b"}, {"a", "b"}, {"a", "c"}, {"", "abcdefghij", "w"}};
  const std::vector<std::string> traitNames = {"k", "m", "abcdefghi"};
  for (std::uint32_t seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 engine(seed);
    const auto below = [&](std::size_t bound) { return engine() % bound; };
    const auto value = [&]() -> Tree {
      switch (below(8)) {
        case 0:
          return below(2) == 0 ? Tree(0.0) : Tree(-0.0);
        case 1:
          return Nil();
        case 2:
          return below(2) == 0;
        case 3:
          return below(2) == 0 ? "s" : "t";
        case 4:
          return Byte(static_cast<Kind::Byte>(below(2)));
        case 5:
          return 1.5;
        default:
          return static_cast<int>(below(3));
      }
    };
    const auto composite = [&](const std::vector<std::string>& names) {
      std::vector<Member> members;
      for (const std::string& name : names)
        members.push_back({name, value()});
      return CompositeOf(members);
    };
    // What ends the sort of a name's traits: another sequence of names, a value that bears a trait, a NaN, a trait of
    // the composite itself.
    const auto breaker = [&]() -> Tree {
      switch (seed % 4) {
        case 1:
          return composite(sequences[(seed / 4 + 1) % sequences.size()]);
        case 2:
          return Composite({{"v", Tree(1).With("t")}});
        case 3:
          return Composite({{"v", nan}});
        default:
          return Composite({{"v", 1}}).With("t");
      }
    };
    const Construction::UnitPtr root = factory_->CreateNil();
    for (int trait = 0; trait < 300; ++trait) {
      const std::size_t named = below(traitNames.size());
      // From the breaker on, those seeds mix the sequences of the cycle.
      const bool mixed = seed % 4 == 1 && trait > 200;
      const std::vector<std::string>& names = sequences[mixed ? below(3) : (named + seed) % sequences.size()];
      const Tree unit = trait == 200 && seed % 3 != 0 ? breaker()
                        : below(5) == 0               ? (below(4) == 0 ? Array(value(), value()) : value())
                                                      : composite(names);
      root->GetTraits().Add(factory_->CreateTrait(Title(traitNames[named]), unit.Copy(*factory_)));
    }
    LoadScrambled(seed, *root);
  }
}

// Units whose traits bear traits in turn, level after level, are ranked by the comparisons of every level above them,
// which share what they learn for as long as the load or the copy lasts. Many traits are equal to one before them and
// dropped. Composites of different names form cycles in the order, so the place of a trait depends on every answer.
TEST_P(ScatteredOrder, NestedTraitsLoadAndCopyAsAddingEachInTurn) {
  for (std::uint32_t seed = 0; seed < 150 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 engine(seed);
    const auto below = [&](std::uint32_t bound) { return engine() % bound; };
    const std::function<Record(int)> make = [&](int depth) {
      Record record;
      const Kind::DWord number = below(3);
      if (depth > 0 && below(3) == 0) {
        record.value = [](Util::UnitWalker& walker) { Util::ReportValue(walker, Kind::Composite{}); };
        for (const char* name : {"a", "b", "z"}) {
          if (below(2) == 0) {
            record.properties.push_back(make(depth - 1));
            record.properties.back().name = Title(name);
          }
        }
      } else if (below(2) == 0) {
        record.value = [number](Util::UnitWalker& walker) { Util::ReportValue(walker, number); };
      } else {
        record.value = [](Util::UnitWalker& walker) { Util::ReportValue(walker, Kind::Nil{}); };
      }
      for (std::uint32_t count = depth > 0 ? below(4) : 0; count > 0; --count) {
        record.traits.push_back(make(depth - 1 - static_cast<int>(below(2))));
        record.traits.back().name = Title(below(4) == 0 ? "u" : "t");
      }
      return record;
    };
    const Construction::UnitPtr loaded = LoadScrambled(seed, make(8));
    ASSERT_NE(loaded, nullptr);
    Construction::UnitPtr copied;
    {
      const Util::OrderScope order;
      copied = Util::CopyUnit(*loaded, *factory_);
    }
    EXPECT_EQ(Write(*copied), Write(*Util::CopyUnit(*loaded, *factory_)));
  }
}

// A name given again reaches the same unit, which gathers what every visit brings: properties, plain traits, and
// traits that are placed by the search of `Add` as each one comes.
TEST_P(ScatteredOrder, AUnitReachedAgainGathersWhatEachVisitBrings) {
  ByteSink bytes;
  Util::BinaryDataProvider<Util::BinaryDataConsumer> stream(bytes);
  std::vector<Member> members;
  constexpr std::uint32_t Count = 70;  // Enough that the unit's lists are laid out anew in memory.
  stream.BeginUnit();
  stream.OnComposite();
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::uint32_t scattered = i * 17 % Count;
    const std::string name = "n" + std::to_string(scattered);
    stream.OnProperty(Title("a"));
    stream.BeginUnit();
    stream.OnComposite();
    stream.OnProperty(Title(name));
    stream.BeginUnit();
    stream.OnDWord(scattered);
    stream.EndUnit();
    stream.OnTrait(Title("t"));
    stream.BeginUnit();
    stream.OnDWord(scattered);
    stream.EndUnit();
    stream.OnTrait(Title("c"));
    stream.BeginUnit();
    stream.OnComposite();
    stream.OnProperty(Title("v"));
    stream.BeginUnit();
    stream.OnDWord(scattered);
    stream.EndUnit();
    stream.EndUnit();
    stream.EndUnit();
    members.push_back({name, Tree(scattered)});
  }
  stream.EndUnit();
  Tree a = CompositeOf(members);
  for (std::uint32_t i = 0; i < Count; ++i)
    a = a.With("t", Tree(i)).With("c", Composite({{"v", i}}));
  const Construction::UnitPtr loaded = Util::DeserializeUnit(bytes.bytes, *factory_);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Write(*loaded), Write(*CompositeOf({{"a", a}})));
}

// A name given again reaches the property that came last under it, which is a new one where a nil came before, among
// few properties that wait or many. The order in which different names come changes nothing, so the same visits with
// the names in order, where nothing waits, give the expected tree. The names are shorter than eight bytes, or share
// their first eight, or hold bytes above 0x7F, each of which the sort of the properties that waited must order as
// titles are ordered.
TEST_P(ScatteredOrder, ANameGivenAgainReachesThePropertyThatCameLastUnderIt) {
  std::vector<std::string> names;
  for (const char* suffix : {"", "0", "9", "\xC3\xA9", "~"}) {
    for (const char* stem : {"", "a", "abcdefg", "abcdefgh", "abcdefghi", "abcdefgi", "\xC3\xA9t\xC3\xA9", "z"})
      names.push_back(stem + std::string(suffix));
  }
  // Properties of one name, and how many names have properties: fewer than are ever searched for one by one, and more.
  struct Visit {
    std::size_t name;
    std::uint32_t value;  // 0 for a nil, which only a first visit brings; others give a dword, or a composite of one
                          // property, by the name's kind.
  };
  for (const std::size_t count : {std::size_t{5}, names.size()}) {
    for (std::uint32_t seed = 0; seed < 30 && !HasFailure(); ++seed) {
      SCOPED_TRACE(testing::Message() << count << " names, seed " << seed);
      std::mt19937 engine(seed);
      std::vector<Visit> visits;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t name = i * 7 % names.size();
        const std::uint32_t first = engine() % 4;
        for (std::uint32_t visit = first; visit < 4; ++visit)
          visits.push_back({name, visit == first && engine() % 2 == 0 ? 0 : visit + 1});
      }
      // The visits of each name keep their order.
      std::vector<Visit> inOrder = visits;
      std::shuffle(visits.begin(), visits.end(), engine);
      for (Visit& visit : visits) {
        const auto next = std::ranges::find(inOrder, visit.name, &Visit::name);
        visit.value = next->value;
        inOrder.erase(next);
      }
      const auto write = [&](const std::vector<Visit>& order) {
        ByteSink bytes;
        Util::BinaryDataProvider<Util::BinaryDataConsumer> stream(bytes);
        stream.BeginUnit();
        stream.OnComposite();
        for (const Visit& visit : order) {
          stream.OnProperty(Title(names[visit.name]));
          stream.BeginUnit();
          if (visit.value == 0) {
            stream.OnNil();
          } else if (visit.name % 2 == 0) {
            stream.OnDWord(visit.value);
          } else {
            stream.OnComposite();
            stream.OnProperty(Title(std::string(1, static_cast<char>('a' + visit.value))));
            stream.BeginUnit();
            stream.OnDWord(visit.value);
            stream.EndUnit();
          }
          stream.EndUnit();
        }
        stream.EndUnit();
        return Util::DeserializeUnit(bytes.bytes, *factory_);
      };
      const Construction::UnitPtr loaded = write(visits);
      std::ranges::stable_sort(visits, {}, [&](const Visit& visit) -> const std::string& { return names[visit.name]; });
      const Construction::UnitPtr expected = write(visits);
      ASSERT_NE(loaded, nullptr);
      ASSERT_NE(expected, nullptr);
      EXPECT_EQ(Write(*loaded), Write(*expected));
    }
  }
}

// A load lays out in their order the long lists of a new tree whose items came out of order: those of a unit that a
// name given again reaches, and of one inside it that is reached again too.
TEST(LoadedLists, LieInTheirOrderInMemory) {
  constexpr std::uint32_t Count = 70;
  ByteSink bytes;
  Util::BinaryDataProvider<Util::BinaryDataConsumer> stream(bytes);
  const auto dword = [&](std::uint32_t value) {
    stream.BeginUnit();
    stream.OnDWord(value);
    stream.EndUnit();
  };
  stream.BeginUnit();
  stream.OnComposite();
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::uint32_t scattered = i * 17 % Count;
    stream.OnProperty(Title("a"));
    stream.BeginUnit();
    stream.OnComposite();
    stream.OnProperty(Title("n" + std::to_string(scattered)));
    dword(scattered);
    stream.OnTrait(Title("t"));
    dword(scattered);
    stream.OnProperty(Title("b"));
    stream.BeginUnit();
    stream.OnComposite();
    stream.OnProperty(Title("m" + std::to_string(scattered)));
    dword(scattered);
    stream.EndUnit();
    stream.EndUnit();
  }
  stream.EndUnit();
  // On a thread of its own, whose heap has no places that other tests left, as the layout would take those first.
  Construction::UnitPtr loaded;
  std::thread([&] { loaded = Util::DeserializeUnit(bytes.bytes, Factory()); }).join();
  ASSERT_NE(loaded, nullptr);
  Construction::Unit& a = Util::FindProperty(*loaded, Title("a"))->GetValue();
  Construction::Unit& b = Util::FindProperty(a, Title("b"))->GetValue();
  for (Construction::Unit* unit : {&a, &b}) {
    EXPECT_EQ(OwnValueOf<CompositeValueHolder>(*unit)->GetItems().size(), unit == &a ? Count + 1 : Count);
    EXPECT_FALSE(LiesScattered(OwnValueOf<CompositeValueHolder>(*unit)->GetItems()));
  }
  EXPECT_EQ(AsOwn<TraitsHolder>(a.GetTraits())->GetItems().size(), Count);
  EXPECT_FALSE(LiesScattered(AsOwn<TraitsHolder>(a.GetTraits())->GetItems()));

  // Built only now, as the units that building it leaves behind would be the places that the layout takes.
  std::vector<Member> ofA;
  std::vector<Member> ofB;
  for (std::uint32_t i = 0; i < Count; ++i) {
    ofA.push_back({"n" + std::to_string(i), Tree(i)});
    ofB.push_back({"m" + std::to_string(i), Tree(i)});
  }
  ofA.push_back({"b", CompositeOf(ofB)});
  Tree expectedA = CompositeOf(ofA);
  for (std::uint32_t i = 0; i < Count; ++i)
    expectedA = expectedA.With("t", Tree(i));

  EXPECT_EQ(Write(*loaded), Write(*Composite({{"a", expectedA}})));
}

}  // namespace
}  // namespace Ryn::Testing
