// Separately built callers reach every virtual operation by its position, so the positions are pinned here.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ryn/construction/unit_factory.h"
#include "ryn/util/compare.h"
#include "ryn/util/equality.h"
#include "ryn/util/pair_walkers.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

namespace V = View;
namespace M = Modification;
namespace C = Construction;
using Index = std::uint64_t;

// On this platform a pointer to a virtual member holds one more than its byte offset in the table.
template <class Signature, class Class>
std::size_t Slot(Signature Class::*member) {
  struct Parts {
    std::size_t offsetPlusOne;
    std::ptrdiff_t adjustment;
  };
  return (std::bit_cast<Parts>(member).offsetPlusOne - 1) / sizeof(void*);
}

template <class Interface>
struct Extended : Interface {
  virtual void FirstFreeSlot() {}
};

// The two destructors come first, then exactly these operations.
template <class Interface>
void ExpectOrder(std::vector<std::size_t> slots) {
  static_assert(sizeof(Interface) == sizeof(void*), "an interface has one table and no data");
  slots.push_back(Slot(&Extended<Interface>::FirstFreeSlot));
  std::vector<std::size_t> expected(slots.size());
  std::iota(expected.begin(), expected.end(), 2);
  EXPECT_EQ(slots, expected) << __PRETTY_FUNCTION__;
}

// The kinds are spelled out again, so that a change to `AllKinds` shows.
template <class Visitor, template <class> class ValueOf>
void ExpectVisitorOrder() {
  const auto visits = []<class... K>(std::tuple<K...>*) {
    return std::vector{Slot<void(ValueOf<K>&)>(&Visitor::Visit)...};
  };
  using Kinds = std::tuple<Kind::Nil, bool, unsigned char, signed char, unsigned short, short, unsigned, int,
                           unsigned long long, long long, double, std::vector<unsigned char>, Common::Guid,
                           Common::String, Common::Error, Kind::Array, Kind::Composite>;
  ExpectOrder<Visitor>(visits(static_cast<Kinds*>(nullptr)));
}

TEST(InterfaceOrder, Visitors) {
  ExpectVisitorOrder<V::UnitReader, V::ValueOf>();
  ExpectVisitorOrder<M::UnitWriter, M::ValueOf>();
  ExpectVisitorOrder<C::UnitBuilder, C::ValueOf>();
  ExpectOrder<ItemProcessor<const V::Unit>>({Slot(&ItemProcessor<const V::Unit>::Process)});
}

TEST(InterfaceOrder, UnitsTraitsAndProperties) {
  ExpectOrder<C::Unit>({Slot(&V::Unit::Accept), Slot(&V::Unit::GetTraits), Slot<void(M::UnitWriter&)>(&M::Unit::Accept),
                        Slot<void(C::UnitBuilder&)>(&C::Unit::Accept), Slot<C::Traits&()>(&C::Unit::GetTraits)});
  ExpectOrder<V::Trait>({Slot(&V::Trait::GetName), Slot(&V::Trait::GetValue)});
  ExpectOrder<C::Traits>(
      {Slot(&V::Traits::ForEach), Slot(&V::Traits::ForEachNamed), Slot(&C::Traits::Add), Slot(&C::Traits::Remove)});
  ExpectOrder<C::Property>(
      {Slot(&V::Property::GetName), Slot(&V::Property::GetValue), Slot<M::Unit&()>(&M::Property::GetValue)});
}

TEST(InterfaceOrder, PlainValues) {
  ExpectOrder<C::NilValue>({});
  ExpectOrder<C::ScalarValue<int>>({Slot(&V::ScalarValue<int>::GetValue), Slot(&M::ScalarValue<int>::SetValue)});
  ExpectOrder<C::ComplexValue<Kind::Blob>>(
      {Slot(&V::ComplexValue<Kind::Blob>::GetValue), Slot(&M::ComplexValue<Kind::Blob>::SetValue)});
}

TEST(InterfaceOrder, Arrays) {
  using Writer = ItemProcessor<M::Unit>;
  using Builder = ItemProcessor<C::Unit>;
  ExpectOrder<C::ArrayValue>({
      Slot(&V::ArrayValue::IsEmpty),
      Slot(&V::ArrayValue::GetSize),
      Slot(&V::ArrayValue::GetFront),
      Slot(&V::ArrayValue::GetBack),
      Slot(&V::ArrayValue::GetAt),
      Slot(&V::ArrayValue::ForEach),
      Slot(&M::ArrayValue::Clear),
      Slot(&M::ArrayValue::InsertCopy),
      Slot(&M::ArrayValue::RemoveAt),
      Slot<void(Writer&)>(&M::ArrayValue::GetFront),
      Slot<void(Writer&)>(&M::ArrayValue::GetBack),
      Slot(&M::ArrayValue::PushBackCopy),
      Slot(&M::ArrayValue::PushFrontCopy),
      Slot(&M::ArrayValue::PopBack),
      Slot(&M::ArrayValue::PopFront),
      Slot<void(Index, Writer&)>(&M::ArrayValue::GetAt),
      Slot<void(Writer&)>(&M::ArrayValue::ForEach),
      Slot(&C::ArrayValue::Insert),
      Slot<void(Builder&)>(&C::ArrayValue::GetFront),
      Slot<void(Builder&)>(&C::ArrayValue::GetBack),
      Slot(&C::ArrayValue::PushBack),
      Slot(&C::ArrayValue::PushFront),
      Slot<void(Index, Builder&)>(&C::ArrayValue::GetAt),
      Slot<void(Builder&)>(&C::ArrayValue::ForEach),
  });
}

TEST(InterfaceOrder, Composites) {
  using Writer = ItemProcessor<M::Property>;
  using Builder = ItemProcessor<C::Property>;
  ExpectOrder<C::CompositeValue>({
      Slot(&V::CompositeValue::ForEach),
      Slot(&V::CompositeValue::Find),
      Slot(&V::CompositeValue::GetEnumerator),
      Slot<void(Writer&)>(&M::CompositeValue::ForEach),
      Slot<bool(const Title&, Writer&)>(&M::CompositeValue::Find),
      Slot<void(Builder&)>(&C::CompositeValue::ForEach),
      Slot<bool(const Title&, Builder&)>(&C::CompositeValue::Find),
      Slot(&C::CompositeValue::Set),
      Slot(&C::CompositeValue::Remove),
      Slot<C::PropertyEnumerator()>(&C::CompositeValue::GetEnumerator),
  });
}

TEST(InterfaceOrder, Factory) {
  using F = C::UnitFactory;
  ExpectOrder<F>({Slot(&F::CreateNil), Slot(&F::CreateBool), Slot(&F::CreateByte), Slot(&F::CreateSByte),
                  Slot(&F::CreateWord), Slot(&F::CreateSWord), Slot(&F::CreateDWord), Slot(&F::CreateSDWord),
                  Slot(&F::CreateQWord), Slot(&F::CreateSQWord), Slot(&F::CreateDouble), Slot(&F::CreateBlob),
                  Slot(&F::CreateGuid), Slot(&F::CreateString), Slot(&F::CreateError), Slot(&F::CreateArray),
                  Slot(&F::CreateComposite), Slot(&F::CreateTrait), Slot(&F::CreateProperty)});
}

TEST(InterfaceOrder, Walkers) {
  using Traits = Util::UnitTraitsWalker;
  using Properties = Util::CompositePropertyWalker;
  using Elements = Util::ArrayElementsWalker;
  using Path = Util::PathWalker;
  ExpectOrder<Traits>({Slot(&Traits::OnPair), Slot(&Traits::OnLeftOnly), Slot(&Traits::OnRightOnly)});
  ExpectOrder<Properties>({Slot(&Properties::OnPair), Slot(&Properties::OnLeftOnly), Slot(&Properties::OnRightOnly)});
  ExpectOrder<Elements>({Slot(&Elements::OnPair), Slot(&Elements::OnLeftOverflow), Slot(&Elements::OnRightOverflow)});
  ExpectOrder<Path>({Slot(&Path::OnProperty), Slot(&Path::OnReserved), Slot(&Path::OnEmptyPath)});
}

// A unit of another implementation: it shows the unit that it wraps, and notes each call that it gets.
class RecordingUnit final : public C::Unit {
 public:
  RecordingUnit(C::UnitPtr inner, std::string& calls) : inner_(std::move(inner)), calls_(calls) {}

  void Accept(V::UnitReader& reader) const override {
    Note("Accept");
    std::as_const(*inner_).Accept(reader);
  }
  const V::Traits& GetTraits() const override {
    Note("GetTraits");
    return std::as_const(*inner_).GetTraits();
  }
  void Accept(M::UnitWriter& writer) override {
    Note("Accept to write");
    inner_->Accept(writer);
  }
  void Accept(C::UnitBuilder& builder) override {
    Note("Accept to build");
    inner_->Accept(builder);
  }
  C::Traits& GetTraits() override {
    Note("GetTraits to change");
    return inner_->GetTraits();
  }

 private:
  void Note(const char* call) const { calls_ += calls_.empty() ? call : std::string(" ") + call; }

  C::UnitPtr inner_;
  std::string& calls_;
};

// A composite of dwords of ours, but where the value is `Recorded`, a recording dword 1.
constexpr int Recorded = -1;
C::UnitPtr CompositeWith(const std::vector<std::pair<const char*, int>>& members, std::string& calls) {
  C::UnitPtr composite = Factory().CreateComposite();
  for (const auto& [name, value] : members) {
    C::UnitPtr unit = Factory().CreateDWord(value == Recorded ? 1 : value);
    if (value == Recorded)
      unit = std::make_unique<RecordingUnit>(std::move(unit), calls);
    Util::AddProperty(*composite, Title(name), std::move(unit), Factory());
  }
  return composite;
}

// Two composites of ours are compared in step, and once their names have decided, the rest is skipped where it can be.
// A unit of another implementation inside them still sees the calls that the walk of pairs through the interfaces
// makes: the pairs in the left's order, until two differ or a name that only the left has comes.
TEST(CallOrder, CompareCallsAUnitInsideOurCompositesAsThePlainWalk) {
  using Members = std::vector<std::pair<const char*, int>>;
  const struct {
    const char* what;
    Members left, right;
    int order;
    const char* calls;
  } cases[] = {
      {"a name of the right's alone decides, after an equal pair",
       {{"b", Recorded}, {"c", 1}},
       {{"a", 0}, {"b", 1}, {"c", 1}},
       -1,
       "Accept Accept GetTraits"},
      {"a name of the left's alone decides, after an equal pair",
       {{"b", Recorded}, {"d", 1}},
       {{"a", 0}, {"b", 1}, {"c", 1}},
       1,
       "Accept Accept GetTraits"},
      {"a pair that differs asks for no traits",
       {{"b", Recorded}, {"c", 1}},
       {{"a", 0}, {"b", 2}, {"c", 1}},
       -1,
       "Accept Accept"},
      {"an earlier pair differs", {{"a", 0}, {"c", Recorded}}, {{"a", 1}, {"b", 0}, {"c", 1}}, -1, ""},
      {"a name of the left's alone comes first", {{"a", 0}, {"b", Recorded}}, {{"b", 1}}, 1, ""},
      {"names in step", {{"a", 0}, {"b", Recorded}}, {{"a", 0}, {"b", 1}}, 0, "Accept Accept GetTraits"},
  };
  for (const auto& c : cases) {
    std::string calls;
    const C::UnitPtr left = CompositeWith(c.left, calls);
    const C::UnitPtr right = CompositeWith(c.right, calls);
    EXPECT_EQ(Util::CompareUnits(*left, *right), c.order) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;

    // The right shown through a decorator takes the walk of pairs.
    calls.clear();
    EXPECT_EQ(Util::CompareUnits(*left, ForeignUnit(*right)), c.order) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what << ", through the walk of pairs";
  }
}

// What comparisons learn of nested traits lasts for a whole scope of them, but only where the units are ours
// throughout: a unit of another implementation deep inside traits of traits sees every call that it would see with
// each comparison on its own. The chains are deep enough that a scope would remember what it learns of them.
TEST(CallOrder, ComparisonsInAScopeCallAUnitOfOthersAsEachOnItsOwn) {
  const auto placeAll = [](bool inScope) {
    std::string calls;
    std::optional<Util::OrderScope> scope;
    if (inScope)
      scope.emplace();
    const auto chain = [](C::UnitPtr unit) {
      for (std::size_t level = 0; level <= Util::OrderScope::WorthRemembering; ++level) {
        C::UnitPtr above = Factory().CreateNil();
        Util::AddTrait(*above, Title("v"), std::move(unit), Factory());
        unit = std::move(above);
      }
      return unit;
    };
    const auto bearer = [&](std::uint32_t value) {
      C::UnitPtr recorded = chain(std::make_unique<RecordingUnit>(Factory().CreateDWord(value), calls));
      C::UnitPtr plain = chain(Factory().CreateDWord(value + 1));
      C::UnitPtr unit = Factory().CreateNil();
      Util::AddTrait(*unit, Title("t"), std::move(recorded), Factory());
      Util::AddTrait(*unit, Title("t"), std::move(plain), Factory());
      return unit;
    };
    const C::UnitPtr owner = Factory().CreateNil();
    for (const std::uint32_t value : {4U, 1U, 3U, 2U, 5U})
      Util::AddTrait(*owner, Title("k"), bearer(value), Factory());
    return std::pair(Tree(*owner), calls);
  };
  const auto [alone, callsAlone] = placeAll(false);
  const auto [inScope, callsInScope] = placeAll(true);
  EXPECT_EQ(inScope, alone);
  EXPECT_NE(callsAlone.find("Accept"), std::string::npos);
  EXPECT_EQ(callsInScope, callsAlone);
}

// Adding many traits at once reads our own units as it likes, but a unit of another implementation in a trait, or in a
// composite of ours, sees the calls of one `Add` after the other, in their order, and the traits end up the same.
TEST(CallOrder, AddingManyTraitsCallsUnitsOfOthersAsAddOneByOne) {
  const auto addAll = [](C::Unit& unit, std::string& calls, bool atOnce) {
    std::vector<C::TraitPtr> traits;
    for (int i = 0; i < 20; ++i)
      traits.push_back(Factory().CreateTrait(Title("a"), Factory().CreateDWord(static_cast<std::uint32_t>(i))));
    for (const std::uint32_t value : {5U, 3U, 5U, 9U})
      traits.push_back(
          Factory().CreateTrait(Title("t"), std::make_unique<RecordingUnit>(Factory().CreateDWord(value), calls)));
    traits.push_back(
        Factory().CreateTrait(Title("u"), std::make_unique<RecordingUnit>(Factory().CreateDWord(1), calls)));
    // Composites of ours of one name, some with a value of another implementation at one place, which the search
    // must compare as `Add` does even where the names or the first values already tell the order.
    for (int i = 0; i < 24; ++i) {
      C::UnitPtr composite = Factory().CreateComposite();
      const auto number = static_cast<std::uint32_t>(i % 3);
      for (const char* name : {"a", "b", "c"}) {
        if ((i + name[0]) % 4 == 0)
          continue;
        C::UnitPtr value = Factory().CreateDWord(number);
        if ((i + name[0]) % 5 == 0)
          value = std::make_unique<RecordingUnit>(std::move(value), calls);
        Util::AddProperty(*composite, Title(name), std::move(value), Factory());
      }
      traits.push_back(Factory().CreateTrait(Title("c"), std::move(composite)));
    }
    if (!atOnce) {
      for (C::TraitPtr& trait : traits)
        unit.GetTraits().Add(std::move(trait));
      return;
    }
    Util::TraitAdder adder(unit, Factory());
    for (C::TraitPtr& trait : traits)
      adder.Add(std::move(trait));
    adder.Finish();
  };

  std::string oneByOne;
  const C::UnitPtr plain = Factory().CreateNil();
  addAll(*plain, oneByOne, false);
  std::string atOnce;
  const C::UnitPtr batched = Factory().CreateNil();
  addAll(*batched, atOnce, true);

  EXPECT_NE(oneByOne, "");
  EXPECT_EQ(atOnce, oneByOne);
  EXPECT_TRUE(Util::UnitsEqual(*batched, *plain));
}

}  // namespace
}  // namespace Ryn::Testing
