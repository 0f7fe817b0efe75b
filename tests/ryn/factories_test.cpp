// The two factories, and the vocabulary behind the second.
#include "ryn/construction/factories.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/error_builder.h"
#include "common/text.h"
#include "ryn/builtin_vocabulary.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

using Construction::UnitFactory;
using Construction::UnitPtr;

// The result is a bare address that holds no count of its own, so it can be compared at any time
// but followed only while the unit or another error still holds the record.
const Common::ErrorPayload* RecordOf(const View::Unit& unit) { return Util::GetValue<Kind::Error>(unit).GetPayload(); }

// The parameter chooses the factory: true gives the vocabulary one, false the in-memory one, so
// each `TEST_P` below states a rule that both must keep.
class EitherFactory : public testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<UnitFactory> factory =
      GetParam() ? Construction::CreateVocabularyFactory() : Construction::CreateInMemoryUnitFactory();
};

INSTANTIATE_TEST_SUITE_P(Factories, EitherFactory, testing::Bool(),
                         [](const auto& info) { return info.param ? "Vocabulary" : "InMemory"; });

TEST_P(EitherFactory, AUnitHoldsItsValueAndShowsItsKindAtEveryLevel) {
  const auto check = [&]<class K>(const K& value) {
    const UnitPtr unit = Construction::CreateUnit(*factory, value);
    // Collects one entry per visit, so a level that visits twice, not at all, or as another kind
    // changes the list and not just a flag.
    std::vector<ValueTypeIndex> visits;
    const auto note = [&]<class Shown>(Shown&) { visits.push_back(IndexOfKind<KindOf<Shown>>); };
    View::VisitValue(*unit, note);
    Modification::VisitValue(*unit, note);
    Construction::VisitValue(*unit, note);
    EXPECT_EQ(visits, std::vector(3, IndexOfKind<K>));
    EXPECT_FALSE(Util::HasAnyTrait(*unit));
    EXPECT_EQ(&unit->GetTraits(), &std::as_const(*unit).GetTraits());

    // Nil, arrays and composites hold no data to set. Setting an error is checked further down by
    // the identity of its record.
    if constexpr (DataKind<K> && !std::is_same_v<K, Kind::Error>) {
      auto& held = Util::ExpectValue<K>(*unit);
      // Where `GetValue` returns a reference, the argument lies inside the very object being set,
      // so a setter that released the old data before copying would read freed memory.
      held.SetValue(held.GetValue());
      EXPECT_EQ(held.GetValue(), value);
    }
  };
  // Mostly the extremes of each kind, where a wrong width or sign would show. The string gets an
  // explicit length of 3 because it contains a zero character, at which a search for the end would
  // stop, and a lone surrogate, which must survive unchanged.
  const AllKinds values(Kind::Nil{}, true, 0xFF, -128, 0xFFFF, -32768, ~0U, INT32_MIN, ~0ULL, INT64_MIN, 0.1,
                        Kind::Blob{0, 1}, Kind::Guid{1, 2, 3, {4}}, Kind::String(u"a\0\xD800", 3), MakeError(1),
                        Kind::Array{}, Kind::Composite{});
  std::apply([&](const auto&... value) { (check(value), ...); }, values);
}

TEST_P(EitherFactory, UnitsOutliveTheirFactory) {
  // Mixes a name that is not built in with others, and nests every kind, so that the copy depends
  // on whatever its factory keeps for names and strings.
  const Tree tree = Composite({{"Name", "vector"}, {"a name that is not built in", ArrayOf(OneOfEachKind())}})
                        .With("Type", "list")
                        .With("own");
  const UnitPtr copy = tree.Copy(*factory);
  // The factory goes first while the copy lives on. The comparison after it then reads every name
  // and value, which must not have died with the factory.
  factory.reset();
  EXPECT_EQ(Tree(*copy), tree);
}

TEST_P(EitherFactory, ANewErrorUnitHasItsOwnRecords) {
  Common::Error error = MakeError(0xFA000B, u"outer");
  Common::AttachReason(error, MakeError(7, u"inner"));
  const UnitPtr unit = factory->CreateError(error);
  const Common::Error& held = Util::GetValue<Kind::Error>(*unit);
  // A count of 1 after the unit was made means that the unit took no share in the record: it
  // copied it, and the next line shows the same for the inner error.
  EXPECT_EQ(error.GetPayload()->refcount, 1);
  EXPECT_EQ(error.GetPayload()->next->refcount, 1);
  EXPECT_EQ(held.GetCode(), 0xFA000BU);
  EXPECT_EQ(held.GetMessage(), u"outer");
  EXPECT_EQ(held.GetInner().GetMessage(), u"inner");
}

TEST_P(EitherFactory, CodeZeroAndSetValueShareTheRecord) {
  EXPECT_EQ(RecordOf(*factory->CreateError({})), nullptr);
  // Unlike the empty error above, this one has code 0 and still a record, and the unit shares that
  // record instead of copying it.
  const Common::Error zero = Common::MakeTracedError(0, u"", {});
  const UnitPtr unit = factory->CreateError(zero);
  EXPECT_EQ(RecordOf(*unit), zero.GetPayload());

  const Common::Error error = MakeError(5);
  auto& held = Util::ExpectValue<Kind::Error>(*unit);
  held.SetValue(error);
  // Setting the error to itself must neither drop the last reference nor add one. The counts below
  // confirm it: 2 for the test's `error` and the unit, and 1 for `zero`, which the unit has let
  // go.
  held.SetValue(held.GetValue());
  EXPECT_EQ(RecordOf(*unit), error.GetPayload());
  EXPECT_EQ(error.GetPayload()->refcount, 2);
  EXPECT_EQ(zero.GetPayload()->refcount, 1);
}

TEST(InMemoryFactory, IsOnePerProcess) {
  UnitFactory* fromThread = nullptr;
  std::thread thread([&] { fromThread = Construction::GetInMemoryUnitFactory(); });
  // Called before the join, so the two calls may overlap, even if they are the first in the
  // process. `fromThread` is read only after the join.
  UnitFactory* const fromHere = Construction::GetInMemoryUnitFactory();
  thread.join();
  EXPECT_EQ(fromHere, fromThread);
}

class Vocabulary : public testing::Test {
 protected:
  // The vocabulary keeps the title alive.
  const Title& Interned(const Title& name) { return factory->CreateProperty(name, factory->CreateNil())->GetName(); }

  // Both units must be alive when the addresses are compared, or the second string could reuse the
  // first one's memory and look shared. `ReadValue` lends the held string itself, whose address is
  // what counts here.
  bool IsShared(const Common::String& text) {
    const UnitPtr first = factory->CreateString(text);
    const UnitPtr second = factory->CreateString(text);
    EXPECT_EQ(Util::GetValue<Kind::String>(*first), text);
    const auto address = [](const Kind::String& held) { return &held; };
    return Util::ReadValue<Kind::String>(*first, address) == Util::ReadValue<Kind::String>(*second, address);
  }

  std::unique_ptr<UnitFactory> factory = Construction::CreateVocabularyFactory();
};

// The sums of the hashes catch an entry that was mistyped, lost or repeated.
TEST_F(Vocabulary, HoldsEveryBuiltinNameAndValue) {
  EXPECT_EQ(Construction::BuiltinNames.size(), 355U);
  EXPECT_EQ(Construction::BuiltinValues.size(), 115U);
  std::uint64_t names = 0;
  std::uint64_t values = 0;
  for (const char* name : Construction::BuiltinNames) {
    // The sums may wrap, which is well defined for unsigned numbers, and they don't depend on the
    // order of the entries.
    names += HashTitleText(name);
    EXPECT_FALSE(Interned(Title(name)).OwnsText()) << name;
  }
  for (const char* value : Construction::BuiltinValues) {
    values += HashTitleText(value);
    EXPECT_TRUE(IsShared(Common::Utf8ToUtf16String(value))) << value;
  }
  EXPECT_EQ(names, 0x9300215B51FE63U);
  EXPECT_EQ(values, 0x88A7586C58EA7E4FU);
}

TEST_F(Vocabulary, SharesNoOtherString) {
  for (const char16_t* text : {u"", u"List", u"list ", u"lis"})
    EXPECT_FALSE(IsShared(text));
  // Five characters, the last of them zero: a lookup that ignored the length would take this for
  // "list".
  EXPECT_FALSE(IsShared(Common::String(u"list\0", 5)));
  EXPECT_FALSE(IsShared(Common::String(100, u'z')));
}

TEST_F(Vocabulary, SettingASharedStringLeavesTheOthers) {
  const UnitPtr changed = factory->CreateString(u"vector");
  const UnitPtr other = factory->CreateString(u"vector");
  auto& value = Util::ExpectValue<Kind::String>(*changed);
  // Both units may point at one shared string, so setting must give this unit a string of its own
  // and not write into the shared one.
  value.SetValue(u"new");
  value.SetValue(value.GetValue());
  EXPECT_EQ(Tree(*changed), "new");
  EXPECT_EQ(Tree(*other), "vector");
}

TEST_F(Vocabulary, InternsEveryOtherNameOnceAndForGood) {
  const Title& name = Interned(Title("name"));
  EXPECT_TRUE(name.OwnsText());
  EXPECT_STREQ(name.GetText(), "name");
  // Properties and traits draw on one set of titles: the trait's literal finds the title that the
  // property's name left behind, at the same address.
  EXPECT_EQ(&factory->CreateTrait(Title::FromLiteral("name"), factory->CreateNil())->GetName(), &name);

  // Even a refused call interns its name, and a literal stays borrowed.
  EXPECT_EQ(CodeRaisedBy([&] { factory->CreateTrait(Title::FromLiteral("refused"), nullptr); }), 0xFA000BU);
  EXPECT_FALSE(Interned(Title("refused")).OwnsText());
}

TEST_F(Vocabulary, ThreadsAgreeOnEveryTitle) {
  // Sized before any thread starts, since each thread holds a reference to its own list and
  // growing the outer vector would move them.
  std::vector<std::vector<const Title*>> seen(4);
  std::vector<std::thread> threads;
  for (auto& titles : seen) {
    threads.emplace_back([this, &titles] {
      // Every tenth name is "Name", and the rest are numbers such as "7", so threads race both to
      // look up and to add the same titles.
      for (int i = 0; i < 2000; ++i)
        titles.push_back(&Interned(Title(i % 10 == 0 ? "Name" : std::to_string(i))));
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Compares addresses, not texts: a title interned twice in a race would differ here although it
  // reads the same.
  for (const auto& titles : seen)
    EXPECT_EQ(titles, seen.front());
}

}  // namespace
}  // namespace Ryn::Testing
