// Making errors and chaining them.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace Common {

// The texts are not copied: they must be null or live as long as the library.
struct ErrorLocation {
  LineTag lineTag = 0;
  const char* file = nullptr;
  const char* function = nullptr;
  uint32_t line = 0;
};

// A file that raises errors. Locations are stored and compared with their errors, so a site's line is a constant that
// stays the same when the code moves.
struct SourceFile {
  const char* path;
  LineTag lineTagBase;

  constexpr ErrorLocation At(const char* function, uint32_t line) const {
    return {lineTagBase + line, path, function, line};
  }
};

// "No error".
extern const Error EmptyError;

// The message may be null. It ends at its first zero, and is cut if a record cannot hold it. When memory runs out, the
// result is an error with the code OutOfMemory and nothing else.

// A record with the parameter "$module". Code 0 gives "no error". Each byte of a narrow message is one character.
Error MakeErrorNarrow(uint32_t code, const char* message, const ErrorLocation& location) noexcept;
Error MakeErrorWide(uint32_t code, const char16_t* message, const ErrorLocation& location) noexcept;
inline Error MakeErrorWide(uint32_t code, const String& message, const ErrorLocation& location) noexcept {
  return MakeErrorWide(code, message.c_str(), location);
}

// A record with the parameters "TraceLevel" and "$module", whatever the code.
Error MakeTracedError(uint32_t code, const char16_t* message, const ErrorLocation& location) noexcept;
inline Error MakeTracedError(uint32_t code, const String& message, const ErrorLocation& location) noexcept {
  return MakeTracedError(code, message.c_str(), location);
}

// Whether the functions of the record are those of this library: a record that it made here, a flat one, or the one
// for exhausted memory. Another module's record may answer its functions in its own ways.
bool IsOwnErrorPayload(const ErrorPayload& record) noexcept;

// Makes `inner` the reason of `error`, in place of an earlier one; "no error" becomes `inner` itself. Other holders of
// the record see no change. If that takes a copy and memory runs out, `error` stays as it is.
void AttachReason(Error& error, const Error& inner) noexcept;

}  // namespace Common
