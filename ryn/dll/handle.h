// The contexts and handles that callers know only by address.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "common/string.h"
#include "ryn/construction/factories.h"
#include "ryn/dll/boundary.h"

struct DataContext {
  Common::String executableName;
  Common::String moduleName;
  std::uint64_t creationTag = 0;
  std::uint64_t holderTag = 0;
  std::int32_t factoryMode = 0;  // 0 selects the in-memory factory. No export sets another mode.
};

// A handle's own copy of a context, which may be deleted before the handle.
using DataDebugInfo = DataContext;

struct DataUnitHandle {
  std::shared_ptr<Ryn::Construction::Unit> root;  // Null in an empty handle. No two handles share a root.
  DataDebugInfo debugInfo;
};

namespace Ryn::Dll {

inline std::unique_ptr<DataUnitHandle> NewUnitHandle(const DataContext* context, Construction::UnitPtr root = nullptr) {
  auto handle = std::make_unique<DataUnitHandle>();
  handle->root = std::move(root);
  if (context != nullptr)
    handle->debugInfo = *context;
  return handle;
}

inline Construction::UnitFactory& GetContextFactory(const DataContext* context) {
  if (context != nullptr && context->factoryMode != 0)
    throw NotImplemented();
  // Asked for only once: the request takes a process-wide lock, on which all threads would queue.
  static Construction::UnitFactory& factory = *Construction::GetInMemoryUnitFactory();
  return factory;
}

// For the calls that need a whole tree. An empty handle raises `NullReference`.
inline const View::Unit& GetHandleRoot(const DataUnitHandle* handle) {
  return *CheckReference(CheckOutputReference(handle)->root.get());
}

}  // namespace Ryn::Dll
