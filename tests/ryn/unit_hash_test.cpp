// The hashes of units, and what a unit of another implementation sees of the searches that use them.
#include "ryn/util/unit_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/error_builder.h"
#include "common/error_record.h"
#include "common/flat_error.h"
#include "common/stack_guard.h"
#include "ryn/trait_list.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/merge.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"
#include "tests/ryn/fleeting_unit.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/run_on_thread.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Construction::UnitPtr;

// A unit far deeper than a walk down the stack could go on a small thread is hashed like any other, even from a frame
// with little room left: a look-up meets it only where the wanted unit shares its hash.
TEST(UnitIndex, AUnitFarDeeperThanTheStackIsHashedLikeAnyOther) {
  RunOnThread(1 << 20, [] {
    const auto deep = [](int innermost) {
      UnitPtr unit = Tree(innermost).Copy();
      for (int level = 0; level < 20'000; ++level) {
        UnitPtr outer = Factory().CreateArray();
        AppendArrayElement(*outer, std::move(unit));
        unit = std::move(outer);
      }
      return unit;
    };
    std::vector<UnitPtr> units;
    for (int place = 0; place < 300; ++place)
      units.push_back(place == 17 ? deep(1) : Composite({{"k", place}}).Copy());
    const Util::UnitIndex index(units.size(), Util::Hashing::WholeUnits,
                                [&](std::size_t place) { return units[place].get(); });
    ASSERT_TRUE(index.HasHashes());

    const auto visits = [&](const View::Unit& wanted) {
      std::vector<std::size_t> visited;
      const std::optional<bool> found = index.FindByHash(wanted, [&](std::size_t place) {
        visited.push_back(place);
        return false;
      });
      return std::pair(found, visited);
    };
    const UnitPtr twin = deep(1);
    const UnitPtr other = deep(2);
    const Tree small = Composite({{"k", 30}});
    const Tree missing = Composite({{"k", 999}});
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    WithRoomLeft(Common::StackRoomBelow(frame) / 4, [&] {
      using Visits = std::pair<std::optional<bool>, std::vector<std::size_t>>;
      EXPECT_EQ(visits(*small), Visits(false, {30}));
      EXPECT_EQ(visits(*missing), Visits(false, {}));
      EXPECT_EQ(visits(*other), Visits(false, {}));
      EXPECT_EQ(visits(*twin), Visits(false, {17}));
    });
  });
}

// Units that hold one another through elements, properties and traits in turn, from one level to far deeper than a
// walk down the stack could go: equal ones hash alike, with or without their own traits and when a lasting scope
// recalls what it kept, and a change at the bottom, or units that change places between two properties, change the
// hash.
TEST(UnitHash, OfUnitsOfAnyDepthGoesByWhatTheBottomHolds) {
  const auto nest = [](std::size_t depth, int bottom, bool swapped = false) {
    Construction::UnitFactory& factory = Factory();
    UnitPtr unit = Tree(bottom).Copy();
    for (std::size_t level = 0; level < depth; ++level) {
      const int mark = static_cast<int>(level % 5);
      UnitPtr outer;
      // The top is an array, whose value alone holds all the rest.
      switch ((depth - 1 - level) % 3) {
        case 0:
          outer = factory.CreateArray();
          AppendArrayElement(*outer, Tree(mark).Copy());
          AppendArrayElement(*outer, std::move(unit));
          break;
        case 1:
          outer = factory.CreateComposite();
          Util::AddProperty(*outer, Title(swapped ? "b" : "a"), std::move(unit), factory);
          Util::AddProperty(*outer, Title(swapped ? "a" : "b"), Tree(mark).Copy(), factory);
          break;
        default:
          outer = factory.CreateNil();
          Util::AddTrait(*outer, Title("t"), Tree(mark).Copy(), factory);
          Util::AddTrait(*outer, Title("t"), std::move(unit), factory);
          break;
      }
      unit = std::move(outer);
    }
    return unit;
  };
  RunOnThread(1 << 20, [&] {
    for (const std::size_t depth : {1, 2, 3, 9, 10, 11, 40, 10'000}) {
      const UnitPtr one = nest(depth, 1);
      const UnitPtr same = nest(depth, 1);
      const UnitPtr other = nest(depth, 2);
      const UnitPtr swapped = nest(depth, 1, true);
      const std::optional<std::uint64_t> hash = Util::HashUnit(*one);
      ASSERT_NE(hash, std::nullopt) << depth;
      EXPECT_EQ(Util::HashUnit(*same), hash) << depth;
      EXPECT_NE(Util::HashUnit(*other), hash) << depth;
      if (depth > 1) {
        EXPECT_NE(Util::HashUnit(*swapped), hash) << depth << ", the properties' units swapped";
      }
      EXPECT_EQ(Util::HashUnitValue(*same), Util::HashUnitValue(*one)) << depth;
      EXPECT_NE(Util::HashUnitValue(*other), Util::HashUnitValue(*one)) << depth;
      const Util::LastingHashScope lasting;
      EXPECT_EQ(Util::HashUnit(*one), hash) << depth;
      EXPECT_EQ(Util::HashUnit(*one), hash) << depth << ", recalled";
      EXPECT_NE(Util::HashUnit(*other), hash) << depth;
    }
  });
}

// The published example of SipHash-2-4: the key holds the bytes 0 to 15, and the message the bytes 0 to 14. The same
// function with other rounds hashes units, so this pins what the rounds do and how bytes are taken, in any pieces.
TEST(SipHash, GivesThePublishedValues) {
  using Sip = Util::SipHash<2, 4>;
  const Sip::Key key{0x0706050403020100, 0x0F0E0D0C0B0A0908};
  std::array<std::uint8_t, 15> message{};
  std::iota(message.begin(), message.end(), std::uint8_t{0});
  const std::span<const std::uint8_t> bytes(message);

  EXPECT_EQ(Sip(key).Finish(), 0x726FDB47DD0E0E31U);
  Sip whole(key);
  whole.Add(bytes);
  EXPECT_EQ(whole.Finish(), 0xA129CA6149BE45E5U);
  Sip word(key);
  word.Add(0x0706050403020100);
  word.Add(bytes.subspan(8));
  EXPECT_EQ(word.Finish(), 0xA129CA6149BE45E5U);
  Sip ragged(key);
  ragged.Add(bytes.first(3));
  ragged.Add(0x0A09080706050403);
  ragged.Add(bytes.subspan(11));
  EXPECT_EQ(ragged.Finish(), 0xA129CA6149BE45E5U);
}

Tree NestIn(Nesting nesting, std::size_t depth, const Tree& leaf) { return Tree(Nest(nesting, depth, leaf)); }

// Distinct units that a hash which stops some levels down, or combines its parts without a key, puts in one bucket:
// units that differ only far down, by a value, a name or a size, and units whose parts trade places. Each has a hash
// of its own, of the whole unit and of its value alone.
// Names are filed by a keyed hash, as anyone can find many names whose plain hashes end alike, and a table whose
// buckets went by those would test each such name against all the others.
TEST(UnitHash, SpreadsNamesWhosePlainHashesEndAlike) {
  constexpr std::uint64_t Low = 0xFFF;
  std::set<std::uint64_t> keyedEnds;
  int names = 0;
  for (std::uint32_t i = 0; names < 64; ++i) {
    const std::string name = "n" + std::to_string(i);
    if ((HashTitleText(name.c_str()) & Low) != 0)
      continue;
    ++names;
    keyedEnds.insert(Util::HashNameKeyed(name.c_str()) & Low);
  }
  EXPECT_GT(keyedEnds.size(), 56U);
}

TEST(UnitHash, TellsApartUnitsThatDifferOnlyFarDown) {
  std::vector<Tree> units;
  for (const Nesting nesting : {Nesting::Arrays, Nesting::Composites, Nesting::Traits}) {
    for (const std::size_t depth : {3, 4, 7, 40}) {
      for (int leaf = 0; leaf < 40; ++leaf)
        units.push_back(NestIn(nesting, depth, leaf));
      units.push_back(NestIn(nesting, depth, Composite({{"a", 1}})));
      units.push_back(NestIn(nesting, depth, Composite({{"b", 1}})));
      units.push_back(NestIn(nesting, depth, Array(1, 1)));
      units.push_back(NestIn(nesting, depth, Nil().With("a")));
      units.push_back(NestIn(nesting, depth, Nil().With("b")));
    }
  }
  for (int i = 0; i < 20; ++i) {
    units.push_back(Array(i, i + 1));
    units.push_back(Array(i + 1, i));
    units.push_back(Composite({{"a", i}, {"b", i + 1}}));
    units.push_back(Composite({{"a", i + 1}, {"b", i}}));
    units.push_back(Nil().With("t", i).With("u", i + 1));
    units.push_back(Nil().With("t", i + 1).With("u", i));
  }

  std::set<std::uint64_t> wholes;
  std::set<std::uint64_t> values;
  for (const Tree& unit : units) {
    const std::optional<std::uint64_t> whole = Util::HashUnit(unit);
    const std::optional<std::uint64_t> value = Util::HashUnitValue(Array(unit));
    ASSERT_TRUE(whole && value) << testing::PrintToString(unit);
    wholes.insert(*whole);
    values.insert(*value);
  }
  EXPECT_EQ(wholes.size(), units.size());
  EXPECT_EQ(values.size(), units.size());
}

Tree Bearing(const std::vector<Tree>& units) {
  UnitPtr bearer = Factory().CreateNil();
  for (const Tree& unit : units)
    Util::AddTraitCopy(*bearer, Title("t"), unit, Factory());
  return bearer;
}

// Our own unit that bears a trait of another implementation for each trait of `backing`, showing its unit. The
// backing has to last as long as the bearer.
UnitPtr BearingStrangers(const Tree& backing) {
  UnitPtr bearer = Factory().CreateNil();
  Util::ForEachTrait(backing, [&](const View::Trait& trait) {
    bearer->GetTraits().Add(std::make_unique<Fleeting::Named<View::Trait>>(trait));
  });
  return bearer;
}

// A unit of ours that holds one of another implementation anywhere inside has no hash, and the other sees no call.
TEST(UnitHash, ReadsNothingOfAUnitThatIsNotOurs) {
  const Tree backing = Bearing({Composite({{"a", 1}})});
  UnitPtr inArray = Factory().CreateArray();
  Util::ExpectValue<Kind::Array>(*inArray).PushBack(BearingStrangers(backing));
  UnitPtr inComposite = Factory().CreateComposite();
  Util::AddProperty(*inComposite, Title("p"), BearingStrangers(backing), Factory());
  UnitPtr inTrait = Factory().CreateNil();
  Util::AddTrait(*inTrait, Title("s"), BearingStrangers(backing), Factory());
  const UnitPtr bearer = BearingStrangers(backing);

  const CallLog log;
  EXPECT_EQ(Util::HashUnit(*bearer), std::nullopt);
  EXPECT_NE(Util::HashUnitValue(*bearer), std::nullopt) << "the value alone leaves out the unit's own traits";
  for (const UnitPtr* unit : {&inArray, &inComposite, &inTrait})
    EXPECT_EQ(Util::HashUnit(**unit), std::nullopt);
  for (const UnitPtr* unit : {&inArray, &inComposite})
    EXPECT_EQ(Util::HashUnitValue(**unit), std::nullopt);
  EXPECT_TRUE(log.calls.empty());
}

// A record of another module's, whose functions count their calls.
int foreignRecordCalls = 0;

constexpr Common::ErrorPayloadOps ForeignRecordOps{
    Common::FreeErrorPayload,
    Common::CloneErrorPayload,
    [](std::u16string& out, const Common::ErrorPayload* /*record*/) { ++foreignRecordCalls, out.clear(); },
    [](const Common::ErrorPayload* /*record*/, const char* /*name*/) -> std::int64_t { return ++foreignRecordCalls; },
    [](const Common::ErrorPayload* /*record*/, const char* /*name*/) -> const char* {
      return ++foreignRecordCalls, "x";
    },
    [](const Common::ErrorPayload* /*record*/, const char* /*name*/) -> const char16_t* {
      return ++foreignRecordCalls, nullptr;
    },
    [](const Common::ErrorPayload* /*record*/) { return ++foreignRecordCalls, "p"; }};

// An error's records are read where they are ours, of any kind: equal errors hash alike, whether made here or loaded
// from bytes. A record of another module's is never called, and leaves the unit without a hash.
TEST(UnitHash, ReadsNoErrorRecordOfAnotherModule) {
  const Kind::Error made = Common::MakeErrorNarrow(7, "made here", {});
  const Tree loaded = Value(Common::DeserializeErrorChain(Common::SerializeErrorChain(made)));
  ASSERT_EQ(Tree(Value(made)), loaded);
  ASSERT_NE(Util::HashUnit(Value(made)), std::nullopt);
  EXPECT_EQ(Util::HashUnit(Value(made)), Util::HashUnit(loaded));

  const Kind::Error foreign(Common::AllocateErrorPayload(sizeof(Common::ErrorPayload), ForeignRecordOps, 7, {}));
  ASSERT_NE(foreign.GetPayload(), nullptr);
  Kind::Error withForeignReason = made;
  Common::AttachReason(withForeignReason, foreign);
  // A new unit copies the records into ours; a value set later shares them.
  foreignRecordCalls = 0;
  for (const Kind::Error& error : {foreign, withForeignReason}) {
    const auto holding = [&] {
      UnitPtr unit = Value(made).Copy();
      Util::ExpectValue<Kind::Error>(*unit).SetValue(error);
      return unit;
    };
    const UnitPtr unit = holding();
    UnitPtr array = Factory().CreateArray();
    Util::ExpectValue<Kind::Array>(*array).PushBack(holding());
    EXPECT_EQ(Util::HashUnit(*unit), std::nullopt);
    EXPECT_EQ(Util::HashUnit(*array), std::nullopt);
  }
  EXPECT_EQ(foreignRecordCalls, 0);
}

// The units of a tree, at any depth and in traits too.
void Gather(const View::Unit& unit, std::set<const View::Unit*>& units) {
  units.insert(&unit);
  Util::ForEachTrait(unit, [&](const View::Trait& trait) { Gather(trait.GetValue(), units); });
  Util::WithValue<Kind::Array>(unit, [&](const View::ArrayValue& array) {
    Util::ForEachElement(array, [&](const View::Unit& element) { Gather(element, units); });
  });
  Util::WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& composite) {
    Util::ForEachProperty(composite, [&](const View::Property& property) { Gather(property.GetValue(), units); });
  });
}

// The calls that the units inside a tree were given, its top left out, for the operations that read the top in their
// own ways before they come to the search.
std::vector<CallLog::Call> CallsInside(const CallLog& log, const Tree& tree) {
  std::set<const View::Unit*> units;
  Gather(tree, units);
  units.erase(tree.Get());
  std::vector<CallLog::Call> calls;
  std::ranges::copy_if(log.calls, std::back_inserter(calls),
                       [&](const CallLog::Call& call) { return units.contains(call.shown); });
  return calls;
}

std::vector<Tree> Varied(int count) {
  std::vector<Tree> units;
  for (int i = 0; i < count; ++i) {
    const Tree kinds[] = {i, Composite({{"a", i % 4}}), Array(i % 3, Nil().With("t", i % 2)), Tree(i % 5).With("u")};
    units.push_back(kinds[i % 4]);
  }
  return units;
}

// An update's removals are many, and the object's elements are another implementation's: each element is tested
// against the removals in their order, as the plain update tests it, and read for nothing else.
TEST(ForeignUnits, SeeThePlainUpdateOfAnArray) {
  const Tree object = ArrayOf(Varied(30));
  std::vector<Tree> removed = Varied(12);
  std::ranges::reverse(removed);
  std::vector<Tree> marked;
  std::vector<UnitPtr> removals;
  for (const Tree& removal : removed) {
    marked.push_back(removal.With("Removed"));
    removals.push_back(Util::CopyUnitValue(marked.back(), Factory()));
  }

  CallLog merged;
  Util::InternalMerge(FleetingUnit(object), ArrayOf(marked), Factory());
  CallLog plain;
  Util::WithValue<Kind::Array>(FleetingUnit(object), [&](const View::ArrayValue& elements) {
    Util::ForEachElement(elements, [&](const View::Unit& element) {
      if (std::ranges::none_of(removals,
                               [&](const UnitPtr& removal) { return Util::UnitValuesEqual(element, *removal); }))
        Util::CopyUnit(element, Factory());
    });
  });
  EXPECT_FALSE(CallsInside(plain, object).empty());
  EXPECT_EQ(CallsInside(merged, object), CallsInside(plain, object));
}

Tree Record(const Tree& previous, const Tree& next) {
  return Composite({{"PreviousValue", previous}, {"NewValue", next}}).With("FullDiff");
}

// A trait merge whose entries are many and our own, for an object of another implementation: each of the object's
// traits meets the entries in their order, as it meets those of a diff of another implementation, which nothing is
// looked up in.
TEST(ForeignUnits, SeeThePlainMergeOfTraits) {
  const std::vector<Tree> units = Varied(16);
  const Tree object = Bearing(units);
  std::vector<Tree> entries;
  for (std::size_t i = 0; i < units.size(); i += 2)
    entries.push_back(Record(units[i], Tree(100 + static_cast<int>(i))));
  entries.push_back(Tree(7).With("Added"));
  const Tree diff = Bearing(entries);

  CallLog merged;
  Util::InternalMerge(FleetingUnit(object), diff, Factory());
  CallLog plain;
  Util::InternalMerge(FleetingUnit(object), FleetingUnit(diff), Factory());
  EXPECT_FALSE(CallsInside(plain, object).empty());
  EXPECT_EQ(CallsInside(merged, object), CallsInside(plain, object));
}

// Runs of traits as equality and the trait finder matched them before they were hashed.
namespace Plainly {

bool KeyLess(const View::Trait* left, const View::Trait* right) {
  if (const auto byName = left->GetName() <=> right->GetName(); std::is_neq(byName))
    return std::is_lt(byName);
  if (Util::IsContainer(left->GetValue()) && Util::SameValueType(left->GetValue(), right->GetValue()))
    return false;
  return Util::CompareValues(left->GetValue(), right->GetValue()) < 0;
}

bool IsSameTrait(const View::Trait& left, const View::Trait& right) {
  return left.GetName() == right.GetName() && Util::UnitsEqual(left.GetValue(), right.GetValue());
}

// Each left trait past the common start against every right one, then each right one that none matched against the
// start.
bool RunsEqual(TraitSpan left, TraitSpan right) {
  const auto equal = [&](std::size_t l, std::size_t r) {
    return Util::UnitsEqual(left[l]->GetValue(), right[r]->GetValue());
  };
  std::size_t inStep = 0;
  while (inStep < std::min(left.size(), right.size()) && equal(inStep, inStep))
    ++inStep;
  if (inStep == left.size() && inStep == right.size())
    return true;
  if (left.size() == 1 && right.size() == 1)
    return false;
  std::vector<bool> paired(right.size());
  for (std::size_t l = inStep; l < left.size(); ++l) {
    bool found = false;
    for (std::size_t r = 0; r < right.size(); ++r)
      if (!(l == inStep && r == inStep) && equal(l, r))
        found = paired[r] = true;
    if (!found)
      return false;
  }
  for (std::size_t r = inStep; r < right.size(); ++r) {
    for (std::size_t l = 0; l < inStep && !paired[r]; ++l)
      paired[r] = equal(l, r);
    if (!paired[r])
      return false;
  }
  return true;
}

bool TraitsEqual(const View::Unit& left, const View::Unit& right) {
  const Util::TraitList leftTraits(left.GetTraits());
  const Util::TraitList rightTraits(right.GetTraits());
  TraitSpan leftRest = leftTraits.GetItems();
  TraitSpan rightRest = rightTraits.GetItems();
  while (!leftRest.empty() && !rightRest.empty()) {
    // The right side is read first.
    const Title& rightName = rightRest.front()->GetName();
    if (leftRest.front()->GetName() != rightName)
      return false;
    const TraitSpan rightRun = Util::TakeRun(rightRest);
    if (!RunsEqual(Util::TakeRun(leftRest), rightRun))
      return false;
  }
  return leftRest.empty() && rightRest.empty();
}

// The place after the last find first, then the whole run of the wanted key.
bool TraitsIncluded(const View::Unit& source, const View::Unit& target) {
  const Util::TraitList sourceTraits(source.GetTraits());
  const Util::TraitList targetTraits(target.GetTraits());
  const TraitSpan traits = targetTraits.GetItems();
  std::size_t next = 0;
  return std::ranges::all_of(sourceTraits.GetItems(), [&](const View::Trait* wanted) {
    if (next < traits.size() && IsSameTrait(*wanted, *traits[next]))
      return ++next, true;
    std::size_t index = std::ranges::lower_bound(traits, wanted, KeyLess) - traits.begin();
    for (; index < traits.size() && !KeyLess(wanted, traits[index]); ++index)
      if (index != next && IsSameTrait(*wanted, *traits[index]))
        return next = index + 1, true;
    return false;
  });
}

}  // namespace Plainly

// Our own units whose traits of one name are mostly of another implementation, and a few our own, so that the runs
// are long: equality and the trait finder test each pair as they did before runs were hashed.
TEST(ForeignUnits, SeeThePlainMatchOfRunsInOurOwnUnits) {
  std::vector<Tree> shown;
  for (int i = 0; i < 12; ++i)
    shown.push_back(Composite({{"a", i}}));
  const Tree backing = Bearing(shown);
  shown[5] = Composite({{"a", 50}});
  const Tree otherBacking = Bearing(shown);

  std::vector<UnitPtr> units;
  for (const Tree* each : {&backing, &otherBacking, &backing}) {
    units.push_back(BearingStrangers(*each));
    Util::AddTraitCopy(*units.back(), Title("t"), Composite({{"b", 1}}), Factory());
    Util::AddTraitCopy(*units.back(), Title("t"), Composite({{"b", 2}}), Factory());
  }
  const auto calls = [](auto match) {
    const CallLog log;
    const bool matched = match();
    return std::pair(matched, log.calls);
  };
  for (const auto& [left, right] : {std::pair(0, 1), std::pair(1, 0), std::pair(0, 2)}) {
    const View::Unit& l = *units[left];
    const View::Unit& r = *units[right];
    const auto equal = calls([&] { return Util::TraitsEqual(l, r); });
    EXPECT_EQ(equal, calls([&] { return Plainly::TraitsEqual(l, r); })) << left << " against " << right;
    EXPECT_FALSE(equal.second.empty());
    const auto included = calls([&] { return Util::TraitsIncluded(l, r); });
    EXPECT_EQ(included, calls([&] { return Plainly::TraitsIncluded(l, r); })) << left << " against " << right;
  }
}

// A unit far deeper than the stack would let a walk go, with a trait of another implementation at its bottom: the
// searches of the runs must test it as the plain search does, so that the trait is read as often.
TEST(ForeignUnits, AtTheBottomOfADeepUnitSeeThePlainMatchOfRuns) {
  RunOnThread(1 << 20, [] {
    int reads = 0;
    UnitPtr deep = Nest(Nesting::Arrays, 20'000);
    UnitPtr counted = Factory().CreateNil();
    counted->GetTraits().Add(std::make_unique<CountedTrait>(Factory().CreateTrait(Title("w"), Tree(1).Copy()), reads));
    Util::AddTrait(*deep, Title("v"), std::move(counted), Factory());
    const auto marked = [](const Tree& element) { return Array(element).With("v", Nil().With("w", 1)); };

    UnitPtr right = Factory().CreateNil();
    Util::AddTraitCopy(*right, Title("t"), Array(Nil()), Factory());
    Util::AddTraitCopy(*right, Title("t"), marked(Nil()), Factory());
    Util::AddTraitCopy(*right, Title("t"), marked(5), Factory());
    Util::AddTrait(*right, Title("t"), std::move(deep), Factory());
    UnitPtr left = Factory().CreateNil();
    Util::AddTraitCopy(*left, Title("t"), marked(Nil()), Factory());
    Util::AddTraitCopy(*left, Title("t"), marked(5), Factory());
    // Enough that walking the deep unit costs less than testing every pair.
    for (int i = 0; i < 300; ++i) {
      Util::AddTraitCopy(*right, Title("t"), Array(Composite({{"a", i}})), Factory());
      Util::AddTraitCopy(*left, Title("t"), Array(Composite({{"a", i == 5 ? 500 : i}})), Factory());
    }
    const auto counting = [&](auto match) {
      reads = 0;
      const bool matched = match();
      return std::pair(matched, reads);
    };
    const auto equal = counting([&] { return Util::TraitsEqual(*left, *right); });
    EXPECT_EQ(equal, counting([&] { return Plainly::TraitsEqual(*left, *right); }));
    EXPECT_GT(equal.second, 0);
    EXPECT_EQ(counting([&] { return Util::TraitsIncluded(*left, *right); }),
              counting([&] { return Plainly::TraitsIncluded(*left, *right); }));
  });
}

// A nil of another implementation whose collection hands out each trait of the backing as many times as it is told,
// one after the other, which keeps their order. Ours keep one of equal traits; another implementation need not.
class RepeatingTraits final : public View::Unit, View::Traits {
 public:
  RepeatingTraits(const Tree& backing, std::vector<std::size_t> times) : backing_(backing), times_(std::move(times)) {}

  void Accept(View::UnitReader& reader) const override { (*backing_).Accept(reader); }
  const View::Traits& GetTraits() const override { return *this; }

  void ForEach(ItemProcessor<const View::Trait>& processor) const override { Hand(nullptr, processor); }
  void ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const override {
    Hand(&name, processor);
  }

 private:
  void Hand(const Title* name, ItemProcessor<const View::Trait>& processor) const {
    std::vector<const View::Trait*> traits;
    Util::ForEachTrait(*backing_, [&](const View::Trait& trait) { traits.push_back(&trait); });
    for (std::size_t i = 0; i < traits.size(); ++i) {
      if (name != nullptr && traits[i]->GetName() != *name)
        continue;
      for (std::size_t time = 0; time < times_[i]; ++time)
        if (processor.Process(*traits[i]))
          return;
    }
  }

  const Tree& backing_;
  std::vector<std::size_t> times_;
};

// Runs of one name that hold a trait many times, long enough to be searched through hashes and with units whose order
// has a cycle, NaNs and signed zeros: equality finds what testing every pair finds, whichever way round.
TEST(RunsOfOneName, HoldingEqualTraitsManyTimesAreEqualAsEveryPairTells) {
  std::vector<Tree> pool;
  for (int i = 0; i < 4; ++i)
    pool.push_back(Composite({{"a", i}}));
  pool.insert(pool.end(), {Composite({{"a", 0}, {"z", 0}}), Composite({{"b", 0}}), Composite({{"a", 0}, {"b", 0}}),
                           Composite({{"d", 0.0}}), Composite({{"d", -0.0}}), Composite({{"n", std::nan("")}})});
  int equal = 0;
  int unequal = 0;
  for (std::uint32_t seed = 0; seed < 200 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // A NaN now and then, which no trait equals, and one unit fewer on the right now and then.
    std::vector<Tree> units(pool.begin(), pool.end() - (random() % 4 == 0 ? 0 : 1));
    const std::size_t leftOut = random() % 2 == 0 ? random() % units.size() : units.size();
    const auto side = [&](std::size_t without) {
      std::vector<Tree> shuffled;
      for (std::size_t i = 0; i < units.size(); ++i)
        if (i != without)
          shuffled.push_back(units[i]);
      std::ranges::shuffle(shuffled, random);
      const Tree backing = Bearing(shuffled);
      std::vector<std::size_t> times(shuffled.size());
      for (std::size_t& each : times)
        each = random() % 4 == 0 ? 1 + random() % 30 : 1 + random() % 2;
      return std::pair(backing, times);
    };
    const auto [leftBacking, leftTimes] = side(units.size());
    const auto [rightBacking, rightTimes] = side(leftOut);
    const RepeatingTraits left(leftBacking, leftTimes);
    const RepeatingTraits right(rightBacking, rightTimes);
    for (const auto& [one, other] : {std::pair(&left, &right), std::pair(&right, &left)}) {
      const bool found = Util::TraitsEqual(*one, *other);
      EXPECT_EQ(found, Plainly::TraitsEqual(*one, *other));
      ++(found ? equal : unequal);
    }
  }
  EXPECT_GT(equal, 20) << "the cases no longer reach equal runs";
  EXPECT_GT(unequal, 20);
}

// A unit with a long run of traits, tested in a scope against many units, one after the other, and the other way round,
// so that what is noted of its runs and of their units serves the later tests: each gives what it gives outside.
TEST(RunsOfOneName, ALongRunTestedAgainstManyUnitsInAScopeIsEqualAsOutside) {
  const auto run = [](const char* one, const char* other, const char* last) {
    std::vector<Tree> units{Composite({{one, 0}, {last, 0}}), Composite({{other, 0}}),
                            Composite({{one, 0}, {other, 0}})};
    for (int i = 0; i < 48; ++i)
      units.push_back(Composite({{one, i}}));
    return units;
  };
  const std::vector<Tree> traits = run("a", "b", "z");
  std::vector<Tree> more;
  for (const Tree& unit : traits)
    more.push_back(Composite({{"w", unit}}));
  // Two long runs, "t" and "v", with "u" between them. The order of composites has cycles, so traits given in another
  // order are stored in another order.
  const auto bearing = [](const std::vector<Tree>& units, const Tree& other, const std::vector<Tree>& more) {
    Tree tree = Bearing(units).With("u", other);
    for (const Tree& unit : more)
      tree = tree.With("v", unit);
    return tree;
  };
  const auto reversed = [](std::vector<Tree> units) {
    std::ranges::reverse(units);
    return units;
  };
  const auto shuffled = [](std::vector<Tree> units) {
    std::mt19937 random(4);
    std::ranges::shuffle(units, random);
    return units;
  };
  const Tree longOne = bearing(traits, 1, more)
                           .With("t", Composite({{"e", -0.0}}))
                           .With("v", Composite({{"w", Composite({{"e", -0.0}})}}));

  std::vector<Tree> others;
  others.push_back(bearing(reversed(traits), 1, shuffled(more))
                       .With("t", Composite({{"e", 0.0}}))
                       .With("v", Composite({{"w", Composite({{"e", 0.0}})}})));
  others.push_back(bearing(reversed(traits), 1, shuffled(more)));
  others.push_back(bearing(traits, 2, more)
                       .With("t", Composite({{"e", 0.0}}))
                       .With("v", Composite({{"w", Composite({{"e", 0.0}})}})));
  std::vector<Tree> fewer = shuffled(more);
  fewer.pop_back();
  others.push_back(bearing(traits, 1, fewer)
                       .With("t", Composite({{"e", 0.0}}))
                       .With("v", Composite({{"w", Composite({{"e", 0.0}})}})));
  fewer = reversed(traits);
  fewer.pop_back();
  others.push_back(bearing(fewer, 1, more)
                       .With("t", Composite({{"e", 0.0}}))
                       .With("v", Composite({{"w", Composite({{"e", 0.0}})}})));
  constexpr int Small = 300;
  for (int i = 0; i < Small; ++i)
    others.push_back(i % 2 == 0 ? Bearing({Composite({{"a", 1000 + i}})}) : Bearing({traits[i % traits.size()]}));

  std::vector<std::pair<bool, bool>> outside;
  for (const Tree& other : others)
    outside.emplace_back(Util::UnitsEqual(longOne, other), Util::UnitsEqual(other, longOne));
  EXPECT_EQ(outside[0], std::pair(true, true));
  EXPECT_EQ(std::ranges::count(outside, std::pair(true, true)), 1);

  std::vector<std::pair<bool, bool>> inside;
  {
    const Util::OrderScope scope;
    for (const Tree& other : others)
      inside.emplace_back(Util::UnitsEqual(longOne, other), Util::UnitsEqual(other, longOne));
  }
  EXPECT_EQ(inside, outside);
}

}  // namespace
}  // namespace Ryn::Testing
