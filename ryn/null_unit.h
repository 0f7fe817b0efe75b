// The refusal that every holder gives to an empty pointer.
#pragma once

#include "common/catalogue.h"
#include "common/error_builder.h"

namespace Ryn {

[[noreturn]] inline void ThrowNullUnit(const Common::ErrorLocation& location) {
  throw ModuleError(
      MakeTracedError(Common::ErrorCode::NullUnit, GetCatalogueText(Common::MessageKey::NullUnit), location));
}

}  // namespace Ryn
