// The in-memory trait: its own name, and the unit that it owns.
#pragma once

#include <utility>

#include "ryn/construction/unit.h"
#include "ryn/heap.h"

namespace Ryn {

class TraitHolder final : public View::Trait, public Heap::Allocated {
 public:
  TraitHolder(const Title& name, Construction::UnitPtr value);
  TraitHolder(TraitHolder&& other) noexcept : name_(std::move(other.name_)), value_(std::move(other.value_)) {}

  const Title& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }

  // For those who reach the holder through own_holders.h: moves the unit, if it is ours, to a new place, and gives the
  // one that it leaves, or null. Throws std::bad_alloc having changed nothing.
  Construction::UnitPtr MoveValueToNewPlace();

 private:
  Title name_;
  Construction::UnitPtr value_;
};

}  // namespace Ryn
