#include "common/error_record.h"

#include <cstring>
#include <new>

namespace Common {
namespace {

template <class Char>
const Char* FindMessage(const ErrorPayload* record) {
  static constexpr Char None = 0;
  if (record->message == 0)
    return &None;
  if (record->message < record->size)
    return reinterpret_cast<const Char*>(BytesOf(record) + record->message);
  return reinterpret_cast<const Char*>(record->message);
}

}  // namespace

ErrorPayload* AllocateErrorPayload(size_t size, const ErrorPayloadOps& ops, uint32_t code,
                                   const ErrorLocation& location) noexcept {
  auto* const block = new (std::nothrow) unsigned char[size];
  if (!block)
    return nullptr;
  return new (block) ErrorPayload{.code = code,
                                  .ops = &ops,
                                  .lineTag = location.lineTag,
                                  .file = location.file,
                                  .function = location.function,
                                  .line = location.line,
                                  .size = static_cast<uint32_t>(size)};
}

void FreeErrorPayload(ErrorPayload* record) noexcept { delete[] BytesOf(record); }

// Other threads may be changing the count, so a copy starts behind it.
constexpr size_t CopyStart = offsetof(ErrorPayload, code);

namespace {

// Reads `read` bytes of the record and writes a clone of `size` bytes.
ErrorPayload* CloneBytes(const ErrorPayload* record, size_t read, size_t size) noexcept {
  ErrorPayload* const clone = AllocateErrorPayload(size, *record->ops, record->code, {});
  if (!clone)
    return nullptr;
  std::memcpy(BytesOf(clone) + CopyStart, BytesOf(record) + CopyStart, read - CopyStart);
  clone->next = nullptr;
  return clone;
}

}  // namespace

ErrorPayload* CloneErrorPayload(const ErrorPayload* record) noexcept {
  return CloneBytes(record, record->size, record->size);
}

ErrorPayload* CloneOutOfMemoryPayload(const ErrorPayload* record) noexcept {
  return CloneBytes(record, OutOfMemoryPayloadSize, sizeof(ErrorPayload));
}

void GetNarrowMessage(String& out, const ErrorPayload* record) {
  const char* const text = FindMessage<char>(record);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
  out.assign(bytes, bytes + std::strlen(text));
}

void GetWideMessage(String& out, const ErrorPayload* record) { out = FindMessage<char16_t>(record); }

}  // namespace Common
