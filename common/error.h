// The two classes that the library throws. A handler for Common::Error catches both.
#pragma once

#include <cstdint>
#include <utility>

#include "common/error_code.h"
#include "common/string.h"
#include "platform/tz_base/error.h"

namespace Common {

inline uint32_t GetErrorCode(const Error& error) noexcept { return error.GetCode(); }

}  // namespace Common

namespace Ryn {

class ModuleError : public Common::Error {
 public:
  explicit ModuleError(Common::Error error) noexcept : Common::Error(std::move(error)) {}
};

static_assert(sizeof(ModuleError) == sizeof(Common::Error));

}  // namespace Ryn
