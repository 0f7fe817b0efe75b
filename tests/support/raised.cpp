/*
 * Turns a raised error into a plain record that tests can compare and print. RaisedBy runs the
 * call and notes which class it caught, and Describe copies the fields out while the exception is
 * still alive.
 */
#include "tests/support/raised.h"

#include <ostream>

#include "common/error.h"
#include "common/text.h"

namespace Ryn::Testing {
namespace {

Raised Describe(const Common::Error& error, Thrown thrown) {
  Raised raised;
  raised.code = error.GetCode();
  raised.thrown = thrown;
  raised.message = Common::Utf16ToUtf8String(error.GetMessage().c_str());
  raised.traced = error.GetIntegerParameter("TraceLevel") == 1;
  if (const Common::ErrorPayload* record = error.GetPayload()) {
    // A std::string must not be assigned a null pointer, so a missing name becomes empty.
    raised.function = record->function != nullptr ? record->function : "";
    raised.line = record->line;
    raised.lineTag = record->lineTag;
  }
  return raised;
}

}  // namespace

Raised RaisedBy(const std::function<void()>& call) {
  try {
    call();
    return {};
  } catch (const ModuleError& error) {
    // Has to come before the handler for Common::Error, which would take a derived ModuleError as
    // well and report a PlainError.
    return Describe(error, Thrown::ModuleError);
  } catch (const Common::Error& error) {
    return Describe(error, Thrown::PlainError);
  }
}

void PrintTo(const Raised& raised, std::ostream* stream) {
  if (raised.thrown == Thrown::Nothing) {
    *stream << "nothing";
    return;
  }
  *stream << (raised.traced ? "traced " : "standard ")
          << (raised.thrown == Thrown::ModuleError ? "ModuleError" : "Error") << " 0x" << std::hex << raised.code
          << " \"" << raised.message << "\", tag 0x" << raised.lineTag << std::dec << ", from " << raised.function
          << ':' << raised.line;
}

}  // namespace Ryn::Testing
