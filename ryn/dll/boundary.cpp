/*
 * Makes the errors that the interface raises itself, and readies a thread for its first throw. The
 * error functions only build and return an `Error`; the throwing is left to their callers, such as
 * `CheckReference`, and `Guarded` then turns the error into a code. `CheckLength` is the
 * exception, as it throws by itself. Texts come either from the catalogue or from a literal, with
 * the path and the index filled in where the message has room for them.
 */
#include "ryn/dll/boundary.h"

#include <cstdlib>
#include <limits>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/message_format.h"
#include "common/text.h"

namespace Ryn::Dll {
namespace {

using Common::ErrorCode;
using Common::GetCatalogueText;
using Common::MessageKey;

constexpr Common::SourceFile ThisFile{"ryn/dll/api", 0xCCA790617E074ADE};

// `Guarded` returns the code of a caught error unchanged as a `DataErrorCode`, so the public
// constants and the internal ones must have equal values. A change on one side alone stops the
// build here.
static_assert(DATA_ERROR_OUT_OF_MEMORY == ErrorCode::OutOfMemory);
static_assert(DATA_ERROR_GENERAL == ErrorCode::General);
static_assert(DATA_ERROR_TYPE_MISMATCH == ErrorCode::TypeMismatch);
static_assert(DATA_ERROR_NULL_UNIT == ErrorCode::NullUnit);
static_assert(DATA_ERROR_MERGE_FAILED == ErrorCode::MergeFailed);
static_assert(DATA_ERROR_PROPERTY_NOT_FOUND == ErrorCode::PropertyNotFound);
static_assert(DATA_ERROR_OUT_OF_RANGE == ErrorCode::OutOfRange);
static_assert(DATA_ERROR_DIFFERENT_TYPES == ErrorCode::DifferentTypes);
static_assert(DATA_ERROR_BRANCH_NOT_FOUND == ErrorCode::BranchNotFound);
static_assert(DATA_ERROR_TRAIT_NOT_UNIQUE == ErrorCode::TraitNotUnique);
static_assert(DATA_ERROR_TRAIT_NOT_FOUND == ErrorCode::TraitNotFound);
static_assert(DATA_ERROR_CORRUPTED_STREAM == ErrorCode::CorruptedStream);

// The caller's path is UTF-8 and the messages are UTF-16, so the path is converted before it is
// filled in.
Common::String FormatPathMessage(MessageKey key, const char* path) {
  return Common::FormatCatalogueMessage(GetCatalogueText(key), Common::Utf8ToUtf16String(path));
}

// The path fills {0} and the index fills {1}, so any text passed here has to number its places in
// that order.
Common::String FormatIndexMessage(const char16_t* text, const char* path, std::uint64_t index) {
  return Common::FormatCatalogueMessage2(text, Common::Utf8ToUtf16String(path), Common::DecimalText(index));
}

}  // namespace

bool PrepareThreadToThrow() noexcept {
  // Too large for the allocator to set aside for requests of the same size. Volatile, or the trial would be optimised
  // away.
  void* volatile room = std::malloc(4096);
  // The flag stays false, so the thread's next call tries again. `Guarded` meanwhile reports lack
  // of memory without starting the work.
  if (room == nullptr)
    return false;
  // Given back before the next step, so that the runtime can use the room that the trial has just
  // shown to exist.
  std::free(room);
  // Called for its side effect alone: it makes the runtime touch this thread's exception state. No
  // exception is being handled here, so the result is null.
  static_cast<void>(std::current_exception());
  threadCanThrow = true;
  return true;
}

Common::Error NotImplemented() {
  return MakeErrorNarrow(ErrorCode::General, "Not implemented.", ThisFile.At("NotImplemented", 58));
}

Common::Error NullOutputReference() {
  return MakeErrorNarrow(ErrorCode::General, "Null output reference.", ThisFile.At("NullOutputReference", 63));
}

Common::Error NullReference() {
  return MakeErrorNarrow(ErrorCode::General, "Null reference.", ThisFile.At("NullReference", 68));
}

Common::Error ApplyingDiffToEmptyUnit() {
  return MakeErrorWide(ErrorCode::General, GetCatalogueText(MessageKey::DiffOnEmptyUnit),
                       ThisFile.At("ApplyingDiffToEmptyUnit", 73));
}

Common::Error RemoveMissingProperty(const char* path) {
  return MakeErrorWide(ErrorCode::General, FormatPathMessage(MessageKey::RemoveMissingProperty, path),
                       ThisFile.At("RemoveMissingProperty", 78));
}

Common::Error UnitArrayExpected(const char* path) {
  return MakeErrorWide(ErrorCode::General, FormatPathMessage(MessageKey::ArrayExpected, path),
                       ThisFile.At("UnitArrayExpected", 83));
}

Common::Error InvalidArrayItem(const char* path, std::uint64_t index) {
  return MakeErrorWide(ErrorCode::General,
                       FormatIndexMessage(u"Invalid array item at path {0} and index {1}", path, index),
                       ThisFile.At("InvalidArrayItem", 88));
}

Common::Error ArrayUnitIndexAccess(const char* path, std::uint64_t index) {
  return MakeErrorWide(ErrorCode::General,
                       FormatIndexMessage(GetCatalogueText(MessageKey::ArrayIndexAccess), path, index),
                       ThisFile.At("ArrayUnitIndexAccess", 98));
}

// Shows the general internal error text, so the message doesn't tell the caller which path was
// refused.
Common::Error AmbiguousWriteBack() {
  return MakeErrorWide(ErrorCode::General, GetCatalogueText(MessageKey::InternalError),
                       ThisFile.At("AmbiguousWriteBack", 103));
}

int CheckLength(std::size_t length) {
  // With a 32-bit int, 2147483647 still passes and 2147483648 is refused. Cast without this test,
  // the latter would come out negative.
  if (length > std::numeric_limits<int>::max())
    throw MakeErrorWide(ErrorCode::OutOfRange, GetCatalogueText(MessageKey::OutOfRange),
                        ThisFile.At("CheckLength", 108));
  return static_cast<int>(length);
}

}  // namespace Ryn::Dll
