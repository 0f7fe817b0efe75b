#include "bench/hostile_shapes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

constexpr std::array<Shape, 7> LoadShapes{{
    {"properties in descending order", Properties<Descending>},
    {"properties in scattered order", Properties<Scattered>},
    {"traits of scattered names", TraitsOfScatteredNames},
    {"traits of one name, numbers in descending order", NumberTraits<Descending>},
    {"traits of one name, numbers in scattered order", NumberTraits<Scattered>},
    {"traits of one name, composites in scattered order", CompositeTraits},
    {"one error with many parameters", ErrorParameters},
}};

constexpr std::array<std::size_t, 2> Sizes{2 << 20, 16 << 20};

// The consolidation of a tree with another that brings as many new names, each between two of the tree's.
const char* const Consolidation = "a tree and as many new names between its own";

Tree Consolidate(const Tree& base, const Tree& source) {
  return Take<DataUnitHandle>(
      [&](auto out) { return Data_Consolidate(base.get(), "", source.get(), "", out, nullptr); });
}

void PrintTimes(const Results& results, const char* operation, const char* shape) {
  std::optional<double> first;
  for (const std::size_t size : Sizes) {
    const std::optional<double> time = results.Find(NameOf(operation, shape, std::to_string(size)));
    PrintCell(time ? std::optional(*time / 1e6) : std::nullopt);
    first = first ? first : time;
    if (size == Sizes.back())
      PrintCell(first && time ? std::optional(*time / *first) : std::nullopt);
  }
}

}  // namespace

void RegisterHostileShapes() {
  for (const Shape& shape : LoadShapes) {
    for (const std::size_t size : Sizes) {
      const Bytes bytes = shape.make(size);
      const auto twins = std::make_shared<std::pair<Tree, Tree>>(Load(bytes), Load(bytes));
      Require(Compare(twins->first, twins->second) == 0, "a blob loads as the same tree twice");
      Measure(NameOf("hostile load", shape.name, std::to_string(size)), [bytes] { return Load(bytes); });
      Measure(NameOf("hostile compare", shape.name, std::to_string(size)),
              [twins] { return Compare(twins->first, twins->second); });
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
  std::puts("\n| shape | consolidate 2 MiB | consolidate 16 MiB | growth |\n|---|---|---|---|");
  std::printf("| %s |", Consolidation);
  PrintTimes(results, "hostile consolidate", Consolidation);
  std::puts("");
}

}  // namespace Bench
