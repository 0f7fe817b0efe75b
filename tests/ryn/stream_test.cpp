#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_builder.h"
#include "ryn/util/hierarchy_walk.h"
#include "ryn/util/serialize.h"
#include "ryn/util/stream_reader.h"
#include "ryn/util/stream_writer.h"
#include "tests/ryn/tree_forms.h"
#include "tests/support/raised.h"
#include "tests/support/random_trees.h"

namespace Ryn::Testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Pairs of lower-case hexadecimal digits are bytes, and a capital letter is the tag that it spells.
Bytes Parse(std::string_view text) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z')
      bytes.push_back(text[i]);
    else if (text[i] != ' ')
      bytes.push_back(std::stoi(std::string(text.substr(i++, 2)), nullptr, 16));
  }
  return bytes;
}

Bytes Write(const View::Unit& unit) {
  Bytes bytes;
  Util::SerializeUnit(unit, bytes);
  return bytes;
}

// Reads from a block of exactly that size, so that a sanitizer sees one byte too many.
Outcome Read(std::span<const unsigned char> bytes, Construction::UnitFactory& factory = Factory()) {
  const Bytes exact(bytes.begin(), bytes.end());
  return OutcomeOf([&] { return Util::DeserializeUnit(exact, factory); });
}

Raised Corrupted(std::span<const unsigned char> bytes, std::size_t position) {
  std::string message = "RYN: Unit object '";
  for (const unsigned char byte : bytes)
    message += {"0123456789abcdef"[byte / 16], "0123456789abcdef"[byte % 16]};
  message += "' is corrupted at position '" + std::to_string(position) + "'.";
  return {0xFA0021, Thrown::PlainError, message, "Follow", 251, 0x351351f36518c665, false};
}

Raised RaisedByReading(std::span<const unsigned char> bytes) {
  const Bytes exact(bytes.begin(), bytes.end());
  return RaisedBy([&] { Util::DeserializeUnit(exact, Factory()); });
}

class Collector final : public Util::BinaryDataConsumer {
 public:
  void Consume(const void* data, std::uint32_t count) override {
    std::copy_n(static_cast<const unsigned char*>(data), count, std::back_inserter(bytes));
  }

  Bytes bytes;
};

struct Sample {
  Tree tree;
  const char* bytes;
};

std::vector<Sample> Samples() {
  const Kind::Error error = Common::MakeErrorWide(0xFA000F, u"No", {0x1234, "f", "Get", 9});
  return {
      {Nil(), "55 00 45"},
      {Array(), "55 41 45"},
      {Composite(), "55 43 45"},
      {Composite({{"id", Word(7)}}).With("k"),
       "55 43 50 0d 04000000 6900 6400 55 04 0700 45 54 0d 02000000 6b00 55 00 45 45"},
      {Array(false, true), "UA U 01 00 E U 01 01 E E"},
      {Byte(0xFE), "U 02 fe E"},
      {SByte(-128), "U 03 80 E"},
      {Word(0x8102), "U 04 0281 E"},
      {SWord(-2), "U 05 feff E"},
      {0x81020304u, "U 06 04030281 E"},
      {SDWord(-3), "U 07 fdffffff E"},
      {QWord(0x8102030405060708), "U 08 0807060504030281 E"},
      {SQWord(-4), "U 09 fcffffffffffffff E"},
      {Array(1.0, -0.0), "UA U 0a 000000000000f03f E U 0a 0000000000000080 E E"},
      {Array(Blob(), Blob({'E', 0, 0xFF})), "UA U 0b 00000000 E U 0b 03000000 4500ff E E"},
      {Value(Kind::Guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}),
       "U 0c 04030201 0605 0807 090a0b0c0d0e0f10 E"},
      {"", "U 0d 00000000 E"},
      {Value(Kind::String{u'a', 0, 0xD800, 0x20AC}), "U 0d 08000000 6100 0000 00d8 ac20 E"},
      {Error(0), "U 0e 01000000 01 E"},
      {Value(error),
       "U 0e 4d000000 01 0f00fa00 3412000000000000 4e6f00 246d6f64756c6500 A 72796e5f676c786136345f3436323500"
       "2466696c6500 A 6600 2466756e6300 A 47657400 246c696e6500 N 0900000000000000 00 E"},
      {Composite({{"é\U0001F600", Nil()}, {"z", Nil()}, {"", Nil()}}),
       "UC P 0d 00000000 U00E P 0d 02000000 7a00 U00E P 0d 06000000 e900 3dd8 00de U00E E"},
      {Array(Nil().With("e")).With("t", Byte(2)).With("t", Byte(1).With("u")).With("s"),
       "UA U00 T 0d 02000000 6500 U00E E T 0d 02000000 7300 U00E"
       "T 0d 02000000 7400 U 0201 T 0d 02000000 7500 U00E E T 0d 02000000 7400 U 0202 E E"},
  };
}

TEST(Stream, MatchesBytesWrittenByHand) {
  InEachForm([](Form& form) {
    for (const Sample& sample : Samples()) {
      const Bytes bytes = Parse(sample.bytes);
      EXPECT_EQ(Write(form.Show(sample.tree)), bytes) << sample.bytes;
      EXPECT_EQ(Read(bytes, form.GetFactory()), Outcome(sample.tree)) << sample.bytes;
    }
  });
}

// Equality can't tell these from other values; the bytes can.
TEST(Stream, KeepsNaNPayloadsSignedZerosAndErrorMessages) {
  std::vector<Sample> samples = Samples();
  samples.push_back({std::bit_cast<double>(0xFFF0000000000123ULL), "U 0a 230100000000f0ff E"});
  for (const Sample& sample : samples)
    EXPECT_EQ(Write(std::get<Tree>(Read(Parse(sample.bytes)))), Parse(sample.bytes)) << sample.bytes;
}

TEST(Stream, ReadingWhatWasWrittenGivesAnEqualTree) {
  for (std::uint32_t seed = 0; seed < 500 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    const Tree tree = RandomTrees(seed, {.depth = 4, .propertyNames = {"", "a", "é", std::string(300, 'x')}}).Next();
    InEachForm([&](Form& form) { EXPECT_EQ(Read(Write(form.Show(tree)), form.GetFactory()), Outcome(tree)); });
  }
}

TEST(StreamWriter, AppendsToWhatTheVectorHolds) {
  Bytes bytes = {1, 2};
  Util::SerializeUnit(Nil(), bytes);
  EXPECT_EQ(bytes, Parse("0102 U00E"));
}

TEST(StreamWriter, ReplacesBytesOfANameThatAreNotUtf8) {
  EXPECT_EQ(Write(Nil().With("a\xFF")), Parse("U00 T 0d 04000000 6100 fdff U00E E"));
}

// Asks the check that every counted value passes, as a real value of this size takes many seconds to make.
TEST(StreamWriter, RefusesFourGibibytes) {
  EXPECT_EQ(Util::ToStreamCount(0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(CodeRaisedBy([] { Util::ToStreamCount(0x100000000); }), 0xFA000Fu);
}

TEST(HierarchyWalk, GuideDecidesAtEveryUnit) {
  class TraitsThenBareValue final : public Util::TraitValueGuide {
    void Choose(Util::TraitValueCrossroad& crossroad) override {
      crossroad.WalkTraits();
      crossroad.WalkValue(false);
    }
  } guide;
  Collector collector;
  Util::BinaryDataProvider writer(collector);
  Util::WalkUnitHierarchy(Composite({{"a", 1}}).With("t", Array(2).With("u")), guide, writer);
  EXPECT_EQ(collector.bytes, Parse("U T 0d 02000000 7400 U T 0d 02000000 7500 U00E A E C E"));
}

TEST(StreamReader, ReplaysItemsInAnyOrder) {
  const Bytes bytes = Parse("E E 0201 0202 P 0d 02000000 6100 T 0d 00000000 C A U U");
  Collector collector;
  Util::BinaryDataProvider writer(collector);
  Util::BlobWalkingRoute(bytes).Follow(writer);
  EXPECT_EQ(collector.bytes, bytes);
}

TEST(StreamReader, TakesWhatTheWriterNeverWrites) {
  const struct {
    const char* name;
    const char* bytes;
    Outcome expected;
  } cases[] = {
      {"any byte but 0 is true", "U 0102 E", true},
      {"an odd last byte of a string is skipped", "UA U 0d 03000000 6100 ff E U 0d 01000000 ff E E", Array("a", "")},
      {"a name's tag is not examined", "UC P ff 02000000 6100 U00E E", Composite({{"a", Nil()}})},
      {"a name ends at its first zero", "U00 T 0d 07000000 6100 0000 6200 ff U00E E", Nil().With("a")},
      {"a damaged error is no error", "UA U 0e 03000000 01ffff E U 0e 00000000 E E", Array(Error(0), Error(0))},
      {"beginnings don't count", "A 0201 E UUU 0202 E E", Array(Byte(1), Byte(2))},
      {"properties out of order", "UC P 0d 02000000 6200 U00E P 0d 02000000 6100 U00E E",
       Composite({{"a", Nil()}, {"b", Nil()}})},
      {"the last root wins", "UA U00E E U 0202 E", Byte(2)},
      {"an unfinished root doesn't", "U 0201 E U 0202", Byte(1)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Read(Parse(c.bytes)), c.expected) << c.name;
}

TEST(StreamReader, ReportsEveryByteThatIsNoTag) {
  for (int byte = 0x0F; byte <= 0xFF; ++byte) {
    if (std::string_view("ACEPTU").find(static_cast<char>(byte)) != std::string_view::npos)
      continue;
    const Bytes bytes = {'U', 0, 'E', static_cast<unsigned char>(byte), 'E'};
    EXPECT_EQ(RaisedByReading(bytes), Corrupted(bytes, 3));
  }
  EXPECT_EQ(RaisedByReading(Parse("55 ff 45")).message, "RYN: Unit object '55ff45' is corrupted at position '1'.");
}

TEST(StreamReader, ReportsACountBeyondTheInputAtItsTag) {
  for (const std::string item : {"0b", "0d", "0e", "P 0d", "T 0d"}) {
    for (const char* count : {"04000000", "ffffff7f", "fcffffff", "ffffffff"}) {
      const Bytes bytes = Parse("UC" + item + count + "0000 E");
      EXPECT_EQ(RaisedByReading(bytes), Corrupted(bytes, 2));
    }
  }
}

TEST(StreamReader, EveryTruncationGivesNoUnitOrNamesTheCutItem) {
  std::vector<std::string> items = {"U", "C", "P 0d 04000000 6100 6200", "U", "A"};
  for (const char* value : {"00", "0101", "0202", "0303", "04 0400", "05 0500", "06 06000000", "07 07000000",
                            "08 0800000000000000", "09 0900000000000000", "0a 000000000000f03f", "0b 02000000 4545",
                            "0c 000102030405060708090a0b0c0d0e0f", "0d 04000000 6100 6200", "0e 01000000 01"})
    items.insert(items.end(), {"U", value, "E"});
  items.insert(items.end(), {"E", "T 0d 02000000 6b00", "U", "00", "E", "E"});

  Bytes bytes;
  for (const std::string& item : items) {
    const std::size_t start = bytes.size();
    for (const unsigned char byte : Parse(item)) {
      if (bytes.size() == start)
        EXPECT_EQ(Read(bytes), Outcome(NoUnit{})) << start;
      else
        EXPECT_EQ(RaisedByReading(bytes), Corrupted(bytes, start));
      bytes.push_back(byte);
    }
  }
  EXPECT_EQ(Write(std::get<Tree>(Read(bytes))), bytes);
}

}  // namespace
}  // namespace Ryn::Testing
