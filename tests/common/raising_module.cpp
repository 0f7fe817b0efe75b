#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/flat_error.h"

using namespace Common;

// The reason is a rebuilt copy, so that the module also has interned texts to give back.
extern "C" [[gnu::visibility("default")]] void RaiseOutOfRange() {
  constexpr SourceFile ThisFile{"raising_module.cpp", 0};
  Error error =
      MakeTracedError(ErrorCode::OutOfRange, GetCatalogueText(MessageKey::OutOfRange), ThisFile.At("Raise", 1));
  AttachReason(error, DeserializeErrorChain(SerializeErrorChain(error)));
  throw Ryn::ModuleError(error);
}
