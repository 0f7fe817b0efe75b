// What all kinds of error record share: their block, its size limit and the operations that need no more than a header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/error_builder.h"

namespace Common {

constexpr size_t MaxErrorPayloadSize = UINT32_MAX;

// How many of a message's `length` characters fit into a record that has `otherBytes` besides the message and its
// terminator. There must be room for the terminator.
template <class Char>
constexpr size_t FittingMessageLength(size_t length, size_t otherBytes) {
  return std::min(length, (MaxErrorPayloadSize - otherBytes) / sizeof(Char) - 1);
}

inline unsigned char* BytesOf(ErrorPayload* record) { return reinterpret_cast<unsigned char*>(record); }
inline const unsigned char* BytesOf(const ErrorPayload* record) {
  return reinterpret_cast<const unsigned char*>(record);
}

// A block of `size` bytes with one reference and no message yet, or null when memory runs out.
ErrorPayload* AllocateErrorPayload(size_t size, const ErrorPayloadOps& ops, uint32_t code,
                                   const ErrorLocation& location) noexcept;

// The out-of-memory record states a size that ends before the field `size` itself. A copy of it that another module
// made from that size alone has no more bytes than these.
constexpr uint32_t OutOfMemoryPayloadSize = offsetof(ErrorPayload, size);

void FreeErrorPayload(ErrorPayload* record) noexcept;
ErrorPayload* CloneErrorPayload(const ErrorPayload* record) noexcept;

// Reads no more than the out-of-memory record's size, and gives the clone a whole header with no message.
ErrorPayload* CloneOutOfMemoryPayload(const ErrorPayload* record) noexcept;
void GetNarrowMessage(String& out, const ErrorPayload* record);
void GetWideMessage(String& out, const ErrorPayload* record);

}  // namespace Common
