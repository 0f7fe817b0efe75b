// The traits collection that lies inside every unit, and the placer that adds many traits to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ryn/construction/unit.h"
#include "ryn/owned_list.h"
#include "ryn/trait_keys.h"
#include "ryn/util/compare.h"

namespace Ryn {

using TraitSpan = std::span<const View::Trait* const>;

class TraitsHolder final : public Construction::Traits {
 public:
  TraitsHolder() = default;
  TraitsHolder(TraitsHolder&& other) noexcept : traits_(std::move(other.traits_)) {}

  void ForEach(ItemProcessor<const View::Trait>& processor) const override;
  void ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const override;
  void Add(Construction::TraitPtr trait) override;
  std::uint32_t Remove(const Title& name) override;

  TraitSpan GetItems() const { return traits_.GetItems(); }
  // Those of one name, which lie together.
  TraitSpan FindNamed(const Title& name) const;

  // Whether every trait here is plain: ours, with a unit of ours of a kind up to strings, without traits of its own and
  // not a NaN, or an array of ours without traits that holds only such units. Such traits are in a total order, stored
  // in it with no two equivalent, and comparing them calls nobody else's code.
  bool HoldsOnlyPlainTraits() const { return traits_.GetTally() == 0; }

  // Takes traits that stand in the order of a list of ours, for a twin of it: where the order of composites has cycles,
  // placing each again could order them otherwise. Only for a collection that holds none yet. Throws std::bad_alloc,
  // and keeps none of them then.
  void TakeInOrder(std::vector<Construction::TraitPtr> traits);

  // Moves the traits to new places in their order, where they lie scattered in memory. Only for a collection whose
  // traits, and their units, nobody else knows the addresses of. Throws std::bad_alloc, with every trait whole.
  void LayOutInOrder();

 private:
  friend class TraitPlacer;

  // As `Add`, with comparisons that learn of the traits that they meet, which must stay as they are while `probes`
  // knows of them.
  void Place(Construction::TraitPtr trait, Util::ProbeMemo* probes);
  // Both, with the order that the search compares by.
  template <class Order>
  void PlaceBy(Construction::TraitPtr trait, Util::ProbeMemo* probes, Order order);

  // The list's tally counts the traits that are not plain.
  void CountPlainness() noexcept;

  OwnedList<const View::Trait> traits_;
};

// What a view shows for a unit whose traits it hides.
extern const TraitsHolder EmptyTraitsHolder;

struct TraitSortKey;

// Adds traits to one of our holders with the outcome of its `Add` for one after the other, and with the same
// comparisons at the same moments, so that an error of one of them comes where `Add` would raise it. Traits that
// wait are the exception: they are ordered in a way that can't raise, so an array or a composite among plain traits
// that `Add` would have compared at the very end of the stack, and refused, is placed. A long run of traits costs no
// shift of the list for each.
//
// The first few go straight in, by `Add`, so nobody may be walking the holder's list while they come. The others wait
// here, and the holder's list changes only at `Commit`, which can't fail and needs no memory: whatever an error cuts
// short, what was added before it can still be committed. Nothing else may change the holder's traits until the commit,
// as the placer learns of those that it compares with.
class TraitPlacer {
 public:
  explicit TraitPlacer(TraitsHolder& holder);
  TraitPlacer(const TraitPlacer&) = delete;
  TraitPlacer& operator=(const TraitPlacer&) = delete;

  // Drops the traits that wait.
  ~TraitPlacer();

  // As `TraitsHolder::Add`. If it throws, this trait is dropped and the others stay as they were.
  void Add(Construction::TraitPtr trait);

  // Puts the traits that wait in their places. The placer then starts afresh.
  void Commit() noexcept;

  TraitsHolder& GetHolder() const { return holder_; }

 private:
  class Tree;

  struct ByName {
    bool operator()(const Title* left, const Title* right) const { return *left < *right; }
  };

  void MakeRoomForOneMore();
  bool MayWait(const View::Trait& trait);
  bool HoldsOnlyOwnTraits();
  void StartReplaying();
  // A trait that waited is placed in the order of plain traits, as it meets only sortable traits of its name, or none;
  // the others in the order that `Add` compares by.
  bool PlaceInTree(const View::Trait& trait, bool waited);
  void ForgetNames() noexcept;

  TraitsHolder& holder_;
  std::size_t addedDirectly_ = 0;
  OwnedList<const View::Trait>::Room room_;  // For the holder's new list.

  // The traits that the commit adds, in the order in which they came. Until one of them needs the search of `Add`, they
  // wait for a sort. From then on they are in the tree, where each that follows is placed as it comes.
  std::vector<Construction::TraitPtr> waiting_;

  // The traits of one name, as far as the sort is concerned: whether they are all plain (see
  // `TraitsHolder::HoldsOnlyPlainTraits`) or plain composites, and the first of those composites, whose sequence of
  // names every other must have. It belongs to one of the traits, which stay while the name is known.
  struct SortableRun {
    // Whether the trait keeps the run sortable; the first composite to join sets the sequence.
    bool Joins(const View::Trait& trait);

    bool sortable = true;
    const CompositeValueHolder* shape = nullptr;
  };

  // For the sort: what it reads of each waiting trait and room for a copy of that, and for every name that the holder
  // or a waiting trait has, whether its traits are sortable.
  std::vector<TraitSortKey> keys_;
  std::vector<TraitSortKey> keyBuffer_;
  // Entries are only ever dropped all at once. Named, as the process's default resource is the host's to set.
  std::pmr::monotonic_buffer_resource namesMemory_{std::pmr::new_delete_resource()};
  std::pmr::map<const Title*, SortableRun, ByName> sortableByName_{&namesMemory_};

  std::optional<bool> holdsOnlyOwn_;  // Found out once the holder's list stands still.
  std::unique_ptr<Tree> tree_;
  KeyTables keyTables_;  // Of the traits in the tree, and of the holder's, which stay until the commit.
  bool keysServe_ = true;
  std::size_t keyProbes_ = 0;  // That the keys were asked about, and that they told.
  std::size_t keyDecisions_ = 0;
  Util::ProbeMemo probes_;  // Of the holder's traits and those in the tree, which stay until the commit.
};

}  // namespace Ryn
