/*
 * Builds error chains byte by byte in their serialized form, so that the tests can choose codes,
 * order of parameters and repeated names freely, then checks how such errors compare and hash.
 * Small helpers write one parameter or one record each, and joined records become a chain whose
 * first record is the outermost error. Order answers -1, 0 or 1 for two chains; HashOf is held
 * against it, since errors that compare as equal must hash alike. Table cases pin single rules,
 * and random lists and a very long chain cover what a table can't.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/error_builder.h"
#include "common/flat_error.h"
#include "ryn/object.h"
#include "ryn/util/compare.h"
#include "ryn/util/unit_hash.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {
namespace {

// Pieces of the flat form, the only way to give a record parameters of one's choice.

template <class T>
std::string Bytes(T number) {
  // The explicit length keeps the zero bytes that most numbers contain. The bytes stand in the
  // machine's own order.
  return {reinterpret_cast<const char*>(&number), sizeof number};
}

// A zero byte ends the name and a letter gives the kind of value. The number always takes eight
// bytes, so it needs no end mark: Integer("n", 5) is 1 + 1 + 1 + 8 = 11 bytes.
std::string Integer(const std::string& name, std::int64_t value) { return name + '\0' + 'N' + Bytes(value); }
// The value runs to its closing zero byte, so neither it nor the name may contain one.
std::string Text(const std::string& name, const std::string& value) { return name + '\0' + 'A' + value + '\0'; }
std::string Wide(const std::string& name, const std::string& value) { return name + '\0' + 'W' + value + '\0'; }

// With no parameters a record is 4 + 8 + 1 + 1 = 14 bytes. Records carry no count or link: writing
// one right after another makes the second the reason of the first.
std::string Record(std::uint32_t code, const std::string& parameters = "") {
  return Bytes(code) + Bytes(std::uint64_t{0}) + '\0' + parameters + '\0';
}

Common::Error Chain(const std::string& records) {
  const std::string form = '\x01' + records;
  return Common::DeserializeErrorChain(std::vector<unsigned char>(form.begin(), form.end()));
}

int Order(const Common::Error& left, const Common::Error& right) {
  return Util::CompareErrors(ComplexValueHolder<Kind::Error>(left), ComplexValueHolder<Kind::Error>(right));
}

std::optional<std::uint64_t> HashOf(const Common::Error& error) { return Util::HashUnitValue(Value(error)); }

TEST(CompareErrors, OrdersByCodesInwardsAndThenByParametersOutwards) {
  // The code stays 1, so that only parameters or the length of the chain can decide.
  const auto with = [](const std::string& parameters) { return Record(1, parameters); };
  const std::string a = Text("a", "a");
  const std::string b = Text("a", "b");
  // Several cases set a tempting wrong rule against the right one. "é" starts with byte 0xC3 in
  // UTF-8, above 'z' at 0x7A, but would come first if bytes were signed. The wide unit 0x0100 has
  // the low byte 0x00 and so sorts before 'a', 0x0061, though it is the greater number. "names in
  // list order" has the longer list as the lesser, as b against c decides before any count.
  const struct {
    const char* name;
    std::string lesser, greater;
  } cases[] = {
      {"no error", "", Record(1)},
      {"unsigned codes", Record(1) + Record(9), Record(0x80000000)},
      {"no reason", with(b), with(a) + Record(1)},
      {"inner codes before parameters", with(b) + with(b) + Record(1), with(a) + with(a) + Record(2)},
      {"inner parameters first", with(b) + with(a) + Record(1), with(a) + with(b) + Record(1)},
      {"outer parameters last", with(a) + with(a), with(b) + with(a)},
      {"no parameters", with(""), with(Integer("a", 0))},
      {"fewer parameters", with(a), with(a + Integer("b", 0))},
      {"names in list order", with(a + Text("b", "z") + Text("z", "")), with(a + Text("c", "a"))},
      {"names as unsigned bytes", with(Integer("z", 0)), with(Integer("é", 0))},
      {"a name's prefix", with(a + Integer("z", 0)), with(Text("a!", "a"))},
      {"a value before the next name", with(a + Integer("z", 0)), with(b)},
      {"the greater integer first", with(Integer("n", 5)), with(Integer("n", -7))},
      {"an integer before a text", with(Integer("n", 5)), with(Text("n", ""))},
      {"a text before a wide text", with(Text("n", "z")), with(Wide("n", ""))},
      {"texts by unsigned bytes", with(Text("n", "zzz")), with(Text("n", "é"))},
      {"the longer wide text first", with(Wide("n", "zzz")), with(Wide("n", "aa"))},
      {"a wide text's last unit", with(Wide("n", "abc")), with(Wide("n", "abd"))},
      {"a wide unit's low byte first", with(Wide("n", "\u0100")), with(Wide("n", "a"))},
      {"a repeated name by its first value", with(Text("r", "a") + Text("r", "z")),
       with(Text("r", "b") + Text("r", "a"))},
      {"past a repeat that answers alike", with(Text("r", "a") + Text("r", "z") + Integer("n", 5)),
       with(Text("r", "a") + Text("r", "b") + Integer("n", -7))},
      {"past a repeat further back", with(a + Text("r", "") + Text("a", "z") + Text("s", "a")),
       with(a + Text("r", "") + Text("a", "b") + Text("s", "b"))},
      {"a repeat in one list only", with(a + Text("a", "z")), with(a + Text("b", ""))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Order(Chain(c.lesser), Chain(c.greater)), -1) << c.name;
    EXPECT_EQ(Order(Chain(c.greater), Chain(c.lesser)), 1) << c.name;
    // Each side is parsed separately, so 0 can't come from comparing one object with itself.
    EXPECT_EQ(Order(Chain(c.lesser), Chain(c.lesser)), 0) << c.name;
    // Parameters count in the hash too, so that errors of one code needn't share a bucket.
    EXPECT_NE(HashOf(Chain(c.lesser)), HashOf(Chain(c.greater))) << c.name;
  }
}

// Only a name's first value counts, wherever the name comes again and whatever it holds there.
TEST(CompareErrors, RepeatedNamesAnswerTheirFirstValue) {
  const struct {
    const char* name;
    std::string left, right;
  } cases[] = {
      {"at once", Text("r", "a") + Text("r", "z"), Text("r", "a") + Integer("r", 3)},
      {"further on", Text("r", "a") + Text("s", "") + Wide("r", "z"), Text("r", "a") + Text("s", "") + Text("r", "b")},
      {"again and again", Text("r", "a") + Text("r", "b") + Text("r", "c"),
       Text("r", "a") + Text("r", "c") + Text("r", "b")},
  };
  for (const auto& c : cases) {
    const Common::Error left = Chain(Record(1, c.left));
    const Common::Error right = Chain(Record(1, c.right));
    EXPECT_EQ(Order(left, right), 0) << c.name;
    EXPECT_EQ(Order(right, left), 0) << c.name;
    EXPECT_EQ(HashOf(left), HashOf(right)) << c.name;
  }
}

// Random lists with repeated names, against the same lists with each name's first value written at every place of the
// name, where what lies at a place is what it answers.
TEST(CompareErrors, OrderRandomRepeatsAsTheirFirstValues) {
  std::mt19937 engine(3);
  const auto below = [&](std::size_t bound) { return engine() % bound; };
  const std::string names[] = {"a", "b", "c"};
  // Made with an empty name, each value starts at the zero byte that ends a name, so that putting
  // any name in front gives a whole parameter.
  const std::string values[] = {Text("", "x"), Text("", "y"), Integer("", 1), Integer("", 2), Wide("", "x")};
  using List = std::vector<std::pair<std::string, std::string>>;
  const auto randomList = [&] {
    // Up to six entries share three names, so a list of four or more is sure to repeat one.
    List list(below(7));
    for (auto& [name, value] : list) {
      name = names[below(3)];
      value = values[below(5)];
    }
    return list;
  };
  const auto record = [](const List& list) {
    std::string parameters;
    for (const auto& [name, value] : list)
      parameters += name + value;
    return Chain(Record(1, parameters));
  };
  // Works on its own copy. The first entry of a name finds itself and never changes, so later ones
  // can still copy from it: a=x, b=1, a=y becomes a=x, b=1, a=x.
  const auto firstValues = [](List list) {
    for (auto place = list.begin(); place != list.end(); ++place)
      place->second = std::ranges::find(list, place->first, &List::value_type::first)->second;
    return list;
  };
  for (int round = 0; round < 2000 && !HasFailure(); ++round) {
    const List left = randomList();
    List right = below(2) == 0 ? randomList() : left;
    // Equal lists would test little, so one value is drawn anew. It may land on a repeat that
    // doesn't count, or come out the same, and then both sides must still agree on 0.
    if (!right.empty() && right == left)
      right[below(right.size())].second = values[below(5)];
    EXPECT_EQ(Order(record(left), record(right)), Order(record(firstValues(left)), record(firstValues(right))))
        << "round " << round;
  }
}

TEST(CompareErrors, IgnoresMessagesLocationsAndWhateverIsBehindCodeZero) {
  const Common::Error traced = Common::MakeTracedError(1, u"one", {1, "one.cpp", "One", 1});
  const Common::Error other = Common::MakeTracedError(1, u"two", {2, "two.cpp", "Two", 2});
  EXPECT_EQ(Order(traced, other), 0);
  EXPECT_EQ(Order(traced, Common::DeserializeErrorChain(Common::SerializeErrorChain(other))), 0);
  // Sharing a code isn't enough to be equal: the traced error sorts after the plain one.
  EXPECT_EQ(Order(traced, MakeError(1)), 1);

  Common::Error zero = Common::MakeTracedError(0, u"", {});
  // The reason has code 1, which would make this error the greater one if the comparison went on
  // past code zero.
  Common::AttachReason(zero, traced);
  EXPECT_EQ(Order(zero, {}), 0);
  EXPECT_EQ(Order({}, zero), 0);
  EXPECT_EQ(Order(zero, Common::MakeTracedError(0, u"", {})), 0);

  // Equal errors hash alike.
  EXPECT_EQ(HashOf(traced), HashOf(other));
  EXPECT_EQ(HashOf(traced), HashOf(Common::DeserializeErrorChain(Common::SerializeErrorChain(other))));
  EXPECT_EQ(HashOf(zero), HashOf({}));
}

// The chains differ only in their innermost record, behind 200,000 equal ones, so the answer needs
// a walk to the very end. One nested call per record could exhaust the stack here.
TEST(CompareErrors, TakesAChainOfAnyLength) {
  std::string records;
  for (int i = 0; i < 200'000; ++i)
    records += Record(1);
  EXPECT_EQ(Order(Chain(records + Record(1, Text("a", "a"))), Chain(records + Record(1, Text("a", "b")))), -1);
}

}  // namespace
}  // namespace Ryn::Testing
