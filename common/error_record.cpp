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

ErrorPayload* CloneErrorPayload(const ErrorPayload* record) noexcept {
  // The out-of-memory record states a size that is less than its header.
  const uint32_t size = std::max<uint32_t>(record->size, sizeof(ErrorPayload));
  ErrorPayload* const clone = AllocateErrorPayload(size, *record->ops, record->code, {});
  if (!clone)
    return nullptr;
  // Other threads may be changing the count, so the copy starts behind it.
  constexpr size_t Start = offsetof(ErrorPayload, code);
  std::memcpy(BytesOf(clone) + Start, BytesOf(record) + Start, size - Start);
  clone->next = nullptr;
  clone->size = size;
  return clone;
}

void GetNarrowMessage(String& out, const ErrorPayload* record) {
  const char* const text = FindMessage<char>(record);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
  out.assign(bytes, bytes + std::strlen(text));
}

void GetWideMessage(String& out, const ErrorPayload* record) { out = FindMessage<char16_t>(record); }

}  // namespace Common
