#include "bench/hostile_shapes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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

std::uint32_t Descending(std::uint32_t i) { return 1'000'000 - i; }
std::uint32_t Scattered(std::uint32_t i) { return i * 7919 % 1'000'003; }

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

Bytes NumberTraits(std::size_t size) {
  return Fill("C", size, [](StreamWriter& out, std::uint32_t i) {
    out.Tags("T").String("k").Tags("U").DWord(Descending(i)).Tags("E");
  });
}

Bytes CompositeTraits(std::size_t size) {
  return Fill("C", size, [](StreamWriter& out, std::uint32_t i) {
    out.Tags("T").String("k").Tags("UCP").String("v").Tags("U").DWord(Descending(i)).Tags("EE");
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

struct Shape {
  const char* name;
  Bytes (*make)(std::size_t size);
};

constexpr std::array<Shape, 5> Shapes{{
    {"properties in descending order", Properties<Descending>},
    {"properties in scattered order", Properties<Scattered>},
    {"traits of one name, numbers", NumberTraits},
    {"traits of one name, composites", CompositeTraits},
    {"one error with many parameters", ErrorParameters},
}};

constexpr std::array<std::size_t, 2> Sizes{256 << 10, 1 << 20};

}  // namespace

void RegisterHostileShapes() {
  for (const Shape& shape : Shapes) {
    for (const std::size_t size : Sizes) {
      const Bytes bytes = shape.make(size);
      const auto twins = std::make_shared<std::pair<Tree, Tree>>(Load(bytes), Load(bytes));
      Require(Compare(twins->first, twins->second) == 0, "a blob loads as the same tree twice");
      Measure(NameOf("hostile load", shape.name, std::to_string(size)), [bytes] { return Load(bytes); });
      Measure(NameOf("hostile compare", shape.name, std::to_string(size)),
              [twins] { return Compare(twins->first, twins->second); });
    }
  }
}

void PrintHostileShapes(const Results& results) {
  std::puts("\nHostile shapes, milliseconds\n");
  std::puts("| shape | load 256 KiB | load 1 MiB | compare 256 KiB | compare 1 MiB |\n|---|---|---|---|---|");
  for (const Shape& shape : Shapes) {
    std::printf("| %s |", shape.name);
    for (const char* operation : {"hostile load", "hostile compare"}) {
      for (const std::size_t size : Sizes) {
        const std::optional<double> time = results.Find(NameOf(operation, shape.name, std::to_string(size)));
        PrintCell(time ? std::optional(*time / 1e6) : std::nullopt);
      }
    }
    std::puts("");
  }
}

}  // namespace Bench
