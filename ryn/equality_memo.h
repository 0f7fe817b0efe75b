// What equality learns, while an order scope is open, of a unit with many traits that it meets again.
//
// Testing a unit against one that bears a long run of traits costs that run's length before the first pair of traits
// is even tested: the run is cut by reading every key in it, and a lookup among its traits hashes every one of them.
// A search that tests many small units against one such unit, one after another, would pay that for each. The second
// time equality meets the unit, it notes where its runs end, and then the index of each run's units once it is first
// needed, so that later tests cost what the smaller side costs.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "ryn/util/unit_hash.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

class EqualityMemo {
 public:
  // Of a unit of ours throughout, whose traits lie in a collection of ours.
  struct Runs {
    std::vector<std::size_t> ends;                          // Where each run ends, in the collection's order.
    std::vector<std::unique_ptr<const UnitIndex>> indexes;  // Of each run's units, made when first asked for.
  };

  // What is noted of one unit: nothing until it is met a second time, and then its runs, if they may be noted.
  struct Notes {
    bool metBefore = false;
    Runs* runs = nullptr;
  };

  Notes& Of(const View::Unit& unit) { return met_[&unit]; }

  Runs* Keep(std::unique_ptr<Runs> runs) {
    kept_.push_back(std::move(runs));
    return kept_.back().get();
  }

  // Before another unit can come to lie at its address.
  void Forget(const View::Unit& unit) noexcept { met_.erase(&unit); }

 private:
  boost::unordered_map<const View::Unit*, Notes> met_;
  std::vector<std::unique_ptr<Runs>> kept_;
};

}  // namespace Ryn::Util
