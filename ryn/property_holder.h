// The in-memory property: its own name, and the unit that it owns.
#pragma once

#include <utility>

#include "ryn/construction/unit.h"
#include "ryn/heap.h"

namespace Ryn {

class PropertyHolder final : public Construction::Property, public Heap::Allocated {
 public:
  PropertyHolder(const Title& name, Construction::UnitPtr value);
  PropertyHolder(PropertyHolder&& other) noexcept : name_(std::move(other.name_)), value_(std::move(other.value_)) {}

  const Title& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }
  Construction::Unit& GetValue() override { return *value_; }

  // For those who reach the holder through own_holders.h: moves the unit, if it is ours, to a new place, and gives the
  // one that it leaves, or null. Throws std::bad_alloc having changed nothing.
  Construction::UnitPtr MoveValueToNewPlace();

 private:
  Title name_;
  Construction::UnitPtr value_;
};

}  // namespace Ryn
