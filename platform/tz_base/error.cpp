/*
 * Defines the key function of Error, so its virtual table is emitted here.
 */
#include "platform/tz_base/error.h"

namespace Common {

void Error::DummyVirtualMethod() {}

}  // namespace Common
