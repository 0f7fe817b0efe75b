/*
 * Runs the add, has, remove and get functions of the trait kinds through shared checks, then
 * covers order, copying and failures. CheckEditing adds and removes a value next to an unrelated
 * one and returns a tree that bears only the tested trait. CheckKind takes that tree on to the
 * getter, its release function and its failures. Kinds without a getter here, such as nil, array
 * and unit, stop at CheckEditing.
 */
#include "tests/dll/support.h"

namespace Testing {
namespace {

// Gives a tree whose "a" bears the trait "k" with the value.
template <class Add, class Has, class Remove, class... Arguments>
Handle CheckEditing(const std::string& shown, Add add, Has has, Remove remove, Arguments... arguments) {
  SCOPED_TRACE(shown);
  Handle tree = Record({{".a", 1}});
  // The value 99 shares the name "k" throughout, so has and remove must go by the value and not by
  // the name alone.
  EXPECT_OK(Data_AddDWordTrait(tree, "a", "k", 99, nullptr));
  const std::string before = Show(tree);
  EXPECT_EQ(Ask(has, tree, "a", "k", arguments...), 0);
  EXPECT_OK(add(tree, "a", "k", arguments..., nullptr));
  // Adding the same value again succeeds but stores nothing: the count below is 2, for 99 and the
  // tested value, and not 3.
  EXPECT_OK(add(tree, "a", "k", arguments..., nullptr));
  EXPECT_EQ(Ask(has, tree, "a", "k", arguments...), 1);
  EXPECT_EQ(Ask(Data_CountTraitValues, tree, "a", "k"), 2);
  // Removal is given the put form ".a", where the other calls take the lookup form "a". One
  // removal is enough to bring back the earlier dump, which still includes 99.
  EXPECT_OK(remove(tree, ".a", "k", arguments..., nullptr));
  EXPECT_EQ(Show(tree), before);

  EXPECT_OK(add(tree, "a", "k", arguments..., nullptr));
  // With 99 gone the tested value stands alone, so a getter that wants values of one kind can read
  // the trait and finds exactly one.
  EXPECT_OK(Data_RemoveDWordTrait(tree, ".a", "k", 99, nullptr));
  // An array or composite has its closing bracket set apart, as in "(j) = 1 [k (Array) ]", while a
  // number gives "(j) = 1 [k (j) = 2]".
  EXPECT_EQ(Show(tree, "a"), "(j) = 1 [k " + shown + (shown == "(Array)" || shown == "(Composite)" ? " ]" : "]"));
  return tree;
}

// The two overloads let CheckKind release any array in one way. The type of the release function
// picks the overload, and this one drops the count because plain arrays are freed by pointer
// alone.
template <class Out>
DataErrorCode FreeValues(DataErrorCode (*release)(Out*), Out* values, int /*count*/) {
  return release(values);
}

// Arrays of strings and errors need their length, since their items are released along with them.
template <class Out>
DataErrorCode FreeValues(DataErrorCode (*release)(Out*, uint32_t), Out* values, int count) {
  return release(values, count);
}

// Count is empty for release functions that take just the pointer and uint32_t for those that want
// a length, so both signatures match.
template <class Argument, class Out, class... Count>
void CheckKind(const Value<Argument>& value, auto add, auto has, auto remove, auto get,
               DataErrorCode (*release)(Out*, Count...)) {
  SCOPED_TRACE(value.shown);
  const Handle tree = CheckEditing(value.shown, add, has, remove, value.argument);
  Out* values = nullptr;
  ASSERT_EQ(Ask(get, tree, "a", "k", &values), 1);
  EXPECT_EQ(Describe(values[0]), value.read);
  EXPECT_OK(FreeValues(release, values, 1));
  // "K" is not "k", as names are compared by case. Finding nothing is a success with a count of 0,
  // and the result may still be handed to the release function.
  ASSERT_EQ(Ask(get, tree, "a", "K", &values), 0);
  EXPECT_OK(FreeValues(release, values, 0));

  // Each of these fails after a value has been collected.
  values = nullptr;
  EXPECT_EQ(get(tree, "a", "k", &values, nullptr, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Ask(get, tree, "a", "k", nullptr), DATA_ERROR_GENERAL);
  // A composite beside the value makes the trait mixed. The getter then refuses the whole request
  // and doesn't return the part that fits.
  EXPECT_OK(Data_AddCompositeTrait(tree, "a", "k", nullptr));
  EXPECT_EQ(Ask(get, tree, "a", "k", &values), DATA_ERROR_TYPE_MISMATCH);
  // None of the three failures may leave an array behind, as the caller would not know to free it.
  EXPECT_EQ(values, nullptr);
}

TEST(Traits, EveryKindIsAddedFoundReadAndRemoved) {
  // Owns the sample error blob, so it has to outlive the checks that pass the blob on.
  const Values values;
  CheckKind(values.boolean, Data_AddBoolTrait, Data_HasBoolTrait, Data_RemoveBoolTrait, Data_GetBoolTraitValues,
            Data_FreeBoolArray);
  CheckKind(values.byte, Data_AddByteTrait, Data_HasByteTrait, Data_RemoveByteTrait, Data_GetByteTraitValues,
            Data_FreeByteArray);
  CheckKind(values.sbyte, Data_AddSByteTrait, Data_HasSByteTrait, Data_RemoveSByteTrait, Data_GetSByteTraitValues,
            Data_FreeSByteArray);
  CheckKind(values.dword, Data_AddDWordTrait, Data_HasDWordTrait, Data_RemoveDWordTrait, Data_GetDWordTraitValues,
            Data_FreeDWordArray);
  CheckKind(values.sdword, Data_AddSDWordTrait, Data_HasSDWordTrait, Data_RemoveSDWordTrait, Data_GetSDWordTraitValues,
            Data_FreeSDWordArray);
  CheckKind(values.qword, Data_AddQWordTrait, Data_HasQWordTrait, Data_RemoveQWordTrait, Data_GetQWordTraitValues,
            Data_FreeQWordArray);
  CheckKind(values.sqword, Data_AddSQWordTrait, Data_HasSQWordTrait, Data_RemoveSQWordTrait, Data_GetSQWordTraitValues,
            Data_FreeSQWordArray);
  CheckKind(values.string, Data_AddStringTrait, Data_HasStringTrait, Data_RemoveStringTrait, Data_GetStringTraitValues,
            Data_FreeStringArray);
  CheckKind(values.guid, Data_AddGuidTrait, Data_HasGuidTrait, Data_RemoveGuidTrait, Data_GetGuidTraitValues,
            Data_FreeGuidArray);
  CheckKind(values.error, Data_AddErrorTrait, Data_HasErrorTrait, Data_RemoveErrorTrait, Data_GetErrorTraitValues,
            Data_FreeErrorArray);
  // Nil, composite and array traits carry no argument, so the pack in CheckEditing is empty and
  // the name alone goes with the path.
  CheckEditing("(NIL)", Data_AddNilTrait, Data_HasNilTrait, Data_RemoveNilTrait);
  CheckEditing("(Composite)", Data_AddCompositeTrait, Data_HasCompositeTrait, Data_RemoveCompositeTrait);
  CheckEditing("(Array)", Data_AddArrayTrait, Data_HasArrayTrait, Data_RemoveArrayTrait);
  const Handle source = Record({{".x", 2}});
  // A unit trait names its value by a handle and a path, here the 2 at "x". The cast passes a raw
  // pointer, because arguments go by value and a Handle can't be copied; `source` stays the owner.
  CheckEditing("(j) = 2", Data_AddUnitTrait, Data_HasUnitTrait, Data_RemoveUnitTrait,
               static_cast<DataUnitHandle*>(source), "x");
}

TEST(Traits, ValuesComeInOrderAndNamesAreTakenAsTheyAre) {
  const Handle unit = Record();
  // An empty name, path characters and a byte that isn't valid UTF-8 must work as plain names,
  // without being parsed.
  for (const char* name : {"", "a.b^c", "\xFF"}) {
    EXPECT_EQ(Ask(Data_HasTrait, unit, "", name), 0);
    for (const uint32_t value : {7, 3})
      EXPECT_OK(Data_AddDWordTrait(unit, "", name, value, nullptr));
    EXPECT_EQ(Ask(Data_HasTrait, unit, "", name), 1);
    uint32_t* values = nullptr;
    ASSERT_EQ(Ask(Data_GetDWordTraitValues, unit, "", name, &values), 2);
    // The values went in as 7, 3 and come out as 3, 7, so the order is by value and not by
    // insertion.
    EXPECT_EQ(std::vector(values, values + 2), (std::vector<uint32_t>{3, 7}));
    EXPECT_OK(Data_FreeDWordArray(values));
  }
}

TEST(Traits, TestsIgnoreTheTraitsOfATraitButRemovalsDoNot) {
  const Handle tree = Record({{".five", 5}});
  EXPECT_OK(Data_AddNilTrait(tree, "five", "inner", nullptr));
  // The trait's value is the 5 at "five" together with the nil trait "inner" that it bears.
  EXPECT_OK(Data_AddUnitTrait(tree, "", "k", tree, "five", nullptr));
  // Removal compares the traits too. A bare 5 doesn't match, and the call succeeds without
  // removing anything, as the next line shows.
  EXPECT_OK(Data_RemoveDWordTrait(tree, "", "k", 5, nullptr));
  EXPECT_EQ(Ask(Data_HasDWordTrait, tree, "", "k", 5), 1);
  // Here the value comes from the tree itself and bears "inner", so it matches and the trait goes.
  EXPECT_OK(Data_RemoveUnitTrait(tree, "", "k", tree, "five", nullptr));
  EXPECT_EQ(Ask(Data_HasTrait, tree, "", "k"), 0);
}

TEST(Traits, CopyingAddsWhatTheTargetLacks) {
  const Handle tree = Sample();
  // The target already has one of the two "twice" values. Copying adds "t" and the 1, and must not
  // store the 2 again.
  EXPECT_OK(Data_AddDWordTrait(tree, "list.0.x", "twice", 2, nullptr));
  EXPECT_OK(Data_CopyTraits(tree, "list.0.x", tree, "a", nullptr));
  // Source and target are one unit here, and the copy must leave it unchanged.
  EXPECT_OK(Data_CopyTraits(tree, "a", tree, "a", nullptr));
  EXPECT_EQ(Show(tree, "list.0.x"), "(j) = 2 [t (NIL)] [twice (j) = 1] [twice (j) = 2]");
  EXPECT_EQ(Show(tree, "a"), Show(Sample(), "a"));
}

TEST(Traits, FailuresComeInOrderAndChangeNothing) {
  const Handle tree = Sample();
  // Both the path and the name are bad. The path is reported, so it is looked up before the name
  // is checked.
  EXPECT_EQ(Ask(Data_HasTrait, tree, "none", nullptr), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Ask(Data_CountTraitValues, tree, "a", nullptr), DATA_ERROR_GENERAL);
  // A null string is refused before the missing path is noticed.
  EXPECT_EQ(Ask(Data_HasStringTrait, tree, "none", "k", nullptr), DATA_ERROR_GENERAL);
  // The target comes first in the arguments and is looked up first; the source "list.1" would have
  // given an out of range code.
  EXPECT_EQ(Data_CopyTraits(tree, "none", tree, "list.1", nullptr), DATA_ERROR_BRANCH_NOT_FOUND);

  // Each family has its own answer to a value that isn't there.
  EXPECT_EQ(Ask(Data_HasUnitTrait, tree, "a", "k", tree, "none"), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_AddUnitTrait(tree, "a", "k", tree, "none", nullptr), DATA_ERROR_NULL_UNIT);
  EXPECT_EQ(Data_RemoveUnitTrait(tree, ".a", "k", tree, "none", nullptr), DATA_ERROR_BRANCH_NOT_FOUND);

  // And its own moment to notice a null name.
  EXPECT_EQ(Ask(Data_HasUnitTrait, tree, "a", nullptr, tree, "list.1"), DATA_ERROR_GENERAL);
  // "list.1" fails during the lookup of the value, before the name is looked at. "none" on the
  // next line merely finds no unit, so there the null name is reported, ahead of the missing
  // value.
  EXPECT_EQ(Data_AddUnitTrait(tree, "a", nullptr, tree, "list.1", nullptr), DATA_ERROR_OUT_OF_RANGE);
  EXPECT_EQ(Data_AddUnitTrait(tree, "a", nullptr, tree, "none", nullptr), DATA_ERROR_GENERAL);
  // Removal treats a missing value as a failed lookup, so the null name is never reached.
  EXPECT_EQ(Data_RemoveUnitTrait(tree, ".a", nullptr, tree, "none", nullptr), DATA_ERROR_BRANCH_NOT_FOUND);
  EXPECT_EQ(Show(tree), Show(Sample()));
}

}  // namespace
}  // namespace Testing
