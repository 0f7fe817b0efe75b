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
  const auto find = [](const View::Unit* unit, const char* key) {
    Outcome found = NoUnit{};
    bool lent = false;
    auto keep = MakeProcessor<const View::Unit>([&](const View::Unit& element) {
      found = Tree(element);
      lent = true;
    });
    EXPECT_EQ(FindElementByKey(unit, Title(key), keep), lent);
    return found;
  };
  InEachForm([&](Form& form) {
    for (const auto& c : cases)
      EXPECT_EQ(find(&form.Show(c.tree), c.key), c.expected) << c.name;
  });
  EXPECT_EQ(find(nullptr, "a"), Outcome(NoUnit{}));
}

TEST(DataAccessor, StepsDownAndRemembersTheFirstMissingKey) {
  InEachForm([&](Form& form) {
    const View::Unit& tree = form.Show(Composite({{"a", Array(Pair("b", 7))}}));
    const ConstDataAccessor root = InitDataAccessor(tree);
    int steps = 0;
    const auto step = [&](const char* first, const char* second, auto use) {
      StepDataAccessor(root, Title(first), [&](const ConstDataAccessor& once) {
        StepDataAccessor(once, Title(second), [&](const ConstDataAccessor& twice) {
          ++steps;
          use(twice);
        });
      });
    };
    step("a", "b", [](const ConstDataAccessor& found) { EXPECT_EQ(Tree(GetDataAccessorUnit(found)), Tree(7)); });
    EXPECT_EQ(&GetDataAccessorUnit(root), &tree);

    step("é", "a", [](const ConstDataAccessor& lost) {
      EXPECT_EQ(RaisedBy([&] { EnsureUnitIsValid(lost); }).message, "RYN: Element 'é' cannot be found.");
    });
    step("a", "c", [](const ConstDataAccessor& lost) {
      EXPECT_EQ(RaisedBy([&] { GetDataAccessorUnit(lost); }).message, "RYN: Element 'c' cannot be found.");
    });
    EXPECT_EQ(steps, 3);
  });
}

}  // namespace
}  // namespace Ryn::Testing
