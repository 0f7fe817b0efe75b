// A read-only cursor that steps by key through composites and through arrays of {first, second} pairs. A step that
// finds nothing is not an error until somebody asks for the unit; the error then names the first key that was missing.
//
// What a step finds may live only for the call that hands it over, so a step lends the accessor that it makes to a
// function, which uses it there and keeps nothing of it.
#pragma once

#include <concepts>
#include <memory>

#include "ryn/view/unit.h"

namespace Ryn {

struct ConstDataAccessor {
  std::shared_ptr<const View::Unit> rootOwner;  // Optional.
  const View::Unit* current = nullptr;          // Null once a step has found nothing.
  Title pendingName;                            // The key of that step.
};

ConstDataAccessor InitDataAccessor(const View::Unit& unit);

// Hands the processor the accessor one step further on, once.
void StepDataAccessor(const ConstDataAccessor& accessor, const Title& key,
                      ItemProcessor<const ConstDataAccessor>& processor);

template <std::invocable<const ConstDataAccessor&> Function>
void StepDataAccessor(const ConstDataAccessor& accessor, const Title& key, Function function) {
  auto processor = MakeProcessor<const ConstDataAccessor>(function);
  StepDataAccessor(accessor, key, processor);
}

// Both raise `ErrorCode::ElementNotFound` if a step has found nothing.
void EnsureUnitIsValid(const ConstDataAccessor& accessor);
const View::Unit& GetDataAccessorUnit(const ConstDataAccessor& accessor);

// In a composite, the property of that name. In an array, the "second" of the first pair whose "first" is the key.
// Hands the processor that unit, if there is one, and tells whether there was.
bool FindElementByKey(const View::Unit* unit, const Title& key, ItemProcessor<const View::Unit>& processor);

}  // namespace Ryn
