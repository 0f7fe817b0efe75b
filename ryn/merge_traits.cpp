// The merge of traits. Each trait of the diff unit is an entry about the object's traits of the same name: either a
// record (marked "FullDiff") that names the one trait it is meant for, or a plain entry that applies to them all.
// An entry that fits no trait is passed over.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ryn/merge_error.h"
#include "ryn/trait_list.h"
#include "ryn/update_plans.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/markers.h"
#include "ryn/util/merge.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"
#include "ryn/util/value_getter.h"
#include "ryn/view/decorators.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

constexpr Common::SourceFile ThisFile{"ryn/merge_traits.cpp", 0xE221E3D4A188DB18};

void Require(bool condition, const Common::ErrorLocation& location) {
  if (!condition)
    throw ModuleError(MakeMergeError(location));
}

// Meets the entries for one trait of the object, and works out what becomes of it.
class DestinationTraitProcessor final : public ItemProcessor<const View::Trait> {
 public:
  DestinationTraitProcessor(const View::Unit& current, UnitFactory& factory) : current_(current), factory_(factory) {}

  bool Process(const View::Trait& entry) override {
    const PlansClosedBelow below(entry);
    if (HasTrait(entry.GetValue(), Marker::FullDiff))
      return ProcessFullDiff(entry.GetValue());
    ProcessPackedDiff(entry.GetValue());
    return false;
  }

  // Null if the trait is removed.
  UnitPtr TakeResult() { return handled_ ? std::move(merged_) : CopyUnit(current_, factory_); }

 private:
  // Tells whether the record is the one for this trait.
  bool ProcessFullDiff(const View::Unit& entry) {
    Require(!handled_, ThisFile.At("ProcessFullDiff", 196));
    WithExpectedValue<Kind::Composite>(entry,
                                       [&](const View::CompositeValue& record) { FullDiffMergeOrRemove(record); });
    return handled_;
  }

  void FullDiffMergeOrRemove(const View::CompositeValue& record) {
    bool matched = false;
    const auto match = [&](const View::Property& previous) {
      matched = UnitsEqual(previous.GetValue(), current_) && !HasTrait(previous.GetValue(), Marker::Added);
    };
    Require(WithProperty(record, Marker::PreviousValue, match), ThisFile.At("Visit", 111));

    const auto apply = [&](const View::Property& change) {
      const PlansClosedBelow below(change);
      Apply(change.GetValue());
    };
    if (matched)
      Require(WithProperty(record, Marker::NewValue, apply), ThisFile.At("Visit", 126));
  }

  void ProcessPackedDiff(const View::Unit& entry) {
    if (HasTrait(entry, Marker::Added))
      return;
    Require(!handled_, ThisFile.At("ProcessPackedDiff", 170));
    Apply(entry);
  }

  // The change is merged into the trait's unit as a diff, not put in its place.
  void Apply(const View::Unit& change) {
    handled_ = true;
    if (!HasTrait(change, Marker::Removed))
      merged_ = InternalMerge(current_, change, factory_);
  }

  const View::Unit& current_;
  UnitFactory& factory_;
  bool handled_ = false;
  UnitPtr merged_;
};

// Gives the result the traits that the entries add.
class AddedTraitsCollector final : public ItemProcessor<const View::Trait> {
 public:
  AddedTraitsCollector(TraitAdder& result, UnitFactory& factory) : result_(result), factory_(factory) {}

  bool Process(const View::Trait& entry) override {
    try {
      if (UnitPtr added = CopyAddedUnit(entry.GetValue()))
        result_.Add(entry.GetName(), std::move(added));
    } catch (const Common::Error& reason) {
      ThrowWithReason(MakeMergeError(ThisFile.At("Process", 280)), reason);
    }
    return false;
  }

 private:
  // Null if the entry adds nothing.
  UnitPtr CopyAddedUnit(const View::Unit& entry) const {
    UnitPtr added;
    if (HasTrait(entry, Marker::FullDiff)) {
      const auto copyNew = [&](const View::Property& newValue) { added = CopyUnit(newValue.GetValue(), factory_); };
      const auto readRecord = [&](const View::CompositeValue& record) {
        if (PropertyHasTrait(record, Marker::PreviousValue, Marker::Added) &&
            !WithProperty(record, Marker::NewValue, copyNew))
          ThrowPropertyNotFound(Marker::NewValue);
      };
      if (!WithValue<Kind::Composite>(entry, readRecord))
        Detail::ThrowTypeMismatch();
    } else if (HasTrait(entry, Marker::Added)) {
      added = CopyUnit(entry, factory_);
      RemoveTrait(*added, Marker::Added);
    }
    return added;
  }

  TraitAdder& result_;
  UnitFactory& factory_;
};

}  // namespace

// The entries for one name, in their order, shown to the processor of each trait of the object with that name.
//
// The processor could meet them all, but most can't touch a given trait: a record whose previous value differs from
// the trait's unit does nothing, and an added entry does nothing. Only these can: the records whose previous value
// shares the trait's hash, up to the first entry that acts on every trait (a plain one, or a malformed record, which
// fails); and after a plain one, the next entry that it forbids, which fails too. Where the entries are many, and
// they and the trait's unit are our own, the processor meets just those, in their order, so that it comes to the
// same end, or the same error, with fewer tests. The entries must last as long as this.
class EntriesOfName {
 public:
  EntriesOfName(TraitSpan entries, const Title& name)
      : name_(name),
        entries_(entries),
        records_(entries_.size(), Hashing::WholeUnits, [&](std::size_t place) { return RecordAt(place); }) {}

  const Title& GetName() const { return name_; }

  // Those that can touch the trait whose unit this is, until the processor is done with it.
  void Show(const View::Unit& current, DestinationTraitProcessor& processor) const {
    const auto process = [&](std::size_t place) { return processor.Process(*entries_[place]); };
    // The entries that act on every trait merge it too, and the merges of its inner traits look their units up in
    // turn, so the hashes of those units last until every entry is done: a chain of traits is hashed once.
    std::optional<HashScope> lookUp;
    if (records_.HasHashes())
      lookUp.emplace();
    if (const std::optional<bool> done = lookUp ? records_.FindByHash(current, *lookUp, process) : std::nullopt) {
      if (*done)
        return;
      if (forAll_ < entries_.size())
        processor.Process(*entries_[forAll_]);
      if (forbidden_ < entries_.size())
        processor.Process(*entries_[forbidden_]);
      return;
    }
    for (std::size_t place = 0; place < entries_.size(); ++place)
      if (process(place))
        return;
  }

 private:
  // The previous value of the record at this place, if it is one that may touch a trait. Asked for each place in
  // turn, it also finds the entries for every trait. An entry that is not ours comes back as it is, which tells the
  // index that it can't be read unseen.
  const View::Unit* RecordAt(std::size_t place) {
    if (forbidden_ < place)
      return nullptr;
    const View::Unit& entry = OwnUnitOf(*entries_[place]);
    if (!IsOwnUnit(entry))
      return &entry;
    const bool isRecord = HasTrait(entry, Marker::FullDiff);
    if (!isRecord && HasTrait(entry, Marker::Added))
      return nullptr;

    if (forAll_ < place) {
      forbidden_ = place;
      return nullptr;
    }
    const View::Unit* previous = nullptr;
    if (isRecord) {
      WithValue<Kind::Composite>(entry, [&](const View::CompositeValue& record) {
        WithProperty(record, Marker::PreviousValue,
                     [&](const View::Property& property) { previous = &property.GetValue(); });
      });
    }
    if (previous == nullptr)
      forAll_ = place;
    else if (IsOwnUnit(*previous) && HasTrait(*previous, Marker::Added))
      return nullptr;
    return previous;
  }

  Title name_;
  TraitSpan entries_;
  // The first entry for every trait: a plain one that adds nothing, or a malformed record.
  std::size_t forAll_ = SIZE_MAX;
  // The first record, or plain entry that adds nothing, after that one.
  std::size_t forbidden_ = SIZE_MAX;
  // By the hash of the previous value, the records before the first entry for every trait. Last, as making it sets
  // the two above.
  UnitIndex records_;
};

namespace {

// The traits of this name, which are together, as traits are sorted by name.
TraitSpan Named(TraitSpan traits, const Title& name) {
  const auto first = std::ranges::lower_bound(traits, name, {}, &View::Trait::GetName);
  const auto last = std::ranges::upper_bound(first, traits.end(), name, {}, &View::Trait::GetName);
  return {first, last};
}

// Whether the collector can do anything with the entry: add a trait, or fail on a record that is no composite.
bool MayAdd(const View::Unit& entry) {
  if (!HasTrait(entry, Marker::FullDiff))
    return HasTrait(entry, Marker::Added);
  bool adds = true;
  WithValue<Kind::Composite>(entry, [&](const View::CompositeValue& record) {
    adds = PropertyHasTrait(record, Marker::PreviousValue, Marker::Added);
  });
  return adds;
}

// The places of the traits that `MayAdd` holds for, for traits of ours whose units are ours throughout; null where the
// collector is to meet every trait.
const std::vector<std::size_t>* AddingPlanFor(const TraitsHolder* diff) {
  UpdatePlans::Plans* plans = diff != nullptr ? UpdatePlans::Open() : nullptr;
  if (plans == nullptr)
    return nullptr;
  return PlanIn(plans->adding, diff, [&]() -> Plan {
    std::vector<std::size_t> places;
    const TraitSpan items = diff->GetItems();
    for (std::size_t place = 0; place < items.size(); ++place) {
      if (!IsOwnTrait(*items[place]) || !IsOursThroughout(items[place]->GetValue(), plans->findings.ownership))
        return std::nullopt;
      if (MayAdd(items[place]->GetValue()))
        places.push_back(place);
    }
    return places;
  });
}

// The collection of ours whose traits the diff shows: its own, or the one under a diff entry from which a marker is
// left out, all but the traits of that name. Null for any other diff, which sees the calls that it always saw.
struct ShownEntries {
  const TraitsHolder* holder = nullptr;
  const View::SieveTraits* sieve = nullptr;

  bool Shows(const View::Trait& entry) const { return sieve == nullptr || sieve->Shows(entry); }

  // Of one name, they all show or none do.
  TraitSpan Named(const Title& name) const {
    const TraitSpan named = Util::Named(holder->GetItems(), name);
    return named.empty() || Shows(*named.front()) ? named : named.first(0);
  }
};

ShownEntries ShownEntriesOf(const View::Unit& diff) {
  if (IsOwnUnit(diff))
    return {AsOwn<TraitsHolder>(diff.GetTraits())};
  const auto* excluding = AsOwn<View::ExcludeTraitUnit>(diff);
  if (excluding == nullptr || !IsOwnUnit(excluding->GetInner()))
    return {};
  const auto* sieve = AsOwn<View::SieveTraits>(diff.GetTraits());
  const auto* holder = sieve != nullptr ? AsOwn<TraitsHolder>(sieve->GetInner()) : nullptr;
  return holder != nullptr ? ShownEntries{holder, sieve} : ShownEntries{};
}

// The index of the entries of one name, made once for all the scopes that share plans where the entries lie in a list
// of ours, and otherwise once for this merge of traits, in `kept`.
const EntriesOfName* EntriesFor(TraitSpan named, const Title& name, bool ownTraits,
                                std::shared_ptr<const EntriesOfName>& kept) {
  UpdatePlans::Plans* plans = ownTraits && !named.empty() ? UpdatePlans::Open() : nullptr;
  if (plans == nullptr) {
    kept = std::make_shared<const EntriesOfName>(named, name);
    return kept.get();
  }
  std::shared_ptr<const EntriesOfName>& known = plans->entriesOfName[named.data()];
  if (!known)
    known = std::make_shared<const EntriesOfName>(named, name);
  return known.get();
}

}  // namespace

// The traits of our own collection live as long as it does, so those of one name are indexed once for all the
// object's traits of that name. Any other collection is asked again for each, as its traits may live only for the call.
// Either way, each trait of the object is asked for its unit and its name once before it meets the entries, so that
// an object of another implementation sees the same calls.
void MergeTraits(const View::Unit& object, const View::Unit& diff, Construction::Unit& result, UnitFactory& factory) {
  TraitAdder adder(result, factory);
  // Where the diff is ours, or shows ours but for a marker, its entries are read from our collection, and what is
  // learnt of them serves every trait that the entry meets; the entry of a plain trait entry meets each of them.
  const ShownEntries shown = ShownEntriesOf(diff);
  std::optional<TraitList> ownEntries;
  if (shown.holder == nullptr && IsOwnOrSievedOwn(diff.GetTraits()))
    ownEntries.emplace(diff.GetTraits());
  // An entry for every trait of a name meets each of them. Ours live as long as the diff.
  const UpdatePlans plans(shown.holder != nullptr || ownEntries.has_value());
  std::shared_ptr<const EntriesOfName> kept;
  const EntriesOfName* entries = nullptr;
  ForEachTrait(object, [&](const View::Trait& trait) {
    const View::Unit& current = trait.GetValue();
    DestinationTraitProcessor processor(current, factory);
    const Title& name = trait.GetName();
    if (shown.holder != nullptr || ownEntries) {
      if (entries == nullptr || entries->GetName() != name) {
        const TraitSpan named = shown.holder != nullptr ? shown.Named(name) : Named(ownEntries->GetItems(), name);
        entries = EntriesFor(named, name, shown.holder != nullptr, kept);
      }
      entries->Show(current, processor);
    } else {
      diff.GetTraits().ForEachNamed(name, processor);
    }
    if (UnitPtr merged = processor.TakeResult())
      adder.Add(trait.GetName(), std::move(merged));
  });

  AddedTraitsCollector collector(adder, factory);
  if (const std::vector<std::size_t>* places = AddingPlanFor(shown.holder)) {
    for (const std::size_t place : *places) {
      if (const View::Trait& entry = *shown.holder->GetItems()[place]; shown.Shows(entry))
        collector.Process(entry);
    }
  } else {
    diff.GetTraits().ForEach(collector);
  }
  adder.Finish();
}

}  // namespace Ryn::Util
