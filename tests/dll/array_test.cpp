#include "tests/dll/support.h"

namespace Testing {
namespace {

template <class Set, class Includes, class... Arguments>
Handle CheckEditing(const std::string& shown, Set set, Includes includes, Arguments... arguments) {
  SCOPED_TRACE(shown);
  Handle array = DWords({10, 20, 30});
  EXPECT_OK(Data_AddNilTrait(array, "1", "gone", nullptr));
  EXPECT_EQ(Ask(includes, array, "", arguments...), 0);
  EXPECT_OK(set(array, "", 1, arguments..., nullptr));
  EXPECT_EQ(set(array, "", 3, arguments..., nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Show(array), "(Array) 0 (j) = 10 1 " + shown + " 2 (j) = 30");
  EXPECT_EQ(Ask(includes, array, "", arguments...), 1);
  return array;
}

std::string Thrice(const std::string& shown) { return "(Array) 0 " + shown + " 1 " + shown + " 2 " + shown; }

template <class Argument, class Out>
void CheckKind(const Value<Argument>& value, auto set, auto includes, auto add, auto generate,
               DataErrorCode (*get)(const DataUnitHandle*, const char*, uint32_t, Out*, const DataContext*)) {
  SCOPED_TRACE(value.shown);
  const Handle edited = CheckEditing(value.shown, set, includes, value.argument);
  Out out{};
  ASSERT_EQ(get(edited, "", 1, &out, nullptr), DATA_OK);
  EXPECT_EQ(Describe(out), value.read);

  const Handle built = DWords();
  const Out items[] = {out, out};
  Argument argument = value.argument;
  EXPECT_OK(add(built, "", items, 2, nullptr));
  EXPECT_OK(generate(
      built, "", &argument, [](void* user, void* sink, auto append) { append(sink, *static_cast<Argument*>(user)); },
      nullptr));
  EXPECT_EQ(Show(built), Thrice(value.shown));
  Release(out);
}

void CheckEmptyKind(const std::string& shown, auto set, auto includes, auto add, auto is) {
  const Handle edited = CheckEditing(shown, set, includes);
  EXPECT_EQ(Ask(is, edited, "", 0), 0) << shown;
  EXPECT_EQ(Ask(is, edited, "", 1), 1) << shown;
  const Handle built = DWords();
  EXPECT_OK(add(built, "", 3, nullptr));
  EXPECT_EQ(Show(built), Thrice(shown));
}

// The boolean functions get the dword on purpose.
TEST(Arrays, EveryKindIsSetFoundReadAndAppended) {
  const Values values;
  CheckKind(values.dword, Data_SetBoolArrayValue, Data_ArrayIncludesBool, Data_AddBoolArrayValues,
            Data_GenerateBoolArrayValues, Data_GetBoolArrayValue);
  CheckKind(values.byte, Data_SetByteArrayValue, Data_ArrayIncludesByte, Data_AddByteArrayValues,
            Data_GenerateByteArrayValues, Data_GetByteArrayValue);
  CheckKind(values.sbyte, Data_SetSByteArrayValue, Data_ArrayIncludesSByte, Data_AddSByteArrayValues,
            Data_GenerateSByteArrayValues, Data_GetSByteArrayValue);
  CheckKind(values.dword, Data_SetDWordArrayValue, Data_ArrayIncludesDWord, Data_AddDWordArrayValues,
            Data_GenerateDWordArrayValues, Data_GetDWordArrayValue);
  CheckKind(values.sdword, Data_SetSDWordArrayValue, Data_ArrayIncludesSDWord, Data_AddSDWordArrayValues,
            Data_GenerateSDWordArrayValues, Data_GetSDWordArrayValue);
  CheckKind(values.qword, Data_SetQWordArrayValue, Data_ArrayIncludesQWord, Data_AddQWordArrayValues,
            Data_GenerateQWordArrayValues, Data_GetQWordArrayValue);
  CheckKind(values.sqword, Data_SetSQWordArrayValue, Data_ArrayIncludesSQWord, Data_AddSQWordArrayValues,
            Data_GenerateSQWordArrayValues, Data_GetSQWordArrayValue);
  CheckKind(values.string, Data_SetStringArrayValue, Data_ArrayIncludesString, Data_AddStringArrayValues,
            Data_GenerateStringArrayValues, Data_GetStringArrayValue);
  CheckKind(values.guid, Data_SetGuidArrayValue, Data_ArrayIncludesGuid, Data_AddGuidArrayValues,
            Data_GenerateGuidArrayValues, Data_GetGuidArrayValue);
  CheckKind(values.error, Data_SetErrorArrayValue, Data_ArrayIncludesError, Data_AddErrorArrayValues,
            Data_GenerateErrorArrayValues, Data_GetErrorArrayValue);
  CheckEmptyKind("(NIL)", Data_SetNilArrayValue, Data_ArrayIncludesNil, Data_AddNilArrayValues, Data_IsNilArrayValue);
  CheckEmptyKind("(Composite)", Data_SetCompositeArrayValue, Data_ArrayIncludesComposite, Data_AddCompositeArrayValues,
                 Data_IsCompositeArrayValue);
  CheckEmptyKind("(Array)", Data_SetArrayArrayValue, Data_ArrayIncludesArray, Data_AddArrayArrayValues,
                 Data_IsArrayArrayValue);
  const Handle source = Sample();
  CheckEditing(Show(source, "a"), Data_SetUnitArrayValue, Data_ArrayIncludesUnit, static_cast<DataUnitHandle*>(source),
               "a");
}

TEST(Arrays, ElementsAreCountedComparedAndSerialised) {
  const Handle array = DWords({5, 6});
  EXPECT_OK(Data_AddNilTrait(array, "1", "k", nullptr));
  EXPECT_EQ(Ask(Data_CountArrayValues, array, nullptr), 2);
  EXPECT_EQ(Ask(Data_HasArrayValue, array, "", 1), 1);
  EXPECT_EQ(Ask(Data_HasArrayValue, array, "", 2), 0);
  EXPECT_EQ(Ask(Data_HasArrayValue, array, "", UINT32_MAX), 0);
  EXPECT_EQ(Ask(Data_CompareArrayValue, array, "", 0, array, "0"), 0);
  EXPECT_EQ(Ask(Data_CompareArrayValue, array, "", 0, array, "1"), -1);
  EXPECT_EQ(Ask(Data_CompareArrayValue, array, "", 0, nullptr, nullptr), 1);
  EXPECT_EQ(Ask(Data_ArrayIncludesDWord, array, "", 6), 0) << "traits count";
  EXPECT_EQ(Ask(Data_ArrayIncludesByte, array, "", 5), 0) << "kinds count";

  DataBlob* blob = nullptr;
  EXPECT_OK(Data_GetUnitArrayValue(array, "", 1, &blob));
  EXPECT_EQ(Show(Load(TakeBytes(blob))), "(j) = 6 [k (NIL)]");
}

TEST(Arrays, FailuresComeInOrderAndChangeNothing) {
  const Handle tree = Sample();
  EXPECT_EQ(Ask(Data_CountArrayValues, tree, "none"), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Ask(Data_CountArrayValues, tree, "a"), DATA_ERROR_GENERAL);
  EXPECT_EQ(Ask(Data_ArrayIncludesNil, tree, "a"), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_GetStringArrayValue(tree, "list", 1, nullptr, nullptr), DATA_ERROR_OUT_OF_RANGE);
  EXPECT_EQ(Data_GetStringArrayValue(tree, "list", 0, nullptr, nullptr), DATA_ERROR_TYPE_MISMATCH);
  EXPECT_EQ(Data_GetUnitArrayValue(tree, "list", 0, nullptr), DATA_ERROR_GENERAL);

  EXPECT_EQ(Data_SetStringArrayValue(tree, "none", 0, nullptr, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_SetUnitArrayValue(tree, "list", 1, tree, "list.1", nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_SetUnitArrayValue(tree, "list", 0, tree, "list.1", nullptr), DATA_ERROR_OUT_OF_RANGE);
  EXPECT_EQ(Data_SetUnitArrayValue(tree, "list", 0, tree, "none", nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Ask(Data_ArrayIncludesUnit, tree, "list", tree, "none"), DATA_ERROR_GENERAL);

  EXPECT_OK(Data_AddByteArrayValues(tree, "list", nullptr, 0, nullptr));
  EXPECT_EQ(Data_AddByteArrayValues(tree, "a", nullptr, 0, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_AddByteArrayValues(tree, "list", nullptr, 1, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_GenerateByteArrayValues(tree, "none", nullptr, nullptr, nullptr), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Data_GenerateByteArrayValues(tree, "list", nullptr, nullptr, nullptr), DATA_ERROR_GENERAL);

  EXPECT_EQ(Data_RemoveLastArrayValues(tree, "list", 1), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_RemoveArrayValue(tree, "list", 0), DATA_ERROR_GENERAL);
  EXPECT_EQ(Show(tree), Show(Sample()));
}

TEST(Arrays, WhatWasAppendedBeforeAFailureStays) {
  const Handle array = DWords();
  const char16_t* texts[] = {u"added", nullptr, u"late"};
  EXPECT_EQ(Data_AddStringArrayValues(array, "", texts, 3, nullptr), DATA_ERROR_GENERAL);

  const auto generator = [](void* /*user*/, void* sink, DataStringAppend append) {
    for (const char16_t* text : {u"generated", static_cast<const char16_t*>(nullptr), u"late"})
      append(sink, text);
  };
  EXPECT_EQ(Data_GenerateStringArrayValues(array, "", nullptr, generator, nullptr), DATA_ERROR_GENERAL);

  const DataUnitRef units[] = {{array, "0"}, {array, "none"}, {array, "1"}};
  EXPECT_EQ(Data_AddUnitArrayValues(array, "", units, 3, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Show(array),
            "(Array) 0 (Common::String) = added 1 (Common::String) = generated 2 (Common::String) = added");
}

TEST(Arrays, AnArrayMayTakeCopiesOfItself) {
  const Handle array = DWords({1});
  const DataUnitRef units[] = {{array, nullptr}, {array, "1.0"}};
  EXPECT_OK(Data_AddUnitArrayValues(array, "", units, 2, nullptr));
  const std::string before = Show(array);
  EXPECT_EQ(before, "(Array) 0 (j) = 1 1 (Array) 0 (j) = 1 2 (j) = 1");
  EXPECT_OK(Data_SetUnitArrayValue(array, "", 1, array, "", nullptr));
  EXPECT_EQ(Show(array, "1"), before);
}

TEST(Arrays, AGeneratorMayCallTheLibrary) {
  const auto outer = [](void* user, void* sink, DataDWordAppend append) {
    auto* array = static_cast<DataUnitHandle*>(user);
    const auto inner = [](void* /*user*/, void* innerSink, DataGuidAppend appendGuid) {
      appendGuid(innerSink, nullptr);
    };
    append(sink, 7);
    EXPECT_OK(Data_AddNilArrayValues(array, "", 1, nullptr));
    EXPECT_EQ(Data_GenerateGuidArrayValues(array, "", nullptr, inner, nullptr), DATA_ERROR_GENERAL);
    append(sink, Ask(Data_CountArrayValues, array, ""));
  };
  const Handle array = DWords();
  EXPECT_OK(Data_GenerateDWordArrayValues(array, "", array, outer, nullptr));
  EXPECT_EQ(Show(array), "(Array) 0 (j) = 7 1 (NIL) 2 (j) = 2");
}

}  // namespace
}  // namespace Testing
