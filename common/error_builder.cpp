#include "common/error_builder.h"

#include <string_view>

#include "common/catalogue.h"
#include "common/error_record.h"
#include "common/flat_error_payload.h"

namespace Common {
namespace {

using namespace std::string_view_literals;

constexpr char ModuleName[] = "ryn_glxa64_4625";

// The headers of the records that we raise. A copied message follows its header.
using StandardErrorPayload = ErrorPayload;

struct TracedErrorPayload {
  ErrorPayload header;
  int64_t traceLevel;
};

static_assert(sizeof(TracedErrorPayload) == 88 && offsetof(TracedErrorPayload, traceLevel) == 80);

void GetEmptyMessage(String& out, const ErrorPayload*) { out.clear(); }
int64_t NoIntegerParameter(const ErrorPayload*, const char*) { return 0; }
const char16_t* NoWideTextParameter(const ErrorPayload*, const char*) { return nullptr; }
const char* GetModuleParameterNames(const ErrorPayload*) { return "$module"; }
const char* GetTracedParameterNames(const ErrorPayload*) { return "TraceLevel,$module"; }

const char* GetModuleParameter(const ErrorPayload*, const char* name) {
  return name == "$module"sv ? ModuleName : nullptr;
}

int64_t GetTraceLevelParameter(const ErrorPayload* record, const char* name) {
  return name == "TraceLevel"sv ? reinterpret_cast<const TracedErrorPayload*>(record)->traceLevel : 0;
}

constexpr ErrorPayloadOps StandardOps(decltype(ErrorPayloadOps::GetMessage) getMessage,
                                      decltype(ErrorPayloadOps::Clone) clone = CloneErrorPayload) {
  return {FreeErrorPayload,       clone, getMessage, NoIntegerParameter, GetModuleParameter, NoWideTextParameter,
          GetModuleParameterNames};
}

constexpr ErrorPayloadOps NarrowOps = StandardOps(GetNarrowMessage);
constexpr ErrorPayloadOps WideOps = StandardOps(GetWideMessage);
constexpr ErrorPayloadOps OutOfMemoryOps = StandardOps(GetEmptyMessage, CloneOutOfMemoryPayload);
constexpr ErrorPayloadOps TracedOps{FreeErrorPayload,       CloneErrorPayload,  GetWideMessage,
                                    GetTraceLevelParameter, GetModuleParameter, NoWideTextParameter,
                                    GetTracedParameterNames};

// It holds a reference to itself, so it is never freed and always counts as shared.
constinit ErrorPayload OutOfMemoryErrorPayload{
    .code = ErrorCode::OutOfMemory, .ops = &OutOfMemoryOps, .size = OutOfMemoryPayloadSize};

// Null when memory runs out. Catalogues stay until unload, so their texts are only referred to.
template <class Payload, class Char>
ErrorPayload* BuildRecord(const ErrorPayloadOps& ops, uint32_t code, const Char* message,
                          const ErrorLocation& location) {
  const bool copied = message && !IsInCatalogue(message);
  const size_t length =
      copied ? FittingMessageLength<Char>(std::char_traits<Char>::length(message), sizeof(Payload)) : 0;
  const size_t size = sizeof(Payload) + (copied ? (length + 1) * sizeof(Char) : 0);
  ErrorPayload* const record = AllocateErrorPayload(size, ops, code, location);
  if (!record)
    return nullptr;
  record->message = copied ? sizeof(Payload) : reinterpret_cast<uintptr_t>(message);
  if (copied)
    *std::copy_n(message, length, reinterpret_cast<Char*>(BytesOf(record) + sizeof(Payload))) = 0;
  return record;
}

Error OrOutOfMemory(ErrorPayload* record) {
  return Error(record ? record : ShareErrorPayload(&OutOfMemoryErrorPayload));
}

template <class Char>
Error MakeStandardError(const ErrorPayloadOps& ops, uint32_t code, const Char* message, const ErrorLocation& location) {
  return code == 0 ? Error() : OrOutOfMemory(BuildRecord<StandardErrorPayload>(ops, code, message, location));
}

}  // namespace

constinit const Error EmptyError;

Error MakeErrorNarrow(uint32_t code, const char* message, const ErrorLocation& location) noexcept {
  return MakeStandardError(NarrowOps, code, message, location);
}

Error MakeErrorWide(uint32_t code, const char16_t* message, const ErrorLocation& location) noexcept {
  return MakeStandardError(WideOps, code, message, location);
}

bool IsOwnErrorPayload(const ErrorPayload& record) noexcept {
  return record.ops == &NarrowOps || record.ops == &WideOps || record.ops == &TracedOps ||
         record.ops == &OutOfMemoryOps || IsFlatErrorPayload(record);
}

Error MakeTracedError(uint32_t code, const char16_t* message, const ErrorLocation& location) noexcept {
  ErrorPayload* const record = BuildRecord<TracedErrorPayload>(TracedOps, code, message, location);
  if (record)
    reinterpret_cast<TracedErrorPayload*>(record)->traceLevel = 1;
  return OrOutOfMemory(record);
}

void AttachReason(Error& error, const Error& inner) noexcept {
  // Taken first, so that an error given as its own reason counts as shared and no cycle forms.
  Error reason = inner;
  const ErrorPayload* const head = error.GetPayload();
  if (!head) {
    error = std::move(reason);
    return;
  }
  const bool shared = head->refcount.load(std::memory_order_acquire) != 1;
  ErrorPayload* const own = shared ? head->ops->Clone(head) : error.Detach();
  if (!own)
    return;
  ReleaseErrorPayload(std::exchange(own->next, reason.Detach()));
  error = Error(own);
}

}  // namespace Common
