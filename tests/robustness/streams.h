// Streams written by hand, for the trees that the C interface can't build, or can't build quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/dll/support.h"

namespace Testing {

inline std::string Repeat(std::string_view piece, std::size_t times) {
  std::string whole;
  for (std::size_t i = 0; i < times; ++i)
    whole += piece;
  return whole;
}

inline std::string Counted(char tag, const std::string& payload) {
  const auto count = static_cast<std::uint32_t>(payload.size());
  return tag + std::string(reinterpret_cast<const char*>(&count), sizeof(count)) + payload;
}

inline std::string NameItem(std::u16string_view name) {
  return Counted('\x0D', {reinterpret_cast<const char*>(name.data()), 2 * name.size()});
}

inline std::string DWordUnit(std::uint32_t value) {
  return "U\x06" + std::string(reinterpret_cast<const char*>(&value), sizeof value) + 'E';
}

// A unit that holds a chain of errors with a parameter and a location each. The innermost has the given code.
inline std::string ErrorUnit(std::size_t records, char lastCode) {
  using namespace std::string_literals;
  const std::string rest = std::string(11, '\0') + "message\0parameter\0Wtext\0$file\0Asome/long/file/name\0\0"s;
  return 'U' + Counted('\x0E', '\1' + Repeat('\7' + rest, records - 1) + lastCode + rest) + 'E';
}

// A composite whose properties come in scattered order, with more traits of one name, numbers and composites in
// scattered order, than are ever added one by one.
inline std::string ScatteredItems() {
  std::string items;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const std::uint32_t scattered = i * 7 % 20;
    const std::u16string name{u'p', static_cast<char16_t>(u'a' + scattered)};
    items += 'P' + NameItem(name) + DWordUnit(scattered);
    items += 'T' + NameItem(u"n") + DWordUnit(scattered);
    items += 'T' + NameItem(u"c") + "UCP" + NameItem(u"v") + DWordUnit(scattered) + 'E';
  }
  return "UC" + items + 'E';
}

// A composite with so many properties and traits in scattered order that, once loaded, they are moved into their order
// in memory.
inline std::string ManyScatteredItems() {
  using namespace std::string_literals;
  constexpr std::uint32_t Count = 70;
  std::string items;
  for (std::uint32_t i = 0; i < Count; ++i) {
    const std::uint32_t scattered = i * 29 % Count;
    // Now and then a small composite, whose property moves along with it.
    const std::string small = "UCP" + NameItem(u"v") + DWordUnit(scattered) + 'E';
    items += 'P' + NameItem(std::u16string{u'p', static_cast<char16_t>(u'0' + scattered)}) +
             (scattered % 3 == 0 ? small : "U\0E"s);
    items += 'T' + NameItem(u"n") + (scattered % 4 == 0 ? small : DWordUnit(scattered));
  }
  return "UC" + items + 'E';
}

// A nil whose traits of one name are arrays of a number and a composite, three to a number. In each three the
// composites form a cycle, {a, z} below {b} below {a, b} below {a, z}, so the order in which they come decides the
// order in which they are stored: the twin that takes them backwards holds equal traits in another order.
inline std::string CyclicTraits(bool backwards) {
  using namespace std::string_literals;
  constexpr std::uint32_t Count = 12;
  std::string traits[Count];
  for (std::uint32_t i = 0; i < Count; ++i) {
    std::string composite = "UCP" + NameItem(i % 3 == 1 ? u"b" : u"a") + "U\0E"s;
    if (i % 3 != 1)
      composite += 'P' + NameItem(i % 3 == 0 ? u"z" : u"b") + "U\0E"s;
    traits[backwards ? Count - 1 - i : i] = 'T' + NameItem(u"k") + "UA" + DWordUnit(i / 3) + composite + "EE";
  }
  std::string unit = "U\0"s;
  for (const std::string& trait : traits)
    unit += trait;
  return unit + 'E';
}

// A nil with traits "k" that are nils with one trait "a" each, or with all of those "a" on its one trait "k": the
// walk in step tests each of the first's against the second's one.
inline std::string OneTraitEach(bool gathered) {
  using namespace std::string_literals;
  std::string inner;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::string a = 'T' + NameItem(u"a") + "UCP" + NameItem(u"v") + DWordUnit(i) + 'E';
    inner += gathered ? a : 'T' + NameItem(u"k") + "U\0"s + a + 'E';
  }
  return "U\0"s + (gathered ? 'T' + NameItem(u"k") + "U\0"s + inner + 'E' : inner) + 'E';
}

// A composite with traits "k" that are composites, and a diff whose one plain entry for them meets each: it removes
// what none has, adds one property and updates another, removes from and adds to an array, adds to a composite marked
// to be added or updated, which some lack, and has entries for the traits of each one's unit, records among them.
inline std::string TraitsForOneEntry() {
  std::string traits;
  for (std::uint32_t i = 0; i < 4; ++i) {
    traits += 'T' + NameItem(u"k") + "UCP" + NameItem(u"l") + "UA" + DWordUnit(i) + DWordUnit(1) + 'E' + 'P' +
              NameItem(u"v") + DWordUnit(i) + (i == 0 ? "" : 'P' + NameItem(u"q") + "UCE") + 'T' + NameItem(u"j") +
              DWordUnit(i + 4) + 'E';
  }
  return "UC" + traits + 'E';
}

inline std::string OneEntryForEachTrait() {
  using namespace std::string_literals;
  const auto marked = [](std::string open, std::u16string_view marker) {
    return std::move(open) + 'T' + NameItem(marker) + "U\0E"s + 'E';
  };
  const auto dword = [](std::uint32_t value) { return DWordUnit(value).substr(0, 6); };
  const std::string removed = marked("U\0"s, u"Removed");
  const std::string added = marked("U\0"s, u"Added");
  const std::string nested = "UCP" + NameItem(u"v") + DWordUnit(8) + 'E';
  const auto record = [&](const std::string& previous, const std::string& next) {
    return marked("UCP" + NameItem(u"NewValue") + next + 'P' + NameItem(u"PreviousValue") + previous, u"FullDiff");
  };
  const std::string array = "UA" + marked(dword(1), u"Removed") + marked(dword(2), u"Added") + 'E';
  const std::string toAdd = marked("UCP" + NameItem(u"r") + added, u"AddOrUpdate");
  const std::string entry = "UCP" + NameItem(u"a") + removed + 'P' + NameItem(u"b") + added + 'P' + NameItem(u"l") +
                            array + 'P' + NameItem(u"n") + nested + 'P' + NameItem(u"q") + toAdd + 'P' +
                            NameItem(u"v") + DWordUnit(7) + 'P' + NameItem(u"w") + removed + 'T' + NameItem(u"c") +
                            record(added, DWordUnit(3)) + 'T' + NameItem(u"j") + record(DWordUnit(5), DWordUnit(55)) +
                            'T' + NameItem(u"j") + record(DWordUnit(9), DWordUnit(99)) + 'T' + NameItem(u"z") +
                            "U\0E"s + 'E';
  return "UCT" + NameItem(u"PackedDiff") + "U\0ET"s + NameItem(u"k") + entry + 'E';
}

// A plain entry whose properties bear their markers again and again, each time with another unit: one to add, one to
// declare, one to copy whole, and one that holds counts.
inline std::string ManyMarkersForEachTrait() {
  using namespace std::string_literals;
  const auto markedOften = [](std::uint32_t value, std::u16string_view marker) {
    std::string unit = DWordUnit(value).substr(0, 6);
    for (std::uint32_t i = 0; i < 20; ++i)
      unit += 'T' + NameItem(marker) + DWordUnit(i);
    return unit + 'E';
  };
  // A level down, beside traits that are composites, so that the copy of the first trait's copy holds lists of traits.
  std::string counted = markedOften(8, u"IncrementState");
  for (std::uint32_t i = 0; i < 2; ++i)
    counted.insert(counted.size() - 1,
                   'T' + NameItem(u"c") + "UCP" + NameItem(i == 0 ? u"v" : u"w") + DWordUnit(i) + 'E');
  const std::string entry = "UCP" + NameItem(u"d") + "UCP" + NameItem(u"e") + counted + 'E' + 'P' + NameItem(u"m") +
                            markedOften(5, u"Added") + 'P' + NameItem(u"p") + markedOften(6, u"StateDeclaration") +
                            'P' + NameItem(u"v") + markedOften(7, u"FullElementCopy") + 'E';
  return "UCT" + NameItem(u"PackedDiff") + "U\0ET"s + NameItem(u"k") + entry + 'E';
}

// A trait "a", a small composite.
inline std::string CompositeTrait(std::uint32_t number) {
  return 'T' + NameItem(u"a") + "UCP" + NameItem(u"v") + DWordUnit(number) + 'E';
}

// A nil that bears a long run of those.
inline std::string LongRun() {
  using namespace std::string_literals;
  std::string run;
  for (std::uint32_t i = 0; i < 40; ++i)
    run += CompositeTrait(i);
  return "U\0"s + run + 'E';
}

// A nil with traits "k": first the long run's nil, and then nils with one or two traits "a" each, one of them the run's
// first, so that the search for each one's place learns of the long one.
inline std::string BesideALongRun() {
  using namespace std::string_literals;
  const auto a = CompositeTrait;
  std::string traits = 'T' + NameItem(u"k") + LongRun();
  for (std::uint32_t i = 0; i < 20; ++i)
    traits += 'T' + NameItem(u"k") + "U\0"s + a(i % 4 == 0 ? 0 : 100 + i) + (i % 3 == 0 ? a(200 + i) : "") + 'E';
  return "U\0"s + traits + 'E';
}

inline DataErrorCode Deserialize(Handle& handle, std::string_view stream) {
  return Data_Deserialize(handle.Out(), stream.data(), stream.size(), nullptr);
}

// Empty if the handle has no tree.
inline Bytes StreamOf(const DataUnitHandle* handle) {
  DataBlob* blob = nullptr;
  return Data_Serialize(handle, &blob) == DATA_OK ? TakeBytes(blob) : Bytes();
}

}  // namespace Testing
