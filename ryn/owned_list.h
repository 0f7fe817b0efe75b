// `OwnedList`, the sequence in which arrays, composites and traits collections own their children.
//
// It does two things that a vector of owning pointers can't. All nesting in a tree passes through it, and it destroys
// a tree of any depth in bounded stack without allocating. And a long list grows at its front as cheaply as at its
// back, so names that arrive in descending order don't cost quadratic time. An unused list is one null pointer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "ryn/heap.h"

namespace Ryn {

// A mutator that throws leaves the list as it was. Indexes are the caller's to check.
// The capacity for `fixed` items and `growing` ones, from the present one. The part that grows doubles, so that growing
// it item by item costs linear time, while a long fixed part costs no more than itself.
inline std::size_t GrownCapacity(std::size_t capacity, std::size_t fixed, std::size_t growing) {
  if (fixed + growing <= capacity)
    return capacity;
  const std::size_t grownBefore = capacity > fixed ? capacity - fixed : 0;
  return fixed + std::max(growing, 2 * grownBefore);
}

template <class T>
class OwnedList {
 public:
  using Items = std::span<T* const>;

  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;

  // Takes the other's items, and leaves it empty.
  OwnedList(OwnedList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  OwnedList& operator=(OwnedList&&) = delete;

  ~OwnedList() {
    if (block_ != nullptr)
      Destroy(block_);
  }

  Items GetItems() const { return block_ != nullptr ? Items(block_->Begin(), block_->End()) : Items(); }
  std::size_t GetSize() const { return block_ != nullptr ? block_->end - block_->begin : 0; }

  // A count that the owner keeps of its items, such as how many have some quality. The list carries it along as it
  // grows, and has room for it at no cost. An empty list, and one that is refilled, counts 0 until told otherwise.
  std::uint32_t GetTally() const { return block_ != nullptr ? block_->extent.tally : 0; }
  void SetTally(std::uint32_t tally) noexcept {
    if (block_ != nullptr)
      block_->extent.tally = tally;
  }

  // Makes room to append until the list has this many items.
  void Reserve(std::size_t size) {
    if (size > GetSize() + RoomAtBack())
      Reallocate(RoomAtFront(), size - GetSize());
  }

  void PushBack(std::unique_ptr<T> item) {
    if (RoomAtBack() == 0)
      GrowAtBack();
    *block_->End() = item.release();
    ++block_->end;
  }

  void Insert(std::size_t index, std::unique_ptr<T> item) {
    if (ShiftsFront(index)) {
      if (RoomAtFront() == 0)
        GrowAtFront();
      std::copy_n(block_->Begin(), index, block_->Begin() - 1);
      --block_->begin;
      block_->Begin()[index] = item.release();
    } else {
      if (RoomAtBack() == 0)
        GrowAtBack();
      std::copy_backward(block_->Begin() + index, block_->End(), block_->End() + 1);
      ++block_->end;
      block_->Begin()[index] = item.release();
    }
  }

  void Replace(std::size_t index, std::unique_ptr<T> item) noexcept { Exchange(index, std::move(item)); }

  // As `Replace`, but hands the item that was there to the caller.
  std::unique_ptr<T> Exchange(std::size_t index, std::unique_ptr<T> item) noexcept {
    return std::unique_ptr<T>(std::exchange(block_->Begin()[index], item.release()));
  }

  // Puts `size` items in place of the present ones, in one new block that `fill` writes in order. `fill` must not
  // throw. The list keeps no item that `fill` leaves out: the caller owns those, and every item it writes.
  template <class Fill>
  void Refill(std::size_t size, Fill fill) {
    Block* block = NewBlock(0, size, 0);
    fill(block->Begin());
    Heap::Release(std::exchange(block_, block));
  }

  // Slots taken in advance for a `Refill`, so that the refill can't fail.
  class Room;

  // As the other `Refill`, into the room, which must hold all that `fill` writes. `fill` gives the end of what it
  // wrote. The room is left empty.
  template <class Fill>
  void Refill(Room& room, Fill fill) noexcept {
    Block* block = std::exchange(room.block_, nullptr);
    block->begin = 0;
    block->end = static_cast<std::uint32_t>(fill(block->Slots()) - block->Slots());
    Heap::Release(std::exchange(block_, block));
  }

  // Moves the slots into a new block laid out like the present one, and hands over the block that they leave, for the
  // caller to give back by `Heap::Release` once no new block is to be kept from its place. Null for an unused list.
  // Throws std::bad_alloc, changing nothing.
  void* MoveToNewBlock() {
    if (block_ == nullptr)
      return nullptr;
    Block* block = NewBlock(RoomAtFront(), GetSize(), RoomAtBack());
    block->extent.tally = GetTally();
    std::ranges::copy(GetItems(), block->Begin());
    return std::exchange(block_, block);
  }

  // The storage is kept.
  void Erase(std::size_t index, std::size_t count = 1) noexcept {
    if (count == 0)
      return;
    T** const first = block_->Begin() + index;
    for (T* item : Items(first, count))
      delete item;
    std::copy(first + count, block_->End(), first);
    block_->end -= static_cast<std::uint32_t>(count);
  }

 private:
  struct Extent {
    std::uint32_t capacity;
    std::uint32_t tally;
  };

  // The header of the one allocation. The slots follow it, and those in [begin, end) are in use.
  struct Block {
    T** Slots() { return reinterpret_cast<T**>(this + 1); }
    T** Begin() { return Slots() + begin; }
    T** End() { return Slots() + end; }

    std::uint32_t begin;
    std::uint32_t end;
    union {
      Extent extent;
      Block* nextPostponed;  // Once the list is dead, its extent no longer matters.
    };
  };

  // The destruction of lists of T that is under way on this thread.
  struct Teardown {
    unsigned depth = 0;
    Block* postponed = nullptr;
  };

  // Lists nested deeper than this wait until the outermost one has finished. Each of the three nestings counts for
  // itself, and together they must fit into the stack guard's reserve even in an instrumented build.
  static constexpr unsigned MaxTeardownDepth = 8;

  // Below this size, shifting the whole tail costs less than keeping room at the front.
  static constexpr std::size_t LongList = 64;

  static void Destroy(Block* block) noexcept {
    // Initial-exec, because the other models allocate on a thread's first access.
    [[gnu::tls_model("initial-exec")]] static constinit thread_local Teardown teardown;

    if (teardown.depth == MaxTeardownDepth) {
      block->nextPostponed = std::exchange(teardown.postponed, block);
      return;
    }
    ++teardown.depth;
    DeleteWithItems(block);
    while (teardown.depth == 1 && teardown.postponed != nullptr)
      DeleteWithItems(std::exchange(teardown.postponed, teardown.postponed->nextPostponed));
    --teardown.depth;
  }

  static void DeleteWithItems(Block* block) noexcept {
    for (T* item : Items(block->Begin(), block->End()))
      delete item;
    Heap::Release(block);
  }

  bool ShiftsFront(std::size_t index) const { return GetSize() >= LongList && index < GetSize() / 2; }
  std::size_t RoomAtFront() const { return block_ != nullptr ? block_->begin : 0; }
  std::size_t RoomAtBack() const { return block_ != nullptr ? block_->extent.capacity - block_->end : 0; }

  // Capacities run 3, 7, 15: with the header, those fill the allocator's size classes exactly. Room at the other end
  // is kept within reason, as insertions may alternate between the two.
  void GrowAtBack() { Reallocate(std::min(RoomAtFront(), GetSize()), std::max<std::size_t>(GetSize() + 1, 3)); }
  void GrowAtFront() { Reallocate(GetSize(), std::min(RoomAtBack(), GetSize())); }

  void Reallocate(std::size_t roomAtFront, std::size_t roomAtBack) {
    const Items items = GetItems();
    Block* block = NewBlock(roomAtFront, items.size(), roomAtBack);
    block->extent.tally = GetTally();
    std::ranges::copy(items, block->Begin());
    Heap::Release(std::exchange(block_, block));
  }

  // A block whose slots in use are still to be written.
  static Block* NewBlock(std::size_t roomAtFront, std::size_t size, std::size_t roomAtBack) {
    const std::size_t capacity = roomAtFront + size + roomAtBack;
    if (capacity > std::numeric_limits<std::uint32_t>::max())
      throw std::bad_alloc();
    return new (Heap::Allocate(sizeof(Block) + capacity * sizeof(void*)))
        Block{static_cast<std::uint32_t>(roomAtFront),
              static_cast<std::uint32_t>(roomAtFront + size),
              {{static_cast<std::uint32_t>(capacity), 0}}};
  }

  Block* block_ = nullptr;
};

// It owns none of the items that are written in it.
template <class T>
class OwnedList<T>::Room {
 public:
  Room() = default;
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  ~Room() { Heap::Release(block_); }

  // For at least `fixed + growing` items, of which only the second part grows item by item.
  void Reserve(std::size_t fixed, std::size_t growing) {
    const std::size_t capacity = block_ != nullptr ? block_->extent.capacity : 0;
    if (const std::size_t grown = GrownCapacity(capacity, fixed, growing); grown != capacity)
      Heap::Release(std::exchange(block_, NewBlock(0, 0, grown)));
  }

 private:
  friend class OwnedList;

  Block* block_ = nullptr;
};

// Hands the items to a processor of any level until it asks to stop.
template <class T, class Processor>
void ProcessItems(std::span<T* const> items, Processor& processor) {
  for (T* item : items)
    if (processor.Process(*item))
      return;
}

}  // namespace Ryn
