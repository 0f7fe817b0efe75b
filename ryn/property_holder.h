// The in-memory property: its own name, and the unit that it owns.
#pragma once

#include "ryn/construction/unit.h"
#include "ryn/heap.h"

namespace Ryn {

class PropertyHolder final : public Construction::Property, public Heap::Allocated {
 public:
  PropertyHolder(const Title& name, Construction::UnitPtr value);

  const Title& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }
  Construction::Unit& GetValue() override { return *value_; }

 private:
  Title name_;
  Construction::UnitPtr value_;
};

}  // namespace Ryn
