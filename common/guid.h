// The 16-byte globally unique identifier.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace Common {

struct LittleEndian {};

// Guids are ordered field by field, which is not the order of their bytes.
template <class ByteOrder>
struct GuidTemplate {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  std::array<uint8_t, 8> data4;

  bool operator==(const GuidTemplate&) const = default;
  // NOLINTNEXTLINE(modernize-use-nullptr): it takes the 0 that an ordering is compared with for a pointer.
  std::strong_ordering operator<=>(const GuidTemplate&) const = default;
};

using Guid = GuidTemplate<LittleEndian>;

static_assert(sizeof(Guid) == 16);

}  // namespace Common
