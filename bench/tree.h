// The little that the benchmark needs on top of the C interface: ownership, checks, and a writer of streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ryn/dll/api.h"

namespace Bench {

using Bytes = std::vector<std::uint8_t>;

// A wrong result makes its time worthless, so it ends the run.
inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

inline void Check(DataErrorCode code) { Require(code == DATA_OK, "a call of the library succeeds"); }

struct Release {
  void operator()(DataUnitHandle* handle) const { Data_FreeUnit(handle); }
  void operator()(DataBlob* blob) const { Data_FreeBlob(blob); }
  void operator()(char16_t* text) const { Data_FreeString(text); }
};

template <class T>
using Owned = std::unique_ptr<T, Release>;
using Tree = Owned<DataUnitHandle>;

// Calls a function with an out pointer, and owns what it hands out.
template <class T, class Call>
Owned<T> Take(Call call) {
  T* result = nullptr;
  Check(call(&result));
  return Owned<T>(result);
}

inline Tree Load(const Bytes& bytes) {
  return Take<DataUnitHandle>([&](auto out) { return Data_Deserialize(out, bytes.data(), bytes.size(), nullptr); });
}

inline Tree Copy(const Tree& tree) {
  return Take<DataUnitHandle>([&](auto out) { return Data_CopyUnit(out, tree.get(), "", nullptr); });
}

inline int Compare(const Tree& left, const Tree& right) {
  int order = 0;
  Check(Data_CompareUnit(left.get(), "", right.get(), "", &order));
  return order;
}

// For well-formed UTF-8 of the basic plane, which is all that the documents hold.
inline std::u16string Widen(std::string_view text) {
  std::u16string wide;
  for (const unsigned char byte : text) {
    Require(byte < 0xF0, "the text lies in the basic plane");
    if ((byte & 0xC0) == 0x80)
      wide.back() = static_cast<char16_t>(wide.back() << 6 | (byte & 0x3F));
    else
      wide += static_cast<char16_t>(byte < 0x80 ? byte : byte & (byte < 0xE0 ? 0x1F : 0x0F));
  }
  return wide;
}

// Writes the stream of docs/formats.md by hand, so that the inputs owe nothing to the code being measured.
struct StreamWriter {
  StreamWriter& Tags(std::string_view tags) { return Raw(tags.data(), tags.size()); }
  StreamWriter& DWord(std::uint32_t value) { return Tags("\x06").Raw(&value, sizeof value); }
  StreamWriter& Double(double value) { return Tags("\x0A").Raw(&value, sizeof value); }
  StreamWriter& Error(const Bytes& flat) { return Tags("\x0E").Counted(flat.data(), flat.size()); }

  StreamWriter& String(std::string_view text) {
    const std::u16string wide = Widen(text);
    return Tags("\x0D").Counted(wide.data(), wide.size() * sizeof(char16_t));
  }

  StreamWriter& Counted(const void* data, std::uint32_t size) { return Raw(&size, sizeof size).Raw(data, size); }

  StreamWriter& Raw(const void* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
      bytes.push_back(static_cast<const std::uint8_t*>(data)[i]);
    return *this;
  }

  Bytes bytes;
};

}  // namespace Bench
