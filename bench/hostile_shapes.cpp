#include "bench/hostile_shapes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/tree.h"

namespace Bench {
namespace {

// Five letters that sort as the number does, below 26^5.
std::string NameFor(std::uint32_t number) {
  std::string name(5, 'a');
  for (auto letter = name.rbegin(); letter != name.rend(); ++letter, number /= 26)
    *letter = static_cast<char>('a' + number % 26);
  return name;
}

// Both give distinct numbers below 26^5 for the first 11 million.
std::uint32_t Descending(std::uint32_t i) { return 11'000'000 - i; }
std::uint32_t Scattered(std::uint32_t i) { return static_cast<std::uint32_t>(std::uint64_t{i} * 7919 % 11'000'027); }

// A root of the given kind, filled with items until the stream has the given size.
template <class WriteItem>
Bytes Fill(const char* rootTag, std::size_t size, WriteItem writeItem) {
  StreamWriter out;
  out.Tags("U").Tags(rootTag);
  for (std::uint32_t i = 0; out.bytes.size() < size; ++i)
    writeItem(out, i);
  return std::move(out.Tags("E").bytes);
}

template <std::uint32_t (*Order)(std::uint32_t)>
Bytes Properties(std::size_t size) {
  return Fill("C", size,
              [](StreamWriter& out, std::uint32_t i) { out.Tags("P").String(NameFor(Order(i))).Tags("UCE"); });
}

// One name again and again, each time with one more property in scattered order.
Bytes RevisitedName(std::size_t size) {
  return Fill("C", size, [](StreamWriter& out, std::uint32_t i) {
    out.Tags("P").String("a").Tags("UCP").String(NameFor(Scattered(i))).Tags("U").DWord(i).Tags("EE");
  });
}

Bytes TraitsOfScatteredNames(std::size_t size) {
  return Fill("C", size,
              [](StreamWriter& out, std::uint32_t i) { out.Tags("T").String(NameFor(Scattered(i))).Tags("UCE"); });
}

template <std::uint32_t (*Order)(std::uint32_t)>
Bytes NumberTraits(std::size_t size) {
  return Fill("C", size, [](StreamWriter& out, std::uint32_t i) {
    out.Tags("T").String("k").Tags("U").DWord(Order(i)).Tags("E");
  });
}

Bytes CompositeTraits(std::size_t size) {
  return Fill("C", size, [](StreamWriter& out, std::uint32_t i) {
    out.Tags("T").String("k").Tags("UCP").String("v").Tags("U").DWord(Scattered(i)).Tags("EE");
  });
}

// Traits of one name that are small composites, beside one that has half of the bytes. Each is compared with the
// large one on its way to its place.
Bytes BesideALargeComposite(std::size_t size) {
  StreamWriter out;
  out.Tags("UCT").String("k").Tags("UC");
  for (std::uint32_t i = 0; out.bytes.size() < size / 2; ++i)
    out.Tags("P").String(NameFor(i)).Tags("U").DWord(i).Tags("E");
  out.Tags("E");
  for (std::uint32_t i = 0; out.bytes.size() < size; ++i)
    out.Tags("T").String("k").Tags("UCP").String("z" + NameFor(Scattered(i))).Tags("U").DWord(i).Tags("EE");
  return std::move(out.Tags("E").bytes);
}

// Traits of one name, each a nil with one trait, beside one that bears half of the bytes in a long run of such traits.
// The others come alternately below and above the run, so the long one lies in the middle of the search for the
// place of each.
template <bool Composites>
Bytes BesideALongRun(std::size_t size) {
  using namespace std::string_view_literals;
  StreamWriter out;
  const auto trait = [&](std::uint32_t number) {
    out.Tags("T").String("a");
    if (Composites)
      out.Tags("UCP").String("v").Tags("U").DWord(number).Tags("EE");
    else
      out.Tags("U").DWord(number).Tags("E");
  };
  out.Tags("UCT").String("k").Tags("U\0"sv);
  for (std::uint32_t i = 0; out.bytes.size() < size / 2; ++i)
    trait((1U << 30) + i);
  out.Tags("E");
  for (std::uint32_t i = 0; out.bytes.size() < size; ++i) {
    out.Tags("T").String("k").Tags("U\0"sv);
    trait(i % 2 == 0 ? i / 2 : 0xF0000000U + i / 2);
    out.Tags("E");
  }
  return std::move(out.Tags("E").bytes);
}

Bytes ErrorParameters(std::size_t size) {
  using namespace std::string_view_literals;
  const std::uint32_t code = 1;
  const std::uint64_t lineTag = 1;
  StreamWriter flat;
  flat.Tags("\x01").Raw(&code, sizeof code).Raw(&lineTag, sizeof lineTag).Tags("\0"sv);
  for (std::uint32_t i = 0; flat.bytes.size() < size; ++i)
    flat.Tags(NameFor(Descending(i))).Tags("\0A\0"sv);
  return std::move(StreamWriter().Tags("U").Error(flat.Tags("\0"sv).bytes).Tags("E").bytes);
}

// Every other name, the ones that the other half falls between.
template <std::uint32_t Parity>
Bytes HalfOfTheNames(std::size_t size) {
  return Fill("C", size, [](StreamWriter& out, std::uint32_t i) {
    out.Tags("P").String(NameFor(2 * i + Parity)).Tags("U").DWord(i).Tags("E");
  });
}

struct Shape {
  const char* name;
  Bytes (*make)(std::size_t size);
};

constexpr std::array<Shape, 11> LoadShapes{{
    {"properties in descending order", Properties<Descending>},
    {"properties in scattered order", Properties<Scattered>},
    {"one name again and again, with a property in scattered order", RevisitedName},
    {"traits of scattered names", TraitsOfScatteredNames},
    {"traits of one name, numbers in descending order", NumberTraits<Descending>},
    {"traits of one name, numbers in scattered order", NumberTraits<Scattered>},
    {"traits of one name, composites in scattered order", CompositeTraits},
    {"traits of one name, small composites beside a large one", BesideALargeComposite},
    {"traits that bear a number each, beside one that bears a long run of them", BesideALongRun<false>},
    {"traits that bear a composite each, beside one that bears a long run of them", BesideALongRun<true>},
    {"one error with many parameters", ErrorParameters},
}};

constexpr std::array<std::size_t, 2> Sizes{2 << 20, 16 << 20};

// The consolidation of a tree with another that brings as many new names, each between two of the tree's.
const char* const Consolidation = "a tree and as many new names between its own";

Tree Consolidate(const Tree& base, const Tree& source) {
  return Take<DataUnitHandle>(
      [&](auto out) { return Data_Consolidate(base.get(), "", source.get(), "", out, nullptr); });
}

// The diff from one of the two trees that the consolidation joins to the other: it removes every name of the first and
// adds every name of the second, each of which but the last falls between two of the first's.
const char* const Diff = "a tree and another whose names fall between its own";

Tree MakeDiff(const Tree& from, const Tree& to) {
  return Take<DataUnitHandle>([&](auto out) { return Data_Diff(from.get(), "", to.get(), "", out, nullptr); });
}

Tree ApplyDiff(const Tree& tree, const Tree& diff) {
  return Take<DataUnitHandle>([&](auto out) { return Data_Merge(tree.get(), "", diff.get(), "", out, nullptr); });
}

// The times at the two sizes, and the growth from one to the other.
void PrintTimes(const Results& results, const char* operation, const char* shape,
                const std::array<std::size_t, 2>& sizes = Sizes) {
  std::optional<double> first;
  for (const std::size_t size : sizes) {
    const std::optional<double> time = results.Find(NameOf(operation, shape, std::to_string(size)));
    PrintCell(time ? std::optional(*time / 1e6) : std::nullopt);
    first = first ? first : time;
    if (size == sizes.back())
      PrintCell(first && time ? std::optional(*time / *first) : std::nullopt);
  }
}

// A tree, a hand-made diff for it, and what a count of the merged tree has to give.
struct DiffPair {
  Bytes object;
  Bytes diff;
  int count;
};

// An update of the numbers below some count, in an array. Its diff removes every odd number below twice the count,
// from the greatest down, so half of its removals find nothing. The size is that of the diff. The count is of the
// elements that stay.
DiffPair RemovalUpdate(std::size_t size) {
  using namespace std::string_view_literals;
  const auto mark = [](StreamWriter& out, const char* marker) { out.Tags("T").String(marker).Tags("U\0E"sv); };
  const auto removal = [&](StreamWriter& out, std::uint32_t number) {
    out.Tags("U").DWord(number);
    mark(out, "Removed");
    out.Tags("E");
  };
  StreamWriter sample;
  removal(sample, 0);
  const auto count = static_cast<std::uint32_t>(size / sample.bytes.size());

  StreamWriter object;
  object.Tags("UA");
  for (std::uint32_t i = 0; i < count; ++i)
    object.Tags("U").DWord(i).Tags("E");
  StreamWriter diff;
  diff.Tags("UA");
  mark(diff, "PackedDiff");
  for (std::uint32_t i = 0; i < count; ++i)
    removal(diff, 2 * (count - i) - 1);
  return {std::move(object.Tags("E").bytes), std::move(diff.Tags("E").bytes), static_cast<int>(count - count / 2)};
}

int CountElements(const Tree& tree) {
  int count = 0;
  Check(Data_CountArrayValues(tree.get(), "", &count));
  return count;
}

// A number as the only element of arrays nested this deep.
void Nested(StreamWriter& out, std::uint32_t number, int arrays) {
  for (int level = 0; level < arrays; ++level)
    out.Tags("UA");
  out.Tags("U").DWord(number).Tags("E");
  for (int level = 0; level < arrays; ++level)
    out.Tags("E");
}

// A unit with many numbers as traits of one name, in ascending order, and a diff whose records remove each of them.
// The size is that of the diff. The count is of the traits that stay.
template <int Arrays>
DiffPair TraitRecords(std::size_t size) {
  using namespace std::string_view_literals;
  const auto record = [](StreamWriter& out, std::uint32_t number) {
    out.Tags("T").String("k").Tags("UCT").String("FullDiff").Tags("U\0E"sv);
    out.Tags("P").String("NewValue").Tags("U\0T"sv).String("Removed").Tags("U\0EE"sv);
    out.Tags("P").String("PreviousValue");
    Nested(out, number, Arrays);
    out.Tags("E");
  };
  StreamWriter sample;
  record(sample, 0);
  const auto count = static_cast<std::uint32_t>(size / sample.bytes.size());

  StreamWriter object;
  object.Tags("UC");
  StreamWriter diff;
  diff.Tags("UCT").String("PackedDiff").Tags("U\0E"sv);
  for (std::uint32_t i = 0; i < count; ++i) {
    object.Tags("T").String("k");
    Nested(object, i, Arrays);
    record(diff, i);
  }
  return {std::move(object.Tags("E").bytes), std::move(diff.Tags("E").bytes), 0};
}

// A unit with many traits of one name, small composites, and a diff whose one plain entry for that name acts on each:
// a composite that removes many properties, which none of them has. The size is that of the diff.
DiffPair PlainEntry(std::size_t size) {
  using namespace std::string_view_literals;
  StreamWriter diff;
  diff.Tags("UCT").String("PackedDiff").Tags("U\0E"sv).Tags("T").String("k").Tags("UC");
  std::uint32_t removals = 0;
  for (; diff.bytes.size() < size; ++removals)
    diff.Tags("P").String("w" + NameFor(removals)).Tags("U\0T"sv).String("Removed").Tags("U\0EE"sv);
  diff.Tags("EE");
  StreamWriter object;
  object.Tags("UC");
  for (std::uint32_t i = 0; i < removals; ++i)
    object.Tags("T").String("k").Tags("UCP").String("v").Tags("U").DWord(i).Tags("EE");
  return {std::move(object.Tags("E").bytes), std::move(diff.bytes), static_cast<int>(removals)};
}

// A unit with many traits of one name, and a diff whose one plain entry for that name acts on each, made of as many
// items as there are traits, which change none of them: each trait meets the whole entry in turn, and the work that the
// entry asks for, but for each trait's own part, is done once. The size is that of the diff.
struct EntryForm {
  void (*trait)(StreamWriter& out, std::uint32_t number);  // The unit of one of the object's traits.
  void (*open)(StreamWriter& out);                         // Begins the entry's unit,
  void (*item)(StreamWriter& out, std::uint32_t number);   // adds one of its items,
  void (*close)(StreamWriter& out);                        // and ends it.
  bool mergesToOne;  // Whether the traits that the entry makes are all equal, and stay as one.
};

void Marked(StreamWriter& out, const char* marker) {
  using namespace std::string_view_literals;
  out.Tags("T").String(marker).Tags("U\0E"sv);
}

// A name after those of the traits' units.
std::string LaterName(std::uint32_t number) {
  std::string name = NameFor(number);
  name.insert(name.begin(), 'w');
  return name;
}

void Removal(StreamWriter& out, std::uint32_t number) {
  using namespace std::string_view_literals;
  out.Tags("P").String(LaterName(number)).Tags("U\0"sv);
  Marked(out, "Removed");
  out.Tags("E");
}

void Number(StreamWriter& out, std::uint32_t number) { out.Tags("U").DWord(number).Tags("E"); }

// A composite of one property, a number.
void OneProperty(StreamWriter& out, const char* name, std::uint32_t number) {
  out.Tags("UCP").String(name);
  Number(out, number);
  out.Tags("E");
}

void Small(StreamWriter& out, std::uint32_t number) { OneProperty(out, "v", number); }

void OpenNil(StreamWriter& out) {
  using namespace std::string_view_literals;
  out.Tags("U\0"sv);
}

void Close(StreamWriter& out) { out.Tags("E"); }

// A record for a trait "j" whose previous value no trait has.
void RecordOfNone(StreamWriter& out, std::uint32_t number) {
  using namespace std::string_view_literals;
  out.Tags("T").String("j").Tags("UCP").String("NewValue").Tags("U\0"sv);
  Marked(out, "Removed");
  out.Tags("EP").String("PreviousValue");
  Number(out, 20'000'000 + number);
  Marked(out, "FullDiff");
  out.Tags("E");
}

constexpr EntryForm OtherNames{Number, OpenNil,
                               [](StreamWriter& out, std::uint32_t number) {
                                 using namespace std::string_view_literals;
                                 out.Tags("T").String(LaterName(number)).Tags("U\0E"sv);
                               },
                               Close, true};
constexpr EntryForm Records{[](StreamWriter& out, std::uint32_t number) {
                              using namespace std::string_view_literals;
                              out.Tags("U\0T"sv).String("j");
                              Number(out, number);
                              out.Tags("E");
                            },
                            OpenNil, RecordOfNone, Close, false};
constexpr EntryForm ArrayRemovals{[](StreamWriter& out, std::uint32_t number) {
                                    out.Tags("UA");
                                    Number(out, number);
                                    out.Tags("E");
                                  },
                                  [](StreamWriter& out) { out.Tags("UA"); },
                                  [](StreamWriter& out, std::uint32_t number) {
                                    out.Tags("U").DWord(20'000'000 + number);
                                    Marked(out, "Removed");
                                    out.Tags("E");
                                  },
                                  Close, false};
constexpr EntryForm MissingArray{Small, [](StreamWriter& out) { out.Tags("UCP").String("p").Tags("UA"); }, Number,
                                 [](StreamWriter& out) { out.Tags("EE"); }, false};
constexpr EntryForm TraitsOfUnits{[](StreamWriter& out, std::uint32_t number) {
                                    out.Tags("U").DWord(number).Tags("T").String("j");
                                    Small(out, number);
                                    out.Tags("E");
                                  },
                                  [](StreamWriter& out) { out.Tags("U").DWord(7).Tags("T").String("j").Tags("UC"); },
                                  Removal, [](StreamWriter& out) { out.Tags("EE"); }, false};
constexpr EntryForm AddOrUpdate{[](StreamWriter& out, std::uint32_t number) {
                                  out.Tags("UCP").String("p");
                                  Small(out, number);
                                  out.Tags("E");
                                },
                                [](StreamWriter& out) { out.Tags("UCP").String("p").Tags("UC"); }, Removal,
                                [](StreamWriter& out) {
                                  Marked(out, "AddOrUpdate");
                                  out.Tags("EE");
                                },
                                false};

// The entry is a unit marked to be added or updated, one level down, whose traits remove names that no trait's unit
// has.
constexpr EntryForm MarkedUnit{[](StreamWriter& out, std::uint32_t number) { OneProperty(out, "p", number); },
                               [](StreamWriter& out) { out.Tags("UCP").String("p").Tags("U").DWord(7); },
                               [](StreamWriter& out, std::uint32_t number) {
                                 using namespace std::string_view_literals;
                                 out.Tags("T").String(LaterName(number)).Tags("U\0"sv);
                                 Marked(out, "Removed");
                                 out.Tags("E");
                               },
                               [](StreamWriter& out) {
                                 Marked(out, "AddOrUpdate");
                                 out.Tags("EE");
                               },
                               true};

// The entry adds, or declares, a property that no trait has, which bears its marker again and again with other units.
template <const char* Marker>
constexpr EntryForm MarkedManyTimes{[](StreamWriter& out, std::uint32_t number) { OneProperty(out, "id", number); },
                                    [](StreamWriter& out) { out.Tags("UCP").String("p").Tags("U").DWord(5); },
                                    [](StreamWriter& out, std::uint32_t number) {
                                      out.Tags("T").String(Marker);
                                      Number(out, number);
                                    },
                                    [](StreamWriter& out) { out.Tags("EE"); }, false};
constexpr char AddedMarker[] = "Added";
constexpr char DeclaredMarker[] = "StateDeclaration";

// The entry declares a property that no trait has, whose unit holds one that bears the marker again and again, each
// time with a small composite.
constexpr EntryForm DeclaredBelow{
    MarkedManyTimes<DeclaredMarker>.trait,
    [](StreamWriter& out) { out.Tags("UCP").String("p").Tags("UCP").String("q").Tags("U").DWord(5); },
    [](StreamWriter& out, std::uint32_t number) {
      out.Tags("T").String(DeclaredMarker);
      Small(out, number);
    },
    [](StreamWriter& out) { out.Tags("EEE"); }, false};

template <const EntryForm& Form>
DiffPair EachTraitMeets(std::size_t size) {
  using namespace std::string_view_literals;
  StreamWriter diff;
  diff.Tags("UC");
  Marked(diff, "PackedDiff");
  diff.Tags("T").String("k");
  Form.open(diff);
  std::uint32_t items = 0;
  for (; diff.bytes.size() < size; ++items)
    Form.item(diff, items);
  Form.close(diff);
  StreamWriter object;
  object.Tags("UC");
  for (std::uint32_t i = 0; i < items; ++i) {
    object.Tags("T").String("k");
    Form.trait(object, i);
  }
  return {std::move(object.Tags("E").bytes), std::move(diff.Tags("E").bytes),
          Form.mergesToOne ? 1 : static_cast<int>(items)};
}

// A chain of composites, each the only property of the one above, down to a number.
void Chain(StreamWriter& out, std::uint32_t number, int levels) {
  for (int level = 0; level < levels; ++level)
    out.Tags("UCP").String("p");
  out.Tags("U").DWord(number).Tags("E");
  for (int level = 0; level < levels; ++level)
    out.Tags("E");
}

// A unit with two traits of one name, each a chain of composites, and a diff whose one plain entry for that name is
// such a chain too, which meets the two in turn. The size is that of the three chains together. The two chains that
// the entry makes are equal, and stay as one trait.
DiffPair DeepEntry(std::size_t size) {
  using namespace std::string_view_literals;
  StreamWriter level;
  level.Tags("UCP").String("p").Tags("E");
  const auto levels = static_cast<int>(size / (3 * level.bytes.size()));
  StreamWriter object;
  object.Tags("UC");
  for (std::uint32_t number = 1; number <= 2; ++number) {
    object.Tags("T").String("k");
    Chain(object, number, levels);
  }
  StreamWriter diff;
  diff.Tags("UCT").String("PackedDiff").Tags("U\0E"sv).Tags("T").String("k");
  Chain(diff, 3, levels);
  return {std::move(object.Tags("E").bytes), std::move(diff.Tags("E").bytes), 1};
}

int CountTraits(const Tree& tree) {
  int count = 0;
  Check(Data_CountTraitValues(tree.get(), "", "k", &count));
  return count;
}

struct DiffShape {
  const char* name;
  DiffPair (*make)(std::size_t size);
  int (*count)(const Tree& merged);
};

constexpr std::array<DiffShape, 14> DiffShapes{{
    {"an update with many removals", RemovalUpdate, CountElements},
    {"records for many traits of one name", TraitRecords<0>, CountTraits},
    {"records for many traits of one name, told apart four arrays down", TraitRecords<4>, CountTraits},
    {"one plain entry for many traits of one name, removing what none has", PlainEntry, CountTraits},
    {"the same entry, marked to be added or updated, one level down", EachTraitMeets<AddOrUpdate>, CountTraits},
    {"the same entry for a trait of each trait's unit", EachTraitMeets<TraitsOfUnits>, CountTraits},
    {"one plain entry, a unit marked to be added or updated whose traits remove names that none has",
     EachTraitMeets<MarkedUnit>, CountTraits},
    {"one plain entry adding a property marked so again and again", EachTraitMeets<MarkedManyTimes<AddedMarker>>,
     CountTraits},
    {"one plain entry declaring a property marked so again and again", EachTraitMeets<MarkedManyTimes<DeclaredMarker>>,
     CountTraits},
    {"one plain entry declaring a property whose unit holds one marked so again and again, with composites",
     EachTraitMeets<DeclaredBelow>, CountTraits},
    {"one plain entry whose traits have names that none has", EachTraitMeets<OtherNames>, CountTraits},
    {"one plain entry whose records are for a trait of each trait's unit, and match none", EachTraitMeets<Records>,
     CountTraits},
    {"one plain entry, an array removing what none holds", EachTraitMeets<ArrayRemovals>, CountTraits},
    {"one plain entry with an array for a name that none has", EachTraitMeets<MissingArray>, CountTraits},
}};

constexpr std::array<std::size_t, 2> DiffSizes{128 << 10, 1 << 20};

// Smaller, as each level of the merge goes down the stack.
constexpr DiffShape Deep{"one plain entry, a deep chain, for two chains of one name", DeepEntry, CountTraits};
constexpr std::array<std::size_t, 2> DeepSizes{16 << 10, 128 << 10};

void RegisterHandMadeDiff(const DiffShape& shape, const std::array<std::size_t, 2>& sizes) {
  for (const std::size_t size : sizes) {
    const DiffPair pair = shape.make(size);
    const auto trees = std::make_shared<std::pair<Tree, Tree>>(Load(pair.object), Load(pair.diff));
    const auto merge = [trees] { return ApplyDiff(trees->first, trees->second); };
    Require(shape.count(merge()) == pair.count, "a hand-made diff leaves what it should");
    Measure(NameOf("hostile merge", shape.name, std::to_string(size)), merge);
  }
}

void RegisterHandMadeDiffs() {
  for (const DiffShape& shape : DiffShapes)
    RegisterHandMadeDiff(shape, DiffSizes);
  RegisterHandMadeDiff(Deep, DeepSizes);
}

void PrintHandMadeDiffs(const Results& results) {
  std::puts("\n| hand-made diff | merge 128 KiB | merge 1 MiB | growth |\n|---|---|---|---|");
  for (const DiffShape& shape : DiffShapes) {
    std::printf("| %s |", shape.name);
    PrintTimes(results, "hostile merge", shape.name, DiffSizes);
    std::puts("");
  }
  std::printf("\n| hand-made diff | merge 16 KiB | merge 128 KiB | growth |\n|---|---|---|---|\n| %s |", Deep.name);
  PrintTimes(results, "hostile merge", Deep.name, DeepSizes);
  std::puts("");
}

// One trait of a group of three, an array of the group's number and a composite. Inside a group the composites form a
// cycle: {a, z} below {b}, {b} below {a, b}, and {a, b} below {a, z}. So the order in which a group arrives decides the
// order in which it is stored. The number lies inside as many arrays as asked.
void CyclicTrait(StreamWriter& out, std::uint32_t i, int arrays) {
  using namespace std::string_view_literals;
  const auto property = [&](const char* name) { out.Tags("P").String(name).Tags("U\0E"sv); };
  out.Tags("T").String("k").Tags("UA");
  Nested(out, i / 3, arrays);
  out.Tags("UC");
  property(i % 3 == 1 ? "b" : "a");
  if (i % 3 != 1)
    property(i % 3 == 0 ? "z" : "b");
  out.Tags("EE");
}

// Traits of one name, in groups of three, whose twins come in the opposite order: equal, but stored otherwise.
template <int Arrays>
std::pair<Bytes, Bytes> CyclicTraits(std::size_t size) {
  std::uint32_t count = 0;
  Bytes forwards = Fill("C", size, [&](StreamWriter& out, std::uint32_t i) {
    CyclicTrait(out, i, Arrays);
    count = i + 1;
  });
  StreamWriter backwards;
  backwards.Tags("UC");
  for (std::uint32_t i = count; i > 0; --i)
    CyclicTrait(backwards, i - 1, Arrays);
  return {std::move(forwards), std::move(backwards.Tags("E").bytes)};
}

// Twins whose levels each bear `perLevel` traits of the cycle, each twin's in the opposite order, and one more, an
// array whose first elements `holder` writes and whose last is the next level, for as many levels as `size` bytes of
// those traits make; `bottom` writes the innermost unit, told whether it is the second twin's.
template <class Holder, class Bottom>
std::pair<Bytes, Bytes> NestedTwins(std::size_t size, std::uint32_t perLevel, Holder holder, Bottom bottom) {
  using namespace std::string_view_literals;
  StreamWriter sample;
  for (std::uint32_t i = 0; i < perLevel; ++i)
    CyclicTrait(sample, i, 0);
  const std::size_t levels = std::max<std::size_t>(1, size / sample.bytes.size());

  const auto write = [&](bool backwards) {
    StreamWriter out;
    for (std::size_t level = 0; level < levels; ++level) {
      out.Tags("U\0"sv);
      for (std::uint32_t i = 0; i < perLevel; ++i)
        CyclicTrait(out, backwards ? perLevel - 1 - i : i, 0);
      out.Tags("T").String("k").Tags("UA");
      holder(out);
    }
    bottom(out, backwards);
    for (std::size_t level = 0; level < levels; ++level)
      out.Tags("EE");
    return std::move(out.bytes);
  };
  return {write(false), write(true)};
}

// A unit whose traits of one name are nine of the cycle and one that holds the next such unit, level after level,
// with twins that take each level in the opposite order. Each level is searched through its hashes, inside the
// equality test of the level around it, which has just hashed it whole; a search that hashed every level again would
// cost the size times the depth.
std::pair<Bytes, Bytes> NestedCyclicTraits(std::size_t size) {
  using namespace std::string_view_literals;
  constexpr std::uint32_t PerLevel = 9;
  return NestedTwins(
      size, PerLevel, [](StreamWriter& out) { out.Tags("U").DWord(PerLevel).Tags("E"); },
      [](StreamWriter& out, bool /*backwards*/) { out.Tags("U\0E"sv); });
}

// The same with ten traits of the cycle a level, each level's array holding only the next level, and at the bottom an
// array whose first element tells the twins apart and whose second is a chain of 40,000 arrays, deeper than a walk
// down an 8 MiB stack could go. The hash of the top level walks down to the chain's end once; hashes that walked down
// to it again at each level would cost the square of the levels.
std::pair<Bytes, Bytes> NestedAboveADeepChain(std::size_t size) {
  constexpr std::size_t Chain = 40'000;
  return NestedTwins(
      size, 10, [](StreamWriter& /*out*/) {},
      [](StreamWriter& out, bool backwards) {
        out.Tags("UAU").DWord(backwards ? 2 : 1).Tags("E");
        for (std::size_t level = 0; level < Chain; ++level)
          out.Tags("UA");
        for (std::size_t level = 0; level <= Chain; ++level)
          out.Tags("E");
      });
}

// Two trees: one has many traits "k", each a nil with one trait "a", and the other one trait "k", a nil with all of
// those "a". The walk in step tests each of the first's traits against the other's one, which holds a long run.
std::pair<Bytes, Bytes> GatheredTraits(std::size_t size) {
  using namespace std::string_view_literals;
  const auto a = [](StreamWriter& out, std::uint32_t i) {
    out.Tags("T").String("a").Tags("UCP").String("v").Tags("U").DWord(i).Tags("EE");
  };
  StreamWriter spread;
  spread.Tags("UC");
  std::uint32_t count = 0;
  for (; spread.bytes.size() < size / 2; ++count) {
    spread.Tags("T").String("k").Tags("U\0"sv);
    a(spread, count);
    spread.Tags("E");
  }
  StreamWriter gathered;
  gathered.Tags("UCT").String("k").Tags("U\0"sv);
  for (std::uint32_t i = 0; i < count; ++i)
    a(gathered, i);
  return {std::move(spread.Tags("E").bytes), std::move(gathered.Tags("EE").bytes)};
}

constexpr const char* GatheredName = "traits with one trait each, against one trait that holds them all";

// A number of fixed width, so that names that hold it sort as the numbers do.
std::string Digits(std::uint32_t number, std::size_t width) {
  const std::string digits = std::to_string(number);
  Require(digits.size() <= width, "the number fits its width");
  return std::string(width - digits.size(), '0') + digits;
}

// The places that the search for the place of a trait written after `size` others probes, all of which must rank
// below it for it to go to the end.
std::vector<std::size_t> ProbesOfAnAppend(std::size_t size) {
  std::vector<std::size_t> probes;
  for (std::size_t first = 0; first < size; first = probes.back() + 1)
    probes.push_back(first + (size - first) / 2);
  return probes;
}

using NameSet = std::vector<std::string>;

void NilComposite(StreamWriter& out, NameSet names) {
  using namespace std::string_view_literals;
  std::ranges::sort(names);
  out.Tags("UC");
  for (const std::string& name : names)
    out.Tags("P").String(name).Tags("U\0E"sv);
  out.Tags("E");
}

// The role of one trait of the long unit's run in `DisjointPairQuestion`; the run is a list of these, in the order
// written.
struct RunTrait {
  enum class Role : std::uint8_t {
    Complement,              // Of set `number` of the first family: taken by the walk of the whole run.
    Shared,                  // Held by the small unit of set `number` too: taken, and below the complement before it.
    FillerBeforeShared,      // Passed by every walk.
    FillerBeforeComplement,  // Passed by every walk.
    Set,                     // Set `number` of the second family.
    Placeholder,             // Where the search for a set's place would probe a complement.
  };
  Role role;
  std::uint32_t number = 0;
  std::uint32_t filler = 0;
};

// Two trees whose comparison tells whether two families of sets drawn from the members 0 to 31 hold a pair that share
// no member: for sets drawn from many members, no method much faster than trying the pairs is known to answer that.
// The first family must not be empty, and its first set must share a member with every set of the second (one that
// holds every member does, where no set of the second is empty): the first small unit's place is found against the
// long unit, and it goes after it only where no set lies within the first complement.
//
// Composites of nils rank by their names alone: one whose names lie within the other's is the lesser, and otherwise
// the one that holds the least name that the other lacks. That order has cycles, so the walk of a long run of them
// for its least trait can be led to take each trait of a chain in turn, past fillers, each taken one ranking below the
// one taken before it and above those before that. The names sort as their roles need: those that order the chain
// ("c", then a step of the chain, a digit for the place within the step, and a filler's count; each complement also
// holds the name of the shared trait after it, and each filler before a complement that of the shared trait before
// it, so that those lie within them), then the small units' own trait ("d"), the names that keep the second family in
// the order written ("o"), the members ("x"), and last the placeholders' own ("zz").
//
// The long unit's traits "s" are that run. The chain takes, for each set of the first family, a trait that holds the
// complement of the set and every "o" name, and then one that the small unit for that set holds too, beside a trait
// "s" of its own that ranks above every trait of the chain and below every set of the second family. After the chain
// come the sets of the second family, each with its "o" names, among placeholders. Comparing the long unit with a
// small unit leaves the trait that they share out, so the walk holds the complement before it to the end of the run,
// where it takes the first set of the second family that lies within it, that is, that shares no member with the set
// of the first family: the small unit ranks below the long one exactly where such a set exists. The first tree's walk
// of its traits "t" meets the small units while it holds the long one, and the second tree's single trait "t" ranks
// above the long unit and below every small one, so the first tree is the greater exactly where some pair shares
// nothing.
//
// The stored order has to come from the placement of each trait as it arrives. A trait of the chain is written after
// fillers, enough of them that the search for its place doesn't probe the one before it, which ranks above it. A set
// of the second family is written only where that search probes no complement, which it might lie within, and a
// placeholder, which lies within none, where it would.
std::pair<Bytes, Bytes> DisjointPairQuestion(const std::vector<std::uint32_t>& first,
                                             const std::vector<std::uint32_t>& second) {
  using namespace std::string_view_literals;
  using Role = RunTrait::Role;
  Require(!first.empty(), "the first family has a set");
  Require(std::ranges::all_of(second, [&](std::uint32_t set) { return (set & first[0]) != 0; }),
          "the first set of the first family shares a member with every set of the second");

  std::vector<RunTrait> run;
  const auto append = [&](Role role, std::uint32_t number, std::uint32_t filler = 0) {
    run.push_back({role, number, filler});
  };
  const auto appendAfterFillers = [&](Role role, Role fillers, std::uint32_t number) {
    const std::size_t before = run.size() - 1;
    std::uint32_t filler = 0;
    do
      append(fillers, number, filler++);
    while (std::ranges::count(ProbesOfAnAppend(run.size()), before) != 0);
    append(role, number);
  };
  append(Role::Complement, 0);
  for (std::uint32_t set = 0; set < first.size(); ++set) {
    if (set > 0)
      appendAfterFillers(Role::Complement, Role::FillerBeforeComplement, set);
    appendAfterFillers(Role::Shared, Role::FillerBeforeShared, set);
  }
  const std::size_t chainLength = run.size();
  for (std::uint32_t set = 0; set < second.size();) {
    const bool probesAComplement = std::ranges::any_of(
        ProbesOfAnAppend(run.size()), [&](std::size_t place) { return run[place].role == Role::Complement; });
    if (probesAComplement)
      append(Role::Placeholder, 0);
    else
      append(Role::Set, set++);
  }

  std::size_t orderBits = 1;
  while ((std::size_t{1} << orderBits) < run.size() - chainLength)
    ++orderBits;
  const auto orderOfTheChain = [](std::uint32_t step, std::uint32_t place, std::uint32_t filler = 0) {
    return 'c' + Digits(step, 7) + Digits(place, 1) + Digits(filler, 3);
  };
  const auto orderName = [](std::size_t bit, std::size_t value) {
    return 'o' + Digits(static_cast<std::uint32_t>(bit), 2) + Digits(static_cast<std::uint32_t>(value), 1);
  };
  const auto orderOfTheSecond = [&](std::size_t index, NameSet& names) {
    for (std::size_t bit = 0; bit < orderBits; ++bit)
      names.push_back(orderName(bit, index >> (orderBits - 1 - bit) & 1));
  };
  const auto members = [](std::uint32_t bits, NameSet& names) {
    for (std::uint32_t member = 0; member < 32; ++member)
      if ((bits >> member & 1) != 0)
        names.push_back('x' + Digits(member, 2));
  };
  const auto shared = [&](std::uint32_t set) { return NameSet{orderOfTheChain(set + 1, 1)}; };
  const auto namesAt = [&](std::size_t place) {
    const RunTrait& trait = run[place];
    NameSet names;
    switch (trait.role) {
      case Role::Complement:
        names = {orderOfTheChain(trait.number, 0), orderOfTheChain(trait.number + 1, 1)};
        for (std::size_t bit = 0; bit < orderBits; ++bit)
          for (const std::size_t value : {0, 1})
            names.push_back(orderName(bit, value));
        members(~first[trait.number], names);
        break;
      case Role::Shared:
        names = shared(trait.number);
        break;
      case Role::FillerBeforeShared:
        names = {orderOfTheChain(trait.number, 2, trait.filler)};
        break;
      case Role::FillerBeforeComplement:
        names = {orderOfTheChain(trait.number - 1, 3, trait.filler), orderOfTheChain(trait.number, 1)};
        break;
      case Role::Set:
        orderOfTheSecond(place - chainLength, names);
        members(second[trait.number], names);
        break;
      case Role::Placeholder:
        orderOfTheSecond(place - chainLength, names);
        names.push_back("zz");
        break;
    }
    return names;
  };

  StreamWriter left;
  left.Tags("U\0"sv).Tags("T").String("t").Tags("U\0"sv);
  for (std::size_t place = 0; place < run.size(); ++place) {
    left.Tags("T").String("s");
    NilComposite(left, namesAt(place));
  }
  left.Tags("E");
  for (std::uint32_t set = 0; set < first.size(); ++set) {
    left.Tags("T").String("t").Tags("U\0"sv).Tags("T").String("s");
    NilComposite(left, shared(set));
    left.Tags("T").String("s");
    NilComposite(left, {"d"});
    left.Tags("T").String("z").Tags("U\0E"sv).Tags("E");
  }
  StreamWriter right;
  right.Tags("U\0"sv).Tags("T").String("t").Tags("U\0"sv).Tags("T").String("z").Tags("U\0EEE"sv);
  return {std::move(left.Tags("E").bytes), std::move(right.bytes)};
}

// Random sets that all hold member 0, so that every pair shares a member and the first tree's walk compares every
// small unit with the long one; where `withAPair`, one set of the second family is the complement of one of the
// first. The first set of the first family holds every member, as `DisjointPairQuestion` needs.
std::pair<Bytes, Bytes> DisjointPairQuestionOfSize(std::size_t size, bool withAPair) {
  constexpr std::size_t PerPair = 1'700;  // About the bytes that a set of each family takes together.
  const std::size_t count = std::max<std::size_t>(2, size / PerPair);
  std::mt19937 random(1);
  std::vector<std::uint32_t> first{~0U};
  std::vector<std::uint32_t> second;
  while (first.size() < count)
    first.push_back(static_cast<std::uint32_t>(random()) | 1U);
  while (second.size() < count)
    second.push_back(static_cast<std::uint32_t>(random()) | 1U);
  if (withAPair)
    second[count / 3] = ~first[count / 2];
  return DisjointPairQuestion(first, second);
}

constexpr const char* DisjointName =
    "a long run against units that each leave one of its traits out, asking whether two families of sets hold a pair "
    "that share nothing";

struct TwinShape {
  const char* name;
  std::pair<Bytes, Bytes> (*make)(std::size_t size);
};

constexpr std::array<TwinShape, 2> CyclicShapes{{
    {"traits of one name, composites in a cycle", CyclicTraits<0>},
    {"traits of one name, composites in a cycle, told apart four arrays down", CyclicTraits<4>},
}};

// Smaller, as each level is a level of recursion too.
constexpr std::array<std::size_t, 2> NestedSizes{64 << 10, 512 << 10};
constexpr const char* NestedName = "traits of one name in a cycle, nested in such traits level after level";
constexpr const char* NestedAboveDeepName =
    "traits of one name in a cycle, nested in such traits level after level, above a chain of 40,000 arrays";

Bytes Serialize(const Tree& tree) {
  const Owned<DataBlob> blob = Take<DataBlob>([&](auto out) { return Data_Serialize(tree.get(), out); });
  const std::uint8_t* data = nullptr;
  int length = 0;
  Check(Data_GetBlobContent(blob.get(), &data, &length));
  return {data, data + length};
}

// Units whose traits bear traits in turn: each level a nil with two traits of one name, the next level and a nil that
// bears a number, down to a number `innermost`. A trait placed at a level, or compared, ranks the traits of the level
// inside it, which rank those of theirs; what is learnt of one level has to serve every level around it.
Bytes TraitsBearingTraits(std::size_t size, std::uint32_t innermost) {
  using namespace std::string_view_literals;
  const auto bearer = [](StreamWriter& out, std::uint32_t number) {
    out.Tags("U\0"sv).Tags("T").String("y").Tags("U").DWord(number).Tags("EE");
  };
  StreamWriter level;
  level.Tags("U\0"sv).Tags("T").String("x").Tags("T").String("x");
  bearer(level, 0);
  level.Tags("E");
  const std::size_t levels = std::max<std::size_t>(1, size / level.bytes.size());

  StreamWriter out;
  for (std::size_t i = 0; i < levels; ++i)
    out.Tags("U\0"sv).Tags("T").String("x");
  bearer(out, innermost);
  for (std::size_t i = 0; i < levels; ++i) {
    out.Tags("T").String("x");
    bearer(out, 1000);
    out.Tags("E");
  }
  return std::move(out.bytes);
}

constexpr const char* BearingName = "traits that bear traits in turn, level after level";

// Smaller still, as a comparison and a diff go down the stack at each level, and a merge twice.
constexpr std::array<std::size_t, 2> BearingSizes{16 << 10, 128 << 10};

void RegisterTraitsBearingTraits() {
  for (const std::size_t size : Sizes) {
    const Bytes bytes = TraitsBearingTraits(size, 1);
    Measure(NameOf("hostile load", BearingName, std::to_string(size)), [bytes] { return Load(bytes); });
  }
  for (const std::size_t size : BearingSizes) {
    const auto trees =
        std::make_shared<std::pair<Tree, Tree>>(Load(TraitsBearingTraits(size, 1)), Load(TraitsBearingTraits(size, 2)));
    Require(Compare(trees->first, trees->second) != 0, "trees that differ at the innermost level differ");
    Require(Compare(ApplyDiff(trees->first, MakeDiff(trees->first, trees->second)), trees->second) == 0,
            "a diff merged into the tree that it starts from gives the other");
    Measure(NameOf("hostile compare", BearingName, std::to_string(size)),
            [trees] { return Compare(trees->first, trees->second); });
    Measure(NameOf("hostile diff", BearingName, std::to_string(size)),
            [trees] { return MakeDiff(trees->first, trees->second); });
  }
}

// Two units with long runs of traits of one name, small composites and chains of 40,000 arrays, deeper than a walk down
// an 8 MiB stack could go: one chain in the second unit, or, in both, chains that hold half of the bytes, each told
// apart from the others by a number at its top. Placing the second unit beside the first tests whether the two are
// equal, which searches one run for the traits of the other through their hashes.
template <bool ManyChains>
Bytes BesideDeepChains(std::size_t size) {
  using namespace std::string_view_literals;
  constexpr std::size_t Levels = 40'000;
  constexpr std::size_t PerChain = 3 * Levels;
  constexpr std::size_t PerTrait = 26;
  const std::size_t smallEach = (ManyChains ? size / 4 : size / 2) / PerTrait;
  const std::size_t chainsEach = ManyChains ? size / 4 / PerChain : 1;
  StreamWriter out;
  out.Tags("U\0"sv);
  std::uint32_t chain = 0;
  for (const bool second : {false, true}) {
    out.Tags("T").String("s").Tags("U\0"sv).Tags("T").String("t").Tags("U\0"sv);
    for (std::size_t made = 0; made < chainsEach && (ManyChains || second); ++made) {
      out.Tags("T").String("r").Tags("UCP").String("a");
      if constexpr (ManyChains)
        out.Tags("UAU").DWord(chain++).Tags("E");
      for (std::size_t level = 0; level < Levels; ++level)
        out.Tags("UA");
      out.Tags("U\0E"sv);
      for (std::size_t level = 0; level < Levels; ++level)
        out.Tags("E");
      if constexpr (ManyChains)
        out.Tags("E");
      out.Tags("E");
    }
    for (std::uint32_t i = 0; i < smallEach; ++i)
      out.Tags("T").String("r").Tags("UCP").String("k").Tags("U").DWord(i).Tags("EE");
    out.Tags("E").Tags("T").String("z").Tags("U\0E"sv).Tags("E");
  }
  return std::move(out.Tags("E").bytes);
}

constexpr const char* DeepName = "two runs of traits of one name, one of them beside a chain of 40,000 arrays";
constexpr const char* ManyDeepName = "two runs of traits of one name, half of their bytes in chains of 40,000 arrays";

void RegisterBesideDeepChains() {
  for (const std::size_t size : Sizes) {
    const Bytes one = BesideDeepChains<false>(size);
    Measure(NameOf("hostile load", DeepName, std::to_string(size)), [one] { return Load(one); });
    const Bytes many = BesideDeepChains<true>(size);
    Measure(NameOf("hostile load", ManyDeepName, std::to_string(size)), [many] { return Load(many); });
  }
}

void PrintTraitsBearingTraits(const Results& results) {
  std::puts("\n| shape | load 2 MiB | load 16 MiB | growth |\n|---|---|---|---|");
  std::printf("| %s |", BearingName);
  PrintTimes(results, "hostile load", BearingName);
  std::printf("\n| %s |", DeepName);
  PrintTimes(results, "hostile load", DeepName);
  std::printf("\n| %s |", ManyDeepName);
  PrintTimes(results, "hostile load", ManyDeepName);
  std::puts("\n\n| pair of trees | compare 16 KiB | compare 128 KiB | growth | diff 16 KiB | diff 128 KiB | growth |");
  std::puts("|---|---|---|---|---|---|---|");
  std::printf("| %s, differing at the innermost |", BearingName);
  PrintTimes(results, "hostile compare", BearingName, BearingSizes);
  PrintTimes(results, "hostile diff", BearingName, BearingSizes);
  std::puts("");
}

void RegisterTwins(const char* name, const std::pair<Bytes, Bytes>& blobs, std::size_t size) {
  const auto twins = std::make_shared<std::pair<Tree, Tree>>(Load(blobs.first), Load(blobs.second));
  Require(Serialize(twins->first) != Serialize(twins->second), "traits that arrive otherwise are stored otherwise");
  Require(Compare(twins->first, twins->second) == 0, "and are equal all the same");
  Measure(NameOf("hostile compare", name, std::to_string(size)),
          [twins] { return Compare(twins->first, twins->second); });
}

void RegisterGatheredTraits() {
  for (const std::size_t size : DiffSizes) {
    const std::pair<Bytes, Bytes> blobs = GatheredTraits(size);
    const auto trees = std::make_shared<std::pair<Tree, Tree>>(Load(blobs.first), Load(blobs.second));
    Require(Compare(trees->first, trees->second) != 0, "the two trees differ");
    Measure(NameOf("hostile compare", GatheredName, std::to_string(size)),
            [trees] { return Compare(trees->first, trees->second); });
    // Timed where every pair shares a member, so that every small unit is compared with the long one.
    for (const bool withAPair : {true, false}) {
      const std::pair<Bytes, Bytes> question = DisjointPairQuestionOfSize(size, withAPair);
      const auto asked = std::make_shared<std::pair<Tree, Tree>>(Load(question.first), Load(question.second));
      Require(Serialize(asked->first) == question.first, "the long run is stored as it was written");
      Require(Compare(asked->first, asked->second) == (withAPair ? 1 : -1),
              "the comparison tells whether some pair of sets shares nothing");
      if (!withAPair)
        Measure(NameOf("hostile compare", DisjointName, std::to_string(size)),
                [asked] { return Compare(asked->first, asked->second); });
    }
  }
}

void RegisterCyclicTraits() {
  for (const TwinShape& shape : CyclicShapes)
    for (const std::size_t size : Sizes)
      RegisterTwins(shape.name, shape.make(size), size);
  for (const std::size_t size : NestedSizes) {
    RegisterTwins(NestedName, NestedCyclicTraits(size), size);
    const std::pair<Bytes, Bytes> blobs = NestedAboveADeepChain(size);
    const auto trees = std::make_shared<std::pair<Tree, Tree>>(Load(blobs.first), Load(blobs.second));
    Require(Compare(trees->first, trees->second) != 0, "twins told apart at the bottom differ");
    Measure(NameOf("hostile compare", NestedAboveDeepName, std::to_string(size)),
            [trees] { return Compare(trees->first, trees->second); });
  }
}

void PrintGatheredTraits(const Results& results) {
  std::puts("\n| pair of trees | compare 128 KiB | compare 1 MiB | growth |\n|---|---|---|---|");
  std::printf("| %s |", GatheredName);
  PrintTimes(results, "hostile compare", GatheredName, DiffSizes);
  std::printf("\n| %s |", DisjointName);
  PrintTimes(results, "hostile compare", DisjointName, DiffSizes);
  std::puts("");
}

void PrintCyclicTraits(const Results& results) {
  std::puts("\n| equal, stored otherwise | compare 2 MiB | compare 16 MiB | growth |\n|---|---|---|---|");
  for (const TwinShape& shape : CyclicShapes) {
    std::printf("| %s |", shape.name);
    PrintTimes(results, "hostile compare", shape.name);
    std::puts("");
  }
  std::puts("\n| equal, stored otherwise | compare 64 KiB | compare 512 KiB | growth |\n|---|---|---|---|");
  std::printf("| %s |", NestedName);
  PrintTimes(results, "hostile compare", NestedName, NestedSizes);
  std::printf("\n| %s |", NestedAboveDeepName);
  PrintTimes(results, "hostile compare", NestedAboveDeepName, NestedSizes);
  std::puts("");
}

}  // namespace

void RegisterHostileShapes() {
  RegisterHandMadeDiffs();
  RegisterGatheredTraits();
  RegisterCyclicTraits();
  RegisterTraitsBearingTraits();
  RegisterBesideDeepChains();
  for (const Shape& shape : LoadShapes) {
    for (const std::size_t size : Sizes) {
      const Bytes bytes = shape.make(size);
      const auto twins = std::make_shared<std::pair<Tree, Tree>>(Load(bytes), Load(bytes));
      Require(Compare(twins->first, twins->second) == 0, "a blob loads as the same tree twice");
      Measure(NameOf("hostile load", shape.name, std::to_string(size)), [bytes] { return Load(bytes); });
      Measure(NameOf("hostile compare", shape.name, std::to_string(size)),
              [twins] { return Compare(twins->first, twins->second); });
      // A copy is built in the order of the tree, so it lies in order in memory however its blob came.
      const auto copies = std::make_shared<std::pair<Tree, Tree>>(Copy(twins->first), Copy(twins->second));
      Measure(NameOf("hostile compare of copies", shape.name, std::to_string(size)),
              [copies] { return Compare(copies->first, copies->second); });
    }
  }
  for (const std::size_t size : Sizes) {
    const auto trees =
        std::make_shared<std::pair<Tree, Tree>>(Load(HalfOfTheNames<0>(size / 2)), Load(HalfOfTheNames<1>(size / 2)));
    const Tree whole = Consolidate(trees->first, trees->second);
    const Tree back = Consolidate(trees->second, trees->first);
    Require(Compare(whole, back) == 0, "either half consolidated with the other gives the whole");
    Measure(NameOf("hostile consolidate", Consolidation, std::to_string(size)),
            [trees] { return Consolidate(trees->first, trees->second); });
    Require(Compare(ApplyDiff(trees->first, MakeDiff(trees->first, trees->second)), trees->second) == 0,
            "a diff merged into the tree that it starts from gives the other");
    Measure(NameOf("hostile diff", Diff, std::to_string(size)),
            [trees] { return MakeDiff(trees->first, trees->second); });
  }
}

void PrintHostileShapes(const Results& results) {
  std::puts("\nHostile shapes, milliseconds, and the growth from the smaller size to the larger\n");
  std::puts("| shape | load 2 MiB | load 16 MiB | growth | compare 2 MiB | compare 16 MiB | growth |");
  std::puts("|---|---|---|---|---|---|---|");
  for (const Shape& shape : LoadShapes) {
    std::printf("| %s |", shape.name);
    PrintTimes(results, "hostile load", shape.name);
    PrintTimes(results, "hostile compare", shape.name);
    std::puts("");
  }
  std::puts("\n| shape | compare copies 2 MiB | compare copies 16 MiB | growth |\n|---|---|---|---|");
  for (const Shape& shape : LoadShapes) {
    std::printf("| %s |", shape.name);
    PrintTimes(results, "hostile compare of copies", shape.name);
    std::puts("");
  }
  std::puts("\n| shape | consolidate 2 MiB | consolidate 16 MiB | growth |\n|---|---|---|---|");
  std::printf("| %s |", Consolidation);
  PrintTimes(results, "hostile consolidate", Consolidation);
  std::puts("\n\n| pair of trees | diff 2 MiB | diff 16 MiB | growth |\n|---|---|---|---|");
  std::printf("| %s |", Diff);
  PrintTimes(results, "hostile diff", Diff);
  std::puts("");
  PrintHandMadeDiffs(results);
  PrintGatheredTraits(results);
  PrintCyclicTraits(results);
  PrintTraitsBearingTraits(results);
}

}  // namespace Bench
