// The traits collection that lies inside every unit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ryn/construction/unit.h"
#include "ryn/owned_list.h"

namespace Ryn {

using TraitSpan = std::span<const View::Trait* const>;

class TraitsHolder final : public Construction::Traits {
 public:
  void ForEach(ItemProcessor<const View::Trait>& processor) const override;
  void ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const override;
  void Add(Construction::TraitPtr trait) override;
  std::uint32_t Remove(const Title& name) override;

  // Adds the traits as `Add` would one after the other, with the same outcome, without shifting the list for each.
  // None may be null. Leaves `traits` empty. If it throws, the traits that were not added are still in `traits`.
  void AddAll(std::vector<Construction::TraitPtr>& traits);

  TraitSpan GetItems() const { return traits_.GetItems(); }

 private:
  TraitSpan FindNamed(const Title& name) const;

  OwnedList<const View::Trait> traits_;
};

// What a view shows for a unit whose traits it hides.
extern const TraitsHolder EmptyTraitsHolder;

}  // namespace Ryn
