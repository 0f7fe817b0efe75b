// The record behind an error object and its table of operations.
// Separately built modules read each other's records, so both layouts are fixed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Common {

// Identifies a raising statement: a constant of its source file plus its line.
using LineTag = uint64_t;

struct ErrorPayload;

// A parameter that the record lacks, or holds with another type, reads as 0 or null.
struct ErrorPayloadOps {
  void (*Free)(ErrorPayload* record);
  // The copy has one reference and no inner error. Null when memory runs out.
  ErrorPayload* (*Clone)(const ErrorPayload* record);
  void (*GetMessage)(std::u16string& out, const ErrorPayload* record);
  int64_t (*GetIntegerParameter)(const ErrorPayload* record, const char* name);
  const char* (*GetTextParameter)(const ErrorPayload* record, const char* name);
  const char16_t* (*GetWideTextParameter)(const ErrorPayload* record, const char* name);
  // The names, separated by commas.
  const char* (*GetParameterNames)(const ErrorPayload* record);
};

// The header of a block of `size` bytes. Once a record is shared, only its count changes.
struct ErrorPayload {
  std::atomic<int64_t> refcount = 1;
  uint32_t code = 0;
  ErrorPayload* next = nullptr;  // The reason for this error; holds one reference.
  const ErrorPayloadOps* ops = nullptr;
  LineTag lineTag = 0;
  const char* file = nullptr;
  const char* function = nullptr;
  uint32_t line = 0;
  alignas(8) uint32_t size = 0;
  uint64_t message = 0;  // 0 for none, an offset into the block when below `size`, otherwise an address.
};

static_assert(sizeof(ErrorPayloadOps) == 56 && offsetof(ErrorPayloadOps, Free) == 0 &&
              offsetof(ErrorPayloadOps, Clone) == 8 && offsetof(ErrorPayloadOps, GetMessage) == 16 &&
              offsetof(ErrorPayloadOps, GetIntegerParameter) == 24 &&
              offsetof(ErrorPayloadOps, GetTextParameter) == 32 &&
              offsetof(ErrorPayloadOps, GetWideTextParameter) == 40 &&
              offsetof(ErrorPayloadOps, GetParameterNames) == 48);
static_assert(sizeof(ErrorPayload) == 80 && offsetof(ErrorPayload, refcount) == 0 &&
              offsetof(ErrorPayload, code) == 8 && offsetof(ErrorPayload, next) == 16 &&
              offsetof(ErrorPayload, ops) == 24 && offsetof(ErrorPayload, lineTag) == 32 &&
              offsetof(ErrorPayload, file) == 40 && offsetof(ErrorPayload, function) == 48 &&
              offsetof(ErrorPayload, line) == 56 && offsetof(ErrorPayload, size) == 64 &&
              offsetof(ErrorPayload, message) == 72);

// Takes one more reference and returns the record. Null stays null.
inline ErrorPayload* ShareErrorPayload(ErrorPayload* record) noexcept {
  if (record)
    record->refcount.fetch_add(1, std::memory_order_relaxed);
  return record;
}

// Drops one reference, and frees the chain down to the first record that someone else still holds.
inline void ReleaseErrorPayload(ErrorPayload* record) noexcept {
  while (record && record->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    ErrorPayload* const next = record->next;
    record->ops->Free(record);
    record = next;
  }
}

}  // namespace Common
