/*
 * Covers single values in a tree: storing and reading the kinds, the paths that setters and
 * removals accept, copying, comparing and dumping. CheckStored puts a value into a new unit and
 * over an old one, and CheckKind goes on from its tree to the getter and its failures. Many cases
 * hold two faults at once, so that the returned code shows which is checked first. Refused edits
 * are followed by a dump to show that the tree is unchanged.
 */
#include <cstring>

#include "tests/dll/support.h"

namespace Testing {
namespace {

// The pack holds the value, or nothing for nil, composite and array. The returned tree has the
// value at "a" and keeps the sample's list, which serves as a unit of the wrong kind.
template <class Alloc, class Set, class... Arguments>
Handle CheckStored(const std::string& shown, Alloc alloc, Set set, Arguments... arguments) {
  Handle fresh;
  EXPECT_OK(alloc(fresh.Out(), arguments..., nullptr));
  EXPECT_EQ(Show(fresh), shown);

  // Nothing is left of the old unit, neither children nor traits.
  Handle tree = Sample();
  // In the sample "a" is a composite with a child and three trait values, so a dump equal to the
  // bare value proves that they went with it.
  EXPECT_OK(set(tree, ".a", arguments..., nullptr));
  EXPECT_EQ(Show(tree, "a"), shown);
  return tree;
}

// Out is deduced from the getter because it can differ from what the setter takes: a guid is
// passed by pointer and read into a struct.
template <class Argument, class Alloc, class Set, class Out>
void CheckKind(const Value<Argument>& value, Alloc alloc, Set set,
               DataErrorCode (*get)(const DataUnitHandle*, const char*, Out*, const DataContext*)) {
  SCOPED_TRACE(value.shown);
  const Handle tree = CheckStored(value.shown, alloc, set, value.argument);
  Out out{};
  ASSERT_EQ(get(tree, "a", &out, nullptr), DATA_OK);
  EXPECT_EQ(Describe(out), value.read);
  // Overloads decide what this does: strings and blobs are freed, while numbers and guids need
  // nothing.
  Release(out);
  EXPECT_EQ(get(tree, "list", &out, nullptr), DATA_ERROR_TYPE_MISMATCH);
  EXPECT_EQ(get(tree, "a", nullptr, nullptr), DATA_ERROR_GENERAL);
  if constexpr (std::is_pointer_v<Argument>) {
    // The path ".list.0" alone would give a type mismatch, so the general error can only come from
    // the null value.
    EXPECT_EQ(set(tree, ".list.0", nullptr, nullptr), DATA_ERROR_GENERAL) << "the value is checked before the path";
  }
}

TEST(Values, EveryKindIsStoredAndReadBack) {
  const Values values;
  CheckKind(values.boolean, Data_AllocBoolUnit, Data_SetBoolValue, Data_GetBoolValue);
  CheckKind(values.byte, Data_AllocByteUnit, Data_SetByteValue, Data_GetByteValue);
  CheckKind(values.sbyte, Data_AllocSByteUnit, Data_SetSByteValue, Data_GetSByteValue);
  CheckKind(values.dword, Data_AllocDWordUnit, Data_SetDWordValue, Data_GetDWordValue);
  CheckKind(values.sdword, Data_AllocSDWordUnit, Data_SetSDWordValue, Data_GetSDWordValue);
  CheckKind(values.qword, Data_AllocQWordUnit, Data_SetQWordValue, Data_GetQWordValue);
  CheckKind(values.sqword, Data_AllocSQWordUnit, Data_SetSQWordValue, Data_GetSQWordValue);
  CheckKind(values.string, Data_AllocStringUnit, Data_SetStringValue, Data_GetStringValue);
  CheckKind(values.guid, Data_AllocGuidUnit, Data_SetGuidValue, Data_GetGuidValue);
  CheckKind(values.error, Data_AllocErrorUnit, Data_SetErrorValue, Data_GetErrorValue);
  // These three kinds have no value to read, so a question about the kind replaces the getter. The
  // temporary tree lives until the whole expression ends.
  EXPECT_EQ(Ask(Data_IsNilValue, CheckStored("(NIL)", Data_AllocNilUnit, Data_SetNilValue), "a"), 1);
  EXPECT_EQ(
      Ask(Data_IsCompositeValue, CheckStored("(Composite)", Data_AllocCompositeUnit, Data_SetCompositeValue), "a"), 1);
  EXPECT_EQ(Ask(Data_IsArrayValue, CheckStored("(Array)", Data_AllocArrayUnit, Data_SetArrayValue), "a"), 1);
  for (const auto is : {Data_IsNilValue, Data_IsCompositeValue, Data_IsArrayValue}) {
    // Another kind is an ordinary 0, whereas a path that leads nowhere is an error.
    EXPECT_EQ(Ask(is, Sample(), "a.b"), 0);
    EXPECT_EQ(Ask(is, Sample(), "none"), DATA_ERROR_BRANCH_NOT_FOUND);
  }
}

TEST(Values, AGetterReportsThePathAndTheKindBeforeItsOutput) {
  const Handle tree = Sample();
  // The output is null in these three calls, yet the codes are about the path or the kind. A null
  // output is reported only once a fitting value has been found.
  EXPECT_EQ(Data_GetDWordValue(tree, "none", nullptr, nullptr), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Data_GetDWordValue(tree, "list.1", nullptr, nullptr), DATA_ERROR_OUT_OF_RANGE);
  // Data_HasValue reports a missing trait for "a^b" on the same sample, but this getter gives a
  // type mismatch.
  EXPECT_EQ(Data_GetSDWordValue(tree, "a^b", nullptr, nullptr), DATA_ERROR_TYPE_MISMATCH);
  // The null here is the path, as Ask supplies the output. An empty handle fails at the lookup, a
  // null handle before it.
  EXPECT_EQ(Ask(Data_GetBoolValue, EmptyHandle(), nullptr), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Ask(Data_GetBoolValue, nullptr, nullptr), DATA_ERROR_GENERAL);
}

TEST(Values, PointersIntoPackedDataAreFine) {
  // The buffer is aligned to 8, so one byte past its start is surely misaligned for a guid. The
  // functions must therefore copy bytes and not read fields through the pointer.
  alignas(8) uint8_t packed[1 + sizeof(DataGuid)] = {};
  auto* guid = reinterpret_cast<DataGuid*>(packed + 1);
  std::memcpy(packed + 1, &SampleGuid, sizeof(DataGuid));
  const Handle tree = Sample();
  EXPECT_OK(Data_SetGuidValue(tree, ".guid", guid, nullptr));
  // The sample's list already has one element, so the guid lands at index 1.
  EXPECT_OK(Data_AddGuidArrayValues(tree, ".list", guid, 1, nullptr));
  EXPECT_EQ(Show(tree, "list.1"), Show(tree, "guid"));
  // Clearing the buffer makes sure that the bytes compared below were written by the getter.
  std::memset(packed, 0, sizeof(packed));
  EXPECT_OK(Data_GetGuidValue(tree, ".guid", guid, nullptr));
  EXPECT_EQ(std::memcmp(packed + 1, &SampleGuid, sizeof(DataGuid)), 0);
}

TEST(Values, ABlobThatIsNoErrorStandsForNone) {
  DataBlob* blob = nullptr;
  Handle unit;
  // A serialized record is a proper blob but holds no error. Storing it succeeds and gives the
  // same unit as having no error at all.
  EXPECT_OK(Data_Serialize(Record(), &blob));
  EXPECT_OK(Data_AllocErrorUnit(unit.Out(), blob, nullptr));
  // The blob is released before the unit is read, so the unit must not rely on it.
  Release(blob);
  EXPECT_OK(Data_GetErrorValue(unit, "", &blob, nullptr));
  EXPECT_EQ(TakeBytes(blob), Bytes{1});
}

// A path that an edit must turn down, with the code it gives.
struct Refusal {
  const char* path;
  DataErrorCode code;
};

TEST(Values, SettersTakePutPaths) {
  const Handle tree = EmptyHandle();
  // The empty step in ".a..b" is skipped, giving `b` within `a`, and the empty handle gets its
  // root composite along the way.
  EXPECT_OK(Data_SetDWordValue(tree, ".a..b", 1, nullptr));
  // '^' has no special meaning to a setter, so this adds a property next to `a` and not a trait on
  // it.
  EXPECT_OK(Data_SetDWordValue(tree, ".a^b", 2, nullptr));
  EXPECT_EQ(Show(tree), "(Composite) a (Composite) b (j) = 1 a^b (j) = 2");
  // A null path stands for the root, and the number replaces the whole tree.
  EXPECT_OK(Data_SetDWordValue(tree, nullptr, 3, nullptr));
  EXPECT_EQ(Show(tree), "(j) = 3");

  const Handle sample = Sample();
  // A put path needs its leading dot, can't go on below a number as in ".a.b.c", and neither
  // replaces nor enters an array element.
  const Refusal refusals[] = {
      {"a.b", DATA_ERROR_GENERAL},       {".a.b.c", DATA_ERROR_GENERAL},       {".list.0", DATA_ERROR_TYPE_MISMATCH},
      {".list.0.x", DATA_ERROR_GENERAL}, {".list.1", DATA_ERROR_OUT_OF_RANGE},
  };
  for (const auto& [path, code] : refusals)
    EXPECT_EQ(Data_SetNilValue(sample, path, nullptr), code) << path;
  EXPECT_EQ(Show(sample), Show(Sample()));
  EXPECT_EQ(Data_SetNilValue(nullptr, "", nullptr), DATA_ERROR_GENERAL);
}

TEST(Values, OnlyTheNamedPropertyIsEverRemoved) {
  const Handle tree = Sample();
  // Now `a` has both a property and a trait named "t". Resetting ".a^t" must not remove the
  // property by mistake.
  EXPECT_OK(Data_SetNilValue(tree, ".a.t", nullptr));
  const std::string before = Show(tree);
  const Refusal refusals[] = {
      {nullptr, DATA_ERROR_GENERAL},         {".", DATA_ERROR_GENERAL},
      {".none", DATA_ERROR_GENERAL},         {".a^t", DATA_ERROR_GENERAL},
      {".a^b", DATA_ERROR_TRAIT_NOT_FOUND},  {".a^twice", DATA_ERROR_TRAIT_NOT_UNIQUE},
      {".list.0", DATA_ERROR_TYPE_MISMATCH},
  };
  for (const auto& [path, code] : refusals) {
    SCOPED_TRACE(path ? path : "null");
    EXPECT_EQ(Data_ResetValue(tree, path), code);
    // A source path that finds nothing makes this setter act as a removal, so it has to refuse the
    // same paths with the same codes as Data_ResetValue.
    EXPECT_EQ(Data_SetUnitValue(tree, path, tree, "none", nullptr), code);
  }
  EXPECT_EQ(Show(tree), before);

  // Removal works without the leading dot too, and it may go through an array element. The element
  // stays behind as an empty composite.
  EXPECT_OK(Data_ResetValue(tree, "list.0.x"));
  EXPECT_OK(Data_SetUnitValue(tree, ".a", tree, "none", nullptr));
  EXPECT_EQ(Show(tree), "(Composite) list (Array) 0 (Composite)");
}

TEST(Values, CopiesAreDeepAndMayComeFromWhatTheyReplace) {
  const Handle tree = Sample();
  Handle copy;
  EXPECT_EQ(Data_CopyUnit(copy.Out(), tree, "none", nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_CopyUnit(copy.Out(), nullptr, "", nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_CopyUnit(nullptr, tree, "", nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(copy, nullptr);
  EXPECT_OK(Data_CopyUnit(copy.Out(), tree, "", nullptr));

  // A null source handle is an error, unlike a source path that finds nothing, which removes the
  // target.
  EXPECT_EQ(Data_SetUnitValue(tree, ".a", nullptr, "", nullptr), DATA_ERROR_GENERAL);
  // The source lies inside the tree that it replaces, so it must be held or copied before the old
  // root is let go.
  EXPECT_OK(Data_SetUnitValue(tree, "", tree, "a", nullptr));
  EXPECT_EQ(Show(tree), Show(Sample(), "a"));
  // The copy was taken before the replacement and must still show the full sample.
  EXPECT_EQ(Show(copy), Show(Sample()));
}

TEST(Inspection, HasValueFollowsTraits) {
  const Handle tree = Sample();
  // Answers are 0, 1 or an error code, as Ask returns both in one int. "a.t" is 0 because "t" is a
  // trait and no property, while an index past the end or a trait that is missing or ambiguous is
  // an error.
  const std::pair<const char*, int> cases[] = {
      {"", 1},
      {"list.0.x", 1},
      {"a^t", 1},
      {"a.t", 0},
      {"list.x", 0},
      {"list.1", DATA_ERROR_OUT_OF_RANGE},
      {"a^b", DATA_ERROR_TRAIT_NOT_FOUND},
      {"a^twice", DATA_ERROR_TRAIT_NOT_UNIQUE},
  };
  for (const auto& [path, answer] : cases)
    EXPECT_EQ(Ask(Data_HasValue, tree, path), answer) << path;
  // An empty handle simply has no value, but a null one is refused.
  EXPECT_EQ(Ask(Data_HasValue, EmptyHandle(), ""), 0);
  EXPECT_EQ(Ask(Data_HasValue, nullptr, ""), DATA_ERROR_GENERAL);
}

TEST(Inspection, AMissingUnitIsTheLeast) {
  const Handle tree = Sample();
  // A null path means the root, like an empty one.
  EXPECT_EQ(Ask(Data_CompareUnit, tree, "", Sample(), nullptr), 0);
  // The numbers are 1 and 900, and the answer is -1 and not their difference.
  EXPECT_EQ(Ask(Data_CompareUnit, tree, "a.b", Record({{".x", 900}}), "x"), -1);
  EXPECT_EQ(Ask(Data_CompareUnit, tree, "", nullptr, ""), 1);
  // A path that finds nothing counts as a missing unit and sorts before a present one. Two missing
  // units are equal, as in the next line.
  EXPECT_EQ(Ask(Data_CompareUnit, tree, "none", tree, "a"), -1);
  EXPECT_EQ(Ask(Data_CompareUnit, nullptr, "", EmptyHandle(), ""), 0);
  // An index out of range is still an error and doesn't count as missing.
  EXPECT_EQ(Ask(Data_CompareUnit, nullptr, "", tree, "list.1"), DATA_ERROR_OUT_OF_RANGE);
}

TEST(Inspection, DumpsCheckTheirOutputsFirst) {
  char16_t* text = nullptr;
  int length = 0;
  // The path is wrong as well, but the null output is reported first.
  EXPECT_EQ(Data_DumpBranch(Record(), "none", &text, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_DumpBranch(Record(), "none", nullptr, &length), DATA_ERROR_GENERAL);
  // The two dump functions differ over an empty handle: the branch form reports a failed lookup,
  // the unit form a general error.
  EXPECT_EQ(Data_DumpBranch(EmptyHandle(), "", &text, &length), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Data_DumpUnit(EmptyHandle(), &text, &length), DATA_ERROR_GENERAL);
  EXPECT_EQ(text, nullptr);
  EXPECT_OK(Data_DumpUnit(Record({{".a", 1}}), &text, &length));
  // The raw text, before Show folds it: the root is called "Root", children are indented further,
  // and the last line ends with a break.
  EXPECT_EQ(TakeText(text, length), " Root (Composite)\n   a (j) = 1\n");
}

}  // namespace
}  // namespace Testing
