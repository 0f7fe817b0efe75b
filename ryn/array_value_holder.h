// The value of an array unit: an ordered list of units of any kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "ryn/construction/unit.h"
#include "ryn/owned_list.h"

namespace Ryn {

class ArrayValueHolder final : public Construction::ArrayValue {
 public:
  using Items = std::span<Construction::Unit* const>;

  ArrayValueHolder() = default;
  ArrayValueHolder(ArrayValueHolder&& other) noexcept : elements_(std::move(other.elements_)) {}

  bool IsEmpty() const override { return GetSize() == 0; }
  std::uint64_t GetSize() const override { return elements_.GetSize(); }

  void GetFront(ItemProcessor<const View::Unit>& processor) const override { processor.Process(At(0)); }
  void GetFront(ItemProcessor<Modification::Unit>& processor) override { processor.Process(At(0)); }
  void GetFront(ItemProcessor<Construction::Unit>& processor) override { processor.Process(At(0)); }

  void GetBack(ItemProcessor<const View::Unit>& processor) const override { processor.Process(Back()); }
  void GetBack(ItemProcessor<Modification::Unit>& processor) override { processor.Process(Back()); }
  void GetBack(ItemProcessor<Construction::Unit>& processor) override { processor.Process(Back()); }

  void GetAt(std::uint64_t index, ItemProcessor<const View::Unit>& processor) const override {
    processor.Process(At(index));
  }
  void GetAt(std::uint64_t index, ItemProcessor<Modification::Unit>& processor) override {
    processor.Process(At(index));
  }
  void GetAt(std::uint64_t index, ItemProcessor<Construction::Unit>& processor) override {
    processor.Process(At(index));
  }

  void ForEach(ItemProcessor<const View::Unit>& processor) const override { ProcessItems(GetItems(), processor); }
  void ForEach(ItemProcessor<Modification::Unit>& processor) override { ProcessItems(GetItems(), processor); }
  void ForEach(ItemProcessor<Construction::Unit>& processor) override { ProcessItems(GetItems(), processor); }

  void Insert(std::uint64_t index, Construction::UnitPtr unit) override;
  void PushBack(Construction::UnitPtr unit) override;
  void PushFront(Construction::UnitPtr unit) override;

  void InsertCopy(std::uint64_t index, Construction::UnitPtr unit) override;
  void PushBackCopy(Construction::UnitPtr unit) override;
  void PushFrontCopy(Construction::UnitPtr unit) override;

  void Clear() override;
  void RemoveAt(std::uint64_t index) override;
  void PopBack() override;
  void PopFront() override;

  // For those who reach the holder through own_holders.h.
  Items GetItems() const { return elements_.GetItems(); }
  void Reserve(std::size_t size) { elements_.Reserve(size); }
  void Replace(std::uint64_t index, Construction::UnitPtr unit);

 private:
  Construction::Unit& At(std::uint64_t index) const;

  // For an empty array the index wraps around, and is refused like any other that is too large.
  Construction::Unit& Back() const { return At(GetSize() - 1); }

  OwnedList<Construction::Unit> elements_;
};

}  // namespace Ryn
