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

inline DataErrorCode Deserialize(Handle& handle, std::string_view stream) {
  return Data_Deserialize(handle.Out(), stream.data(), stream.size(), nullptr);
}

// Empty if the handle has no tree.
inline Bytes StreamOf(const DataUnitHandle* handle) {
  DataBlob* blob = nullptr;
  return Data_Serialize(handle, &blob) == DATA_OK ? TakeBytes(blob) : Bytes();
}

}  // namespace Testing
