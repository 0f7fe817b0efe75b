// Common::Error, the class of every error that is thrown from one module to another.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/tz_base/error_payload.h"

namespace Common {

// A handle on a shared chain of records, outermost first. Without a record it stands for "no error" and has code 0.
// Handles that share a record may be used on different threads. None may outlive the module that made its record.
class __attribute__((visibility("default"))) Error {
 public:
  constexpr Error() noexcept = default;
  // Takes over one reference from the caller.
  explicit Error(ErrorPayload* payload) noexcept : payload_(payload) {}
  Error(const Error& other) noexcept : payload_(ShareErrorPayload(other.payload_)) {}
  Error(Error&& other) noexcept : payload_(other.Detach()) {}
  ~Error() { ReleaseErrorPayload(payload_); }

  Error& operator=(Error other) noexcept {
    std::swap(payload_, other.payload_);
    return *this;
  }

  uint32_t GetCode() const noexcept { return payload_ ? payload_->code : 0; }

  std::u16string GetMessage() const {
    std::u16string message;
    if (payload_)
      payload_->ops->GetMessage(message, payload_);
    return message;
  }

  // The reason for this error, or "no error".
  Error GetInner() const noexcept { return Error(payload_ ? ShareErrorPayload(payload_->next) : nullptr); }

  // A missing parameter reads as 0 or null. The texts live as long as the record.
  int64_t GetIntegerParameter(const char* name) const noexcept {
    return payload_ ? payload_->ops->GetIntegerParameter(payload_, name) : 0;
  }
  const char* GetTextParameter(const char* name) const noexcept {
    return payload_ ? payload_->ops->GetTextParameter(payload_, name) : nullptr;
  }
  const char16_t* GetWideTextParameter(const char* name) const noexcept {
    return payload_ ? payload_->ops->GetWideTextParameter(payload_, name) : nullptr;
  }
  // The names, separated by commas.
  const char* GetParameterNames() const noexcept { return payload_ ? payload_->ops->GetParameterNames(payload_) : ""; }

  // The outermost record, or null.
  const ErrorPayload* GetPayload() const noexcept { return payload_; }

  // Hands the reference over to the caller and leaves "no error".
  [[nodiscard]] ErrorPayload* Detach() noexcept { return std::exchange(payload_, nullptr); }

  // Anchors the virtual table and the type information in libtz_base.so, so that all modules agree on the class.
  virtual void DummyVirtualMethod();

 private:
  ErrorPayload* payload_ = nullptr;
};

static_assert(sizeof(Error) == 2 * sizeof(void*), "an error is its virtual table pointer and its record pointer");

}  // namespace Common
