// What the plans of a merge's scopes know: of the composites and arrays of a diff, for their updates, and of the traits
// of a diff's units, for the merge of traits. Each is learnt once for every trait of a name that an entry meets.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "ryn/array_value_holder.h"
#include "ryn/composite_value_holder.h"
#include "ryn/traits_holder.h"
#include "ryn/util/merge.h"
#include "ryn/util/unit_hash.h"

namespace Ryn::Util {

struct ArrayPlan;
class EntriesOfName;

// What the plans of one scope know of the units below the composites that they read: whether each is ours throughout,
// and whether a state marker lies on it or anywhere down its properties. Every level of a deep entry is planned when
// the entry meets its second trait, and each plan would otherwise read all the levels below its own again.
struct Findings {
  OwnershipKnown ownership;
  boost::unordered_map<const View::Unit*, bool> stateMarked;
};

// The places of the items that a visit is to read, or nothing where some item is not ours throughout, which must see
// the reads of every visit.
using Plan = std::optional<std::vector<std::size_t>>;

// What `StrippedOnce` knows of a unit: how often it was met, up to the meeting at which a copy is kept (and one more
// once that was tried), whether it is ours throughout, as found out then, and the copy kept from then on, if one could
// be made. Many units are met twice, and would gain nothing from a copy kept at the second meeting.
struct KeptCopy {
  static constexpr unsigned KeptAt = 3;
  unsigned meetings = 0;
  bool ours = false;
  Construction::UnitPtr copy;
};

// Keyed by the holders of the diff, which live as long as the outermost scope that shares these.
struct UpdatePlans::Plans {
  template <class Made>
  struct Entry {
    bool planned = false;
    Made plan;
  };
  // The properties of a composite that its update's second pass can make something of.
  std::unordered_map<const CompositeValueHolder*, Entry<Plan>> byDiff;
  std::unordered_map<const ArrayValueHolder*, Entry<std::unique_ptr<ArrayPlan>>> byArray;
  // The traits of a diff's unit that may add a trait to the result.
  std::unordered_map<const TraitsHolder*, Entry<Plan>> adding;
  // The entries for one name, by the place in the diff's list where they begin.
  std::unordered_map<const View::Trait* const*, std::shared_ptr<const EntriesOfName>> entriesOfName;
  // A diff's units without the markers of a list (see `StrippedOnce`): by the unit, the marker that a view of it leaves
  // out, if any, and the list.
  boost::unordered_map<std::pair<std::pair<const View::Unit*, const Title*>, const Title* const*>, KeptCopy> stripped;
  Findings findings;
};

// The plan of a diff's holder, made when a visit meets it for the second time, as most are met once. Null at the first
// meeting, and where no plan can be made.
template <class Entries, class Make>
auto* PlanIn(Entries& entries, typename Entries::key_type diff, Make make) {
  auto [place, added] = entries.try_emplace(diff);
  auto& entry = place->second;
  using Found = decltype(&*entry.plan);
  if (added)
    return Found{nullptr};
  if (!entry.planned) {
    entry.plan = make();
    entry.planned = true;
  }
  return entry.plan ? &*entry.plan : Found{nullptr};
}

// Where a copy of the unit without these markers may be kept: for a unit of ours, or a view of one that leaves out
// "AddOrUpdate", while plans are open, with our own factory, as another sees each copy that it is asked for. Counts the
// meeting. Null where none may be kept, or where the memory to note the meeting can't be had.
KeptCopy* KeptCopyFor(const View::Unit& unit, std::span<const Title* const> markers,
                      Construction::UnitFactory& factory);

// A copy of a kept copy as it stands, or null where the stack or the memory left can't take it, so that the copy that
// it stands for is made as before and fails, if at all, where that one would.
Construction::UnitPtr CopyKept(const Construction::Unit& kept, Construction::UnitFactory& factory);

// A copy of a diff's unit without some markers, as `strip` makes it. A plain entry shows its units to every trait that
// it meets, and each copy of a unit that bears markers many times, at any depth, would bear them all again before they
// go. At its third meeting a unit of ours throughout is stripped as ever, and that copy is kept for all the scopes
// that share plans; later meetings get a copy of it as it stands, which is what stripping the unit again would give.
// The markers' list must live as long as the library, as it is known by its address.
template <class Strip>
Construction::UnitPtr StrippedOnce(const View::Unit& unit, std::span<const Title* const> markers,
                                   Construction::UnitFactory& factory, Strip strip) {
  KeptCopy* kept = KeptCopyFor(unit, markers, factory);
  if (kept != nullptr && kept->copy) {
    if (Construction::UnitPtr copy = CopyKept(*kept->copy, factory))
      return copy;
    return strip();
  }
  Construction::UnitPtr stripped = strip();
  if (kept != nullptr && kept->meetings == KeptCopy::KeptAt && kept->ours && stripped) {
    kept->meetings = KeptCopy::KeptAt + 1;  // Tried once, whether the copy can be kept or not.
    kept->copy = CopyKept(*stripped, factory);
  }
  return stripped;
}

}  // namespace Ryn::Util
