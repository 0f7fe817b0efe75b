#include "ryn/view/decorators.h"

#include <utility>

#include "ryn/traits_holder.h"

namespace Ryn::View {

class SieveTraits::FilteringTraitProcessor final : public ItemProcessor<const Trait> {
 public:
  FilteringTraitProcessor(const SieveTraits& sieve, ItemProcessor<const Trait>& outer) : sieve_(sieve), outer_(outer) {}

  bool Process(const Trait& trait) override { return sieve_.Shows(trait) && outer_.Process(trait); }

 private:
  const SieveTraits& sieve_;
  ItemProcessor<const Trait>& outer_;
};

SieveTraits::SieveTraits(const Traits& inner, Title name, Mode mode)
    : inner_(inner), name_(std::move(name)), mode_(mode) {}

void SieveTraits::ForEach(ItemProcessor<const Trait>& processor) const {
  FilteringTraitProcessor filter(*this, processor);
  inner_.ForEach(filter);
}

void SieveTraits::ForEachNamed(const Title& name, ItemProcessor<const Trait>& processor) const {
  FilteringTraitProcessor filter(*this, processor);
  inner_.ForEachNamed(name, filter);
}

const Traits& HideTraitsUnit::GetTraits() const { return EmptyTraitsHolder; }

}  // namespace Ryn::View
