// The layout of "ryn.msg": this header, then UTF-16 texts that each end in a zero. All of it is little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Common {

constexpr char CatalogueFileName[] = "ryn.msg";
constexpr uint32_t CatalogueEntryCount = 475;

// The distance in bytes from the slot itself to its text.
using CatalogueEntry = uint32_t;

struct MessageCatalogue {
  uint32_t size;  // Of the whole file.
  uint32_t count;
  std::array<CatalogueEntry, CatalogueEntryCount> slots;

  // Positions count from the start of the file.
  static constexpr size_t SlotPosition(size_t entry) {
    return offsetof(MessageCatalogue, slots) + entry * sizeof(CatalogueEntry);
  }
  constexpr size_t TextPosition(size_t entry) const { return SlotPosition(entry) + slots[entry]; }
};

static_assert(sizeof(MessageCatalogue) == 1908 && MessageCatalogue::SlotPosition(0) == 8);

}  // namespace Common
