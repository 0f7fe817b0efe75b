// Hosts log an error's function, line and line tag and match on them, so every raising site of the model is pinned.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/trace.h"
#include "ryn/in_memory_unit_factory.h"
#include "ryn/util/arithmetic.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/assign.h"
#include "ryn/util/merge.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "tests/support/raised.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

constexpr Thrown Module = Thrown::ModuleError;
constexpr Thrown Plain = Thrown::PlainError;
// These two name the last member of a Raised, a bare bool that would tell a reader nothing in the
// tables below.
constexpr bool Traced = true;
constexpr bool Standard = false;

// A call that must raise, with the complete error that is expected of it.
struct Site {
  std::function<void()> call;
  Raised expected;
};

// A mismatch is recorded without ending the loop, so one run shows each site that has moved.
void ExpectSites(const std::vector<Site>& sites) {
  for (const Site& site : sites)
    EXPECT_EQ(RaisedBy(site.call), site.expected);
}

// These mismatches come from one place, so function, line and tag are fixed here, and only the
// kind of exception and the two type names vary between callers.
Raised Mismatch(Thrown thrown, const std::string& expected, const std::string& actual) {
  const std::string message = "RYN: There is a mismatch in object internal structure. Expected object type is '" +
                              expected + "', actual object type is '" + actual + "'.";
  return {0xFA000A, thrown, message, "MakeTypeMismatchError", 62, 0x40B7F50692256809, Traced};
}

TEST(RaisingSites, TypeMismatch) {
  const Title name("a");
  // A byte is neither a boolean, a string, an array nor a composite, so this one unit provokes the
  // errors of most of the calls below.
  const Construction::UnitPtr unit = Byte(1).Copy();
  // The const view reaches the reading overloads and the unit itself the building ones; each must
  // raise the same error.
  const View::Unit& view = *unit;
  auto ignore = MakeProcessor<const View::Unit>([](const View::Unit&) {});
  View::CompositeVisitor reader;
  Construction::ArrayVisitor builder;
  // The first two calls fix the messages for missing type names. An index without a name is
  // printed as an unsigned number, so -1 shows as 4294967295. Further on, GetValue gives a module
  // error, while the visitors and the helpers for arrays and properties give a plain one with the
  // same code.
  ExpectSites({
      {[] { Util::Detail::ThrowTypeMismatch(); },
       {0xFA000A, Module, "RYN: Object internal structure mismatch.", "MakeTypeMismatchError", 50, 0x40B7F506922567FD,
        Traced}},
      {[] { Util::Detail::ThrowTypeMismatchOf(ValueTypeIndex::None, ValueTypeIndex{-1}); },
       Mismatch(Module, "17", "4294967295")},
      {[&] { Util::GetValue<bool>(view); }, Mismatch(Module, "boolean", "byte")},
      {[&] { Util::GetValue<Kind::String>(view); }, Mismatch(Module, "string", "byte")},
      {[&] { view.Accept(reader); }, Mismatch(Plain, "composite", "byte")},
      {[&] { unit->Accept(builder); }, Mismatch(Plain, "array", "byte")},
      {[&] { GetArrayValue(view); }, Mismatch(Plain, "array", "byte")},
      {[&] { GetArrayValue(*unit); }, Mismatch(Plain, "array", "byte")},
      {[&] { ForEachArrayElement(view, ignore); }, Mismatch(Plain, "array", "byte")},
      {[&] { Util::FindProperty(view, name); }, Mismatch(Plain, "composite", "byte")},
      {[&] { Util::FindProperty(*unit, name); }, Mismatch(Plain, "composite", "byte")},
      {[&] { Util::HasProperty(view, name); }, Mismatch(Plain, "composite", "byte")},
      {[&] { Util::GetProperty(*unit, name); }, Mismatch(Plain, "composite", "byte")},
      {[&] { Util::AddProperty(*unit, name, Nil().Copy(), Factory()); }, Mismatch(Plain, "composite", "byte")},
      {[&] { Util::DeleteProperty(*unit, name); }, Mismatch(Plain, "composite", "byte")},
      {[] { Util::DeletePropertyAtPath(Array(1).Copy().get(), "0"); }, Mismatch(Plain, "composite", "array")},
      {[] { Util::PutUnitInLocation(Array(1).Copy(), Nil().Copy(), ".0", Factory()); },
       Mismatch(Plain, "composite", "array")},
      {[] { Util::PutUnitInLocation(Byte(1).Copy(), Nil().Copy(), ".a.b", Factory()); },
       Mismatch(Plain, "composite", "byte")},
  });
}

TEST(RaisingSites, ATypeMismatchTracesTheStack) {
  struct Recorder final : Common::TraceSink {
    void Write(void*, std::int32_t level, std::int32_t, std::int32_t, const char16_t* text) override {
      // The level goes in front of the text, which is why the expected lines begin with "2 ".
      lines.push_back(std::to_string(level) + " " + Common::Utf16ToUtf8String(text));
    }

    std::vector<std::string> lines;
  } recorder;
  const Common::TraceSinkRegistry registry{{&recorder}, {}};
  // The registry and the recorder are locals, and what is set here is a pointer to the registry,
  // so it has to be taken back before the test returns.
  Common::SetTraceSinkRegistry(&registry);
  // Making the error is enough to write the trace; nothing has to be thrown, and the result is
  // dropped.
  Util::Detail::MakeTypeMismatchError(ValueTypeIndex::Nil, ValueTypeIndex::Bool);
  // This stands before the assertions because a failing ASSERT returns at once and would leave the
  // pointer to a dead local in place.
  Common::SetTraceSinkRegistry(nullptr);

  // Ends the test if lines are missing, as the next checks index into the list.
  ASSERT_GE(recorder.lines.size(), 2U);
  EXPECT_EQ(recorder.lines[0], "2 Stack logging from 'Ryn::Util::Detail::MakeTypeMismatchError'");
  // Only the start is compared, as the rest of a frame depends on the build and the platform.
  EXPECT_TRUE(recorder.lines[1].starts_with("2 Stack frame 0: '")) << recorder.lines[1];
}

// Gives no properties, as a broken factory of a caller's might.
struct NoProperties final : Construction::InMemoryUnitFactory {
  // The null gets past the factory, so the error has to come from the holder that is asked to
  // store the property.
  Construction::PropertyPtr CreateProperty(const Title& /*name*/, Construction::UnitPtr /*unit*/) override {
    return nullptr;
  }
};

TEST(RaisingSites, Holders) {
  // The null checks share code and message, so a site is told from the others by its function,
  // line and tag alone.
  const auto null = [](const char* function, std::uint32_t line, std::uint64_t tag) {
    return Raised{0xFA000B, Module, "RYN: Null units are forbidden.", function, line, tag, Traced};
  };
  const Title name("a");
  const auto vocabulary = Construction::CreateVocabularyFactory();
  NoProperties noProperties;
  // An update puts the object's names in one at a time, and gathers those that the object lacks.
  const auto update = [&](const Tree& object) {
    // The returned call keeps a reference to the tree, so it must run before the full expression
    // that made the tree ends, as it does inside the ExpectSites call below.
    return [&] { Util::InternalMerge(object, Composite({{"b", Tree(2).With("Added")}}), noProperties); };
  };
  ExpectSites({
      {[] { Util::AddProperty(*Composite().Copy(), nullptr); }, null("Set", 104, 0xFFB2C315D03A8F4C)},
      {update(Composite({{"a", 1}})), null("Set", 104, 0xFFB2C315D03A8F4C)},
      {update(Composite()), null("Set", 104, 0xFFB2C315D03A8F4C)},
      {[] { Nil().Copy()->GetTraits().Add(nullptr); }, null("Add", 109, 0x5CD0989439B91C3D)},
      {[&] { Factory().CreateProperty(name, nullptr); }, null("PropertyHolder", 36, 0x8EFE7E9C26B66DB4)},
      {[&] { Factory().CreateTrait(name, nullptr); }, null("TraitHolder", 37, 0x745F8494F2497F11)},
      {[&] { vocabulary->CreateProperty(name, nullptr); }, null("VocabularyPropertyHolder", 601, 0xFA82108CBF1492E6)},
      {[&] { vocabulary->CreateTrait(name, nullptr); }, null("VocabularyTraitHolder", 630, 0xFA82108CBF149303)},
      {[] { GetArrayElement(*Array(), 0); },
       {0xFA000F, Module, "RYN: Out of range.", "CheckOutOfRange", 53, 0x1D3B96EA4085BF2C, Traced}},
  });
}

TEST(RaisingSites, Paths) {
  constexpr std::uint64_t Base = 0xBDB15D965E4D5C97;
  // The puts share this root, which works because each of them is refused and leaves it as it was.
  const std::shared_ptr<Construction::Unit> root = Composite({{"a", 1}}).Copy();
  const auto put = [&](const char* path) {
    // Copies the path pointer and the shared root, because the call outlives the lambda that
    // returns it.
    return [=] { Util::PutUnitInLocation(root, Nil().Copy(), path, Factory()); };
  };
  // Messages quote the path as it was given, with "&d;" unresolved and the non-ASCII letter
  // intact. The last site differs from the rest: going through "a", which is the number 1, gives a
  // plain error whose message names no path.
  ExpectSites({
      {[&] { Util::GetBranch("^é&d;.", root.get()); },
       {0xFA001B, Module, "RYN: Branch '^é&d;.' cannot be found.", "CheckBranchValidity", 332, Base + 332, Traced}},
      {put("a."),
       {0xFA0001, Module, "RYN: Beginning of unit path 'a.' contains an incorrect symbol.", "WalkPath", 463, Base + 463,
        Traced}},
      {put("."),
       {0xFA0001, Module, "RYN: Unit path '.' contains an empty token.", "WalkPath", 465, Base + 465, Traced}},
      {put(".a.b."),
       {0xFA0001, Module, "RYN: There is an invalid separator at the end of path '.a.b.'.", "AdvanceAndUnescape", 445,
        Base + 445, Traced}},
      {put(".a.b"), {0xFA0001, Plain, "RYN: An internal error has occurred.", "OnProperty", 734, Base + 734, Standard}},
  });
}

TEST(RaisingSites, TraitsAndProperties) {
  // The letter takes two bytes in UTF-8, so the expected messages also check that a name is not
  // garbled on its way into the text.
  const Title name("é");
  const Construction::UnitPtr unit = Composite().Copy();
  // Refers to the value inside the unit above, which has to stay alive for as long as this is
  // used.
  Construction::CompositeValue& composite = Util::ExpectValue<Kind::Composite>(*unit);
  const char* const noProperty = "RYN: Property 'é' cannot be found.";
  // Three of the calls below end in this one check. AddNilTraitToProperty gives the same code and
  // message but raises from a place of its own.
  const Raised missing{0xFA000D, Module, noProperty, "CheckPropertyValidity", 660, 0xA6FE40D1C337F421, Traced};
  ExpectSites({
      {[&] { Util::GetUniqueTraitByName(Nil().With("t"), name); },
       {0xFA001D, Module, "RYN: Trait 'é' cannot be found.", "GetUniqueTraitByName", 845, 0xA6FE40D1C337F4DA,
        Standard}},
      {[&] { Util::GetUniqueTraitByName(Nil().With("é", 1).With("é", 2), name); },
       {0xFA001C, Module, "RYN: Trait 'é' is not unique.", "Process", 117, 0xA6FE40D1C337F202, Standard}},
      {[&] { Util::GetProperty(*unit, name); }, missing},
      {[&] { Util::GetProperty(composite, name); }, missing},
      {[&] { Util::PropertyHasTrait(composite, name, Title("t")); }, missing},
      {[&] { Util::AddNilTraitToProperty(composite, name, Title("t"), Factory()); },
       {0xFA000D, Module, noProperty, "Visit", 341, 0xA6FE40D1C337F2E2, Traced}},
  });
}

TEST(RaisingSites, AssignmentAndArithmetic) {
  // The target is a new empty composite without traits, so each source differs from it in one
  // respect only: a property, the type or a trait. With two differences the result would depend on
  // the order of the checks.
  const auto assign = [](const Tree& source) {
    // The source is captured by value, so the call owns its tree and does not depend on the
    // temporary that was passed in.
    return [=] { Util::AssignUnit(*Composite().Copy(), source, Factory()); };
  };
  ExpectSites({
      {assign(Composite({{"a", 1}})),
       {0xFA0010, Module, "RYN: Cannot assign units with different properties.", "Process", 94, 0x783ECC9AF307E000,
        Traced}},
      {assign(1),
       {0xFA0011, Module, "RYN: Cannot assign units of different types.", "Apply", 178, 0x783ECC9AF307E054, Traced}},
      {assign(Composite().With("t")),
       {0xFA0012, Module, "RYN: Cannot assign units with different traits.", "EnsureUnitsCanBeAssigned", 152,
        0x783ECC9AF307E03A, Traced}},
      {[] { Util::Increment(*Nil().Copy(), Nil()); },
       {0xFA000C, Plain, "RYN: Failed to merge object update.", "Apply", 39, 0x3CBE38896BEB2A70, Traced}},
  });
}

}  // namespace
}  // namespace Ryn::Testing
