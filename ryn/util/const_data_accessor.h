// A read-only cursor that steps by key through composites and through arrays of {first, second} pairs. A step that
// finds nothing is not an error until somebody asks for the unit; the error then names the first key that was missing.
#pragma once

#include <memory>

#include "ryn/view/unit.h"

namespace Ryn {

// It points into the tree, so the tree can't be a recursively decorated one.
struct ConstDataAccessor {
  std::shared_ptr<const View::Unit> rootOwner;  // Optional.
  const View::Unit* current = nullptr;          // Null once a step has found nothing.
  Title pendingName;                            // The key of that step.
};

ConstDataAccessor InitDataAccessor(const View::Unit& unit);
ConstDataAccessor StepDataAccessor(const ConstDataAccessor& accessor, const Title& key);

// Both raise `ErrorCode::ElementNotFound` if a step has found nothing.
void EnsureUnitIsValid(const ConstDataAccessor& accessor);
const View::Unit& GetDataAccessorUnit(const ConstDataAccessor& accessor);

// In a composite, the property of that name. In an array, the "second" of the first pair whose "first" is the key.
// Null in every other case.
const View::Unit* FindElementByKey(const View::Unit* unit, const Title& key);

}  // namespace Ryn
