// The in-memory trait: its own name, and the unit that it owns.
#pragma once

#include "ryn/construction/unit.h"
#include "ryn/heap.h"

namespace Ryn {

class TraitHolder final : public View::Trait, public Heap::Allocated {
 public:
  TraitHolder(const Title& name, Construction::UnitPtr value);

  const Title& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }

 private:
  Title name_;
  Construction::UnitPtr value_;
};

}  // namespace Ryn
