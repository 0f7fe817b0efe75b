// Walks over two collections side by side. A walker first hears of the left items in their order, each either paired
// or alone, and then of the right items that found no partner. It returns true to end the walk.
#pragma once

#include "common/non_copyable.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

template <class Item>
class NamedItemWalker : public Common::NonCopyable {
 public:
  virtual ~NamedItemWalker() = default;
  virtual bool OnPair(const Item& left, const Item& right) = 0;
  virtual bool OnLeftOnly(const Item& left) = 0;
  virtual bool OnRightOnly(const Item& right) = 0;
};

using UnitTraitsWalker = NamedItemWalker<View::Trait>;
using CompositePropertyWalker = NamedItemWalker<View::Property>;

class ArrayElementsWalker : public Common::NonCopyable {
 public:
  virtual ~ArrayElementsWalker() = default;
  virtual bool OnPair(const View::Unit& left, const View::Unit& right) = 0;
  virtual bool OnLeftOverflow(const View::Unit& left) = 0;
  virtual bool OnRightOverflow(const View::Unit& right) = 0;
};

// Traits pair when they have the same name and equal units. A collection can hold two equal traits, because the order
// of composites lets an insertion miss its twin; the partner is then one of them, not always the first. They are equal,
// so no result of ours depends on which.
void WalkTraitPairs(const View::Unit& left, const View::Unit& right, UnitTraitsWalker& walker);

// Properties pair by name.
void WalkPropertyPairs(const View::CompositeValue& left, const View::CompositeValue& right,
                       CompositePropertyWalker& walker);

// Elements pair by index.
void WalkArrayElements(const View::ArrayValue& left, const View::ArrayValue& right, ArrayElementsWalker& walker);

}  // namespace Ryn::Util
