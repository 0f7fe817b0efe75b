// A table from the addresses of objects to small values, for what one operation learns of each unit that it meets.
//
// A large tree holds units by the hundred thousand, and a table that gives each entry a node of its own spends as much
// on the heap and on following pointers as on what it keeps. Here the entries lie side by side in one array. A key
// goes to the slot that its hash names, or to the next free one after it; an entry that is erased leaves no mark, as
// the entries after it that would look past its slot move back into the gap. So a look-up reads one or two lines,
// and erasing keeps the table as short to search as one that never held the entry.
//
// Addresses come from the allocator, not from a sender, and a multiplication by an odd constant spreads them well
// enough, however regular their spacing. A pointer into the table lasts until the next insertion.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ryn::Util {

template <class Key, class Value>
requires std::is_trivially_copyable_v<Value>
class AddressMap {
 public:
  Value* Find(const Key* key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

  const Value* Find(const Key* key) const {
    if (size_ == 0)
      return nullptr;
    for (std::size_t slot = Home(key);; slot = Next(slot)) {
      if (slots_[slot].key == key)
        return &slots_[slot].value;
      if (slots_[slot].key == nullptr)
        return nullptr;
    }
  }

  // The value of the key, and whether it was added with `value`. If the room for it can't be had, the table is as it
  // was.
  std::pair<Value*, bool> TryEmplace(const Key* key, Value value) {
    if (Value* found = Find(key))
      return {found, false};
    // At most half full, so that a search meets a free slot soon.
    if (2 * (size_ + 1) > slots_.size())
      Grow();
    ++size_;
    return {&Place(key, value), true};
  }

  void Erase(const Key* key) noexcept {
    if (size_ == 0)
      return;
    std::size_t gap = Home(key);
    while (slots_[gap].key != key) {
      if (slots_[gap].key == nullptr)
        return;
      gap = Next(gap);
    }
    // An entry past the gap moves back into it unless its own slot lies after the gap, up to where it is.
    for (std::size_t slot = Next(gap); slots_[slot].key != nullptr; slot = Next(slot)) {
      const std::size_t home = Home(slots_[slot].key);
      const bool staysPut = gap < slot ? gap < home && home <= slot : gap < home || home <= slot;
      if (!staysPut) {
        slots_[gap] = slots_[slot];
        gap = slot;
      }
    }
    slots_[gap].key = nullptr;
    --size_;
  }

  std::size_t Size() const { return size_; }

 private:
  struct Slot {
    const Key* key = nullptr;  // Null for a free slot.
    Value value{};
  };

  static constexpr std::size_t FewestSlots = 16;

  std::size_t Home(const Key* key) const {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15U) >> shift_);
  }

  std::size_t Next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

  // Only the allocation can fail, and it comes first.
  void Grow() {
    std::vector<Slot> old(std::max(FewestSlots, 2 * slots_.size()));
    old.swap(slots_);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    for (const Slot& slot : old)
      if (slot.key != nullptr)
        Place(slot.key, slot.value);
  }

  Value& Place(const Key* key, Value value) noexcept {
    std::size_t slot = Home(key);
    while (slots_[slot].key != nullptr)
      slot = Next(slot);
    slots_[slot] = {key, value};
    return slots_[slot].value;
  }

  std::vector<Slot> slots_;  // A power of two of them, or none.
  unsigned shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace Ryn::Util
