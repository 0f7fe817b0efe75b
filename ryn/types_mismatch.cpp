/*
 * Builds the errors for a value whose kind is not the one asked for, and turns kind indexes into
 * readable names. Both makers first write the call stack to the trace, if anything listens, and
 * then build an error with the TypeMismatch code. The throwing functions wrap such an error in a
 * ModuleError, so the stack is logged before unwinding begins.
 */
#include "ryn/util/types_mismatch.h"

#include <array>
#include <cstdint>

#include "common/back_trace.h"
#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/message_format.h"
#include "common/text.h"
#include "common/trace.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {
namespace {

using Common::ErrorCode;
using Common::MessageKey;

constexpr Common::SourceFile ThisFile{"ryn/types_mismatch.cpp", 0x40B7F506922567CB};

// A name's position is its kind's index, so the order must follow ValueTypeIndex. The assertion
// below catches a missing or surplus name, but not two that are swapped.
constexpr auto KindNames = std::to_array<const char16_t*>({u"nil", u"boolean", u"byte", u"sbyte", u"word", u"sword",
                                                           u"dword", u"sdword", u"qword", u"sqword", u"double", u"blob",
                                                           u"guid", u"string", u"error", u"array", u"composite"});
static_assert(KindNames.size() == KindCount);

constexpr int StackTraceLevel = 2;
constexpr int MaxLoggedFrames = 32;

void TraceLine(const Common::String& line) { Common::TraceText(StackTraceLevel, 0, 0, line.c_str()); }

bool LogStackFrame(unsigned frameIndex, const char* frameText, void* /*userData*/) {
  TraceLine(Common::FormatCatalogueMessage2(u"Stack frame {0}: '{1}'", Common::DecimalText(frameIndex),
                                            Common::Utf8ToUtf16String(frameText)));
  return true;
}

void LogStack(const char* origin) {
  // Callers probe kinds by trying them. A stack walk that nobody can hear would only cost them time and stack.
  if (!Common::HasTraceSinks())
    return;
  TraceLine(Common::FormatCatalogueMessage(u"Stack logging from '{0}'", Common::Utf8ToUtf16String(origin)));
  Common::CollectBackTrace({MaxLoggedFrames, LogStackFrame, nullptr});
}

}  // namespace

// An index outside the table gives its number instead of a name: 13 gives "string", while 17 gives
// "17". The unsigned cast makes a negative index large, so the one comparison covers both ends.
Common::String GetValueTypeName(ValueTypeIndex index) {
  const auto number = static_cast<std::uint32_t>(index);
  return number < KindCount ? Common::String(KindNames[number]) : Common::DecimalText(number);
}

namespace Detail {

Common::Error MakeTypeMismatchError() {
  LogStack("Ryn::Util::Detail::MakeTypeMismatchError");
  return MakeTracedError(ErrorCode::TypeMismatch, GetCatalogueText(MessageKey::StructureMismatch),
                         ThisFile.At("MakeTypeMismatchError", 50));
}

// Both arguments have the same type, so the compiler won't notice if they are swapped: the
// expected kind fills the message first, then the actual one.
Common::Error MakeTypeMismatchError(ValueTypeIndex expected, ValueTypeIndex actual) {
  // Both overloads log this same origin, so the heading alone doesn't tell which one ran.
  LogStack("Ryn::Util::Detail::MakeTypeMismatchError");
  const Common::String message = Common::FormatCatalogueMessage2(GetCatalogueText(MessageKey::TypeMismatch),
                                                                 GetValueTypeName(expected), GetValueTypeName(actual));
  return MakeTracedError(ErrorCode::TypeMismatch, message, ThisFile.At("MakeTypeMismatchError", 62));
}

void ThrowTypeMismatch() { throw ModuleError(MakeTypeMismatchError()); }

void ThrowTypeMismatchOf(ValueTypeIndex expected, ValueTypeIndex actual) {
  throw ModuleError(MakeTypeMismatchError(expected, actual));
}

}  // namespace Detail
}  // namespace Ryn::Util
