/*
 * Checks the operations that combine two trees: diff, merge and consolidation, in the forms that
 * fill an output handle and those that write back into a path. Results are compared as dumps, and
 * failing calls are checked for both their code and what they leave behind. The last test is about
 * which paths may be written to.
 */
#include "tests/dll/support.h"

namespace Testing {
namespace {

TEST(TwoTrees, ADiffCarriesAChangeFromOnePathToAnother) {
  // The branches cover a value that stays, one that goes, one that changes from 3 to 4 and one
  // that is added. "other" lies outside the compared path.
  const Handle before = Record({{".old.same", 1}, {".old.gone", 2}, {".old.changed", 3}, {".other", 9}});
  const Handle after = Record({{".new.same", 1}, {".new.changed", 4}, {".new.added", 5}});
  Handle diff;
  Handle merged;
  EXPECT_OK(Data_Diff(before, "old", after, "new", diff.Out(), nullptr));
  EXPECT_OK(Data_Merge(before, "old", diff, "", merged.Out(), nullptr));
  EXPECT_EQ(Show(merged), Show(after, "new"));

  // Only the branch at ".old" is replaced by the merge, so "other" must still be 9.
  EXPECT_OK(Data_InplaceMerge(before, ".old", diff, "", nullptr));
  EXPECT_EQ(Show(before), "(Composite) old " + Show(after, "new") + " other (j) = 9");
}

TEST(TwoTrees, ConsolidationLaysTheSecondOverTheFirst) {
  // Only `b` is in both branches: the result takes its 3 from "over" and keeps the 1 of `a` from
  // "base".
  Handle tree = Record({{".base.a", 1}, {".base.b", 2}, {".over.b", 3}});
  Handle result;
  EXPECT_OK(Data_Consolidate(tree, "base", tree, "over", result.Out(), nullptr));
  EXPECT_EQ(Show(result), "(Composite) a (j) = 1 b (j) = 3");
  EXPECT_OK(Data_InplaceConsolidate(tree, ".base", tree, "over", nullptr));
  EXPECT_EQ(Show(tree, "base"), Show(result));

  // One handle in all three roles.
  EXPECT_OK(Data_Consolidate(tree, "over", tree, "over", tree.Out(), nullptr));
  EXPECT_EQ(Show(tree), "(Composite) b (j) = 3");
}

TEST(TwoTrees, ConsolidationIntoAnEmptyHandleReadsNothingOfIt) {
  const Handle empty = EmptyHandle();
  Handle result;
  // An empty base has nothing to look up, so the path "anything" causes no error and the result is
  // the second operand.
  EXPECT_OK(Data_Consolidate(empty, "anything", Sample(), "a", result.Out(), nullptr));
  EXPECT_EQ(Show(result), Show(Sample(), "a"));
  // In a path for writing, '^' is an ordinary character, and the root gets a property that is
  // named "x^y".
  EXPECT_OK(Data_InplaceConsolidate(empty, ".x^y", Sample(), "a.b", nullptr));
  EXPECT_EQ(Show(empty), "(Composite) x^y (j) = 1");
}

TEST(TwoTrees, FailuresComeInOrderAndLeaveTheResultAsItWas) {
  const Handle tree = Sample();
  const Handle empty = EmptyHandle();
  // Many rows hold two faults, and the expected code tells which is noticed first. In "path b
  // before path a", "none" would give another code than "list.1", so out of range means that b was
  // looked up first.
  const struct {
    const char* what;
    decltype(&Data_Diff) operation;
    DataUnitRef a, b;
    DataErrorCode code;
  } cases[] = {
      {"empty a before the paths", Data_Diff, {empty, ""}, {tree, "none"}, DATA_ERROR_GENERAL},
      {"empty b before the paths", Data_Merge, {tree, "none"}, {empty, ""}, DATA_ERROR_GENERAL},
      {"null b", Data_Diff, {tree, "none"}, {nullptr, ""}, DATA_ERROR_GENERAL},
      {"path b before path a", Data_Diff, {tree, "none"}, {tree, "list.1"}, DATA_ERROR_OUT_OF_RANGE},
      {"no diff", Data_Merge, {tree, ""}, {tree, ""}, DATA_ERROR_MERGE_FAILED},
      {"null base", Data_Consolidate, {nullptr, ""}, {tree, "none"}, DATA_ERROR_GENERAL},
      {"empty source", Data_Consolidate, {tree, "none"}, {empty, ""}, DATA_ERROR_GENERAL},
      {"source before base", Data_Consolidate, {tree, "none"}, {tree, "list.1"}, DATA_ERROR_OUT_OF_RANGE},
      {"composite over number", Data_Consolidate, {tree, "a.b"}, {tree, "a"}, DATA_ERROR_TYPE_MISMATCH},
  };
  for (const auto& [what, operation, a, b, code] : cases) {
    SCOPED_TRACE(what);
    Handle fresh;
    Handle reused = DWords({7});
    // A null output gives the general error even in rows with another code, so it is checked ahead
    // of the operands.
    EXPECT_EQ(operation(a.handle, a.path, b.handle, b.path, nullptr, nullptr), DATA_ERROR_GENERAL);
    EXPECT_EQ(operation(a.handle, a.path, b.handle, b.path, fresh.Out(), nullptr), code);
    EXPECT_EQ(operation(a.handle, a.path, b.handle, b.path, reused.Out(), nullptr), code);
    // A null handle would make this call fail. The answer 0 shows that a failed operation still
    // puts an empty handle into a null output.
    EXPECT_EQ(Ask(Data_HasValue, fresh, ""), 0);
    EXPECT_EQ(Show(reused), "(Array) 0 (j) = 7");
  }
}

TEST(WriteBack, NeedsAPathThatNamesOnePlaceInBothForms) {
  const Handle tree = Sample();
  EXPECT_OK(Data_SetNilValue(tree, ".a&d;&d;b", nullptr));  // What ".a..b" finds as a lookup path.
  const std::string before = Show(tree);

  // Writing back reads the branch by lookup rules and stores it by put rules, so both must lead to
  // the same place. "a.b" lacks the leading dot, and ".a^b" means a trait in one form and a
  // property called "a^b" in the other.
  const std::pair<const char*, DataErrorCode> cases[] = {
      {"a.b", DATA_ERROR_GENERAL},   {".", DATA_ERROR_GENERAL},         {".a^b", DATA_ERROR_GENERAL},
      {".a..b", DATA_ERROR_GENERAL}, {".list.0.x", DATA_ERROR_GENERAL}, {".list.0", DATA_ERROR_TYPE_MISMATCH},
  };
  for (const auto& [path, code] : cases) {
    SCOPED_TRACE(path);
    Handle diff;
    // The diff accepts these paths, so the refusals below come from the writing side.
    EXPECT_OK(Data_Diff(tree, path, tree, path, diff.Out(), nullptr));
    EXPECT_EQ(Data_InplaceMerge(tree, path, diff, "", nullptr), code);
    EXPECT_EQ(Data_InplaceConsolidate(tree, path, tree, path, nullptr), code);
    EXPECT_EQ(Data_RemoveNilTrait(tree, path, "t", nullptr), code);
    EXPECT_EQ(Show(tree), before);
  }

  // "&c;" is the escaped '^', as the dump shows. Written so, the path means one property in both
  // forms and the write is allowed.
  const Handle escaped = Record({{".a&c;b.x", 1}});
  EXPECT_OK(Data_InplaceConsolidate(escaped, ".a&c;b", Record({{".x", 2}}), "", nullptr));
  EXPECT_EQ(Show(escaped), "(Composite) a^b (Composite) x (j) = 2");
}

}  // namespace
}  // namespace Testing
