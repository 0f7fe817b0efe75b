/*
 * Shows a unit's traits through a sieve that keeps or hides those of one name, or hides them all.
 * In general each trait passes through a filter on its way to the caller's processor. Over our own
 * collection, if the creator of the sieve allows it, the run of that name is found directly and
 * the hidden traits are never visited.
 */
#include "ryn/view/decorators.h"

#include <utility>

#include "ryn/own_holders.h"
#include "ryn/traits_holder.h"

namespace Ryn::View {

class SieveTraits::FilteringTraitProcessor final : public ItemProcessor<const Trait> {
 public:
  FilteringTraitProcessor(const SieveTraits& sieve, ItemProcessor<const Trait>& outer) : sieve_(sieve), outer_(outer) {}

  // False means "go on", so a hidden trait never ends the walk, while a true from the outer
  // processor does.
  bool Process(const Trait& trait) override { return sieve_.Shows(trait) && outer_.Process(trait); }

 private:
  const SieveTraits& sieve_;
  ItemProcessor<const Trait>& outer_;
};

namespace {

// Our own collection under a sieve that may skip what it hides, or null.
const TraitsHolder* SkippableHolder(const Traits& inner, bool oursAlone) {
  return oursAlone ? AsOwn<TraitsHolder>(inner) : nullptr;
}

}  // namespace

// The sieve owns its name but only refers to `inner`, which must outlive it.
SieveTraits::SieveTraits(const Traits& inner, Title name, Mode mode, bool oursAlone)
    : inner_(inner), name_(std::move(name)), mode_(mode), oursAlone_(oursAlone) {}

// A collection of ours holds the traits of one name together, so the sieve shows them, or what lies around them.
void SieveTraits::ForEach(ItemProcessor<const Trait>& processor) const {
  if (const TraitsHolder* own = SkippableHolder(inner_, oursAlone_)) {
    const TraitSpan all = own->GetItems();
    const TraitSpan named = own->FindNamed(name_);
    if (mode_ == Mode::KeepNamed) {
      ProcessItems(named, processor);
      return;
    }
    const auto before = static_cast<std::size_t>(named.data() - all.data());
    bool stopped = false;
    // With five traits and the hidden run at 2-3, this loop shows 0 and 1, and the call below
    // shows 4. Without a hidden run it shows them all.
    for (const Trait* trait : all.first(named.empty() ? all.size() : before))
      if ((stopped = processor.Process(*trait)))
        break;
    if (!stopped && !named.empty())
      ProcessItems(all.subspan(before + named.size()), processor);
    return;
  }
  FilteringTraitProcessor filter(*this, processor);
  inner_.ForEach(filter);
}

void SieveTraits::ForEachNamed(const Title& name, ItemProcessor<const Trait>& processor) const {
  if (const TraitsHolder* own = SkippableHolder(inner_, oursAlone_)) {
    // A sieve that keeps "a" answers for "a" alone; one that hides "a" answers for every other
    // name.
    if ((name == name_) == (mode_ == Mode::KeepNamed))
      ProcessItems(own->FindNamed(name), processor);
    return;
  }
  FilteringTraitProcessor filter(*this, processor);
  inner_.ForEachNamed(name, filter);
}

const Traits& HideTraitsUnit::GetTraits() const { return EmptyTraitsHolder; }

}  // namespace Ryn::View
