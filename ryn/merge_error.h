// The error of a merge that has failed.
#pragma once

#include "common/catalogue.h"
#include "common/error_builder.h"

namespace Ryn::Util {

inline Common::Error MakeMergeError(const Common::ErrorLocation& location) {
  return MakeTracedError(Common::ErrorCode::MergeFailed, GetCatalogueText(Common::MessageKey::MergeFailed), location);
}

[[noreturn]] inline void ThrowWithReason(Common::Error error, const Common::Error& reason) {
  AttachReason(error, reason);
  throw ModuleError(error);
}

}  // namespace Ryn::Util
