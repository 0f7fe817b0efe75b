#include "ryn/util/const_data_accessor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ryn/tree_forms.h"
#include "tests/support/raised.h"

namespace Ryn::Testing {
namespace {

Tree Pair(const Tree& key, const Tree& value) { return Composite({{"first", key}, {"second", value}}); }

TEST(DataAccessor, FindsAKeyInACompositeOrAnArrayOfPairs) {
  const struct {
    const char* name;
    Tree tree;
    const char* key;
    Outcome expected;
  } cases[] = {
      {"property", Composite({{"a", 1}, {"b", 2}}), "b", 2},
      {"no such property", Composite({{"B", 1}}), "b", NoUnit{}},
      {"first pair of the key", Array("é", Composite({{"second", 0}}), Pair("a", 1), Pair("é", 2), Pair("é", 3)), "é",
       2},
      {"even if it has no value", Array(Composite({{"first", "a"}}), Pair("a", 1)), "a", NoUnit{}},
      {"a key of another kind is not its text", Array(Pair(1, 2)), "1", NoUnit{}},
      {"but empty", Array(Composite({{"second", 0}}), Pair(1, 2)), "", 2},
      {"no container", Tree("a").With("a", 1), "a", NoUnit{}},
  };
  for (const auto& c : cases) {
    const View::Unit* found = FindElementByKey(c.tree.Get(), Title(c.key));
    EXPECT_EQ(found ? Outcome(Tree(*found)) : Outcome(NoUnit{}), c.expected) << c.name;
  }
  EXPECT_EQ(FindElementByKey(nullptr, Title("a")), nullptr);
}

TEST(DataAccessor, StepsDownAndRemembersTheFirstMissingKey) {
  const Tree tree = Composite({{"a", Array(Pair("b", 7))}});
  const ConstDataAccessor root = InitDataAccessor(tree);
  const auto step = [&](const char* first, const char* second) {
    return StepDataAccessor(StepDataAccessor(root, Title(first)), Title(second));
  };
  EXPECT_EQ(Tree(GetDataAccessorUnit(step("a", "b"))), Tree(7));
  EXPECT_EQ(&GetDataAccessorUnit(root), tree.Get());

  const ConstDataAccessor lost = step("é", "a");
  EXPECT_EQ(RaisedBy([&] { EnsureUnitIsValid(lost); }).message, "RYN: Element 'é' cannot be found.");
  EXPECT_EQ(RaisedBy([&] { GetDataAccessorUnit(step("a", "c")); }).message, "RYN: Element 'c' cannot be found.");
}

}  // namespace
}  // namespace Ryn::Testing
