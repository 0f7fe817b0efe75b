// Trees, samples and short texts for tests that know nothing but the C interface.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ryn/dll/api.h"

#define EXPECT_OK(call) EXPECT_EQ(call, DATA_OK)

namespace Testing {

using Bytes = std::vector<uint8_t>;

// Owns a handle, and converts to it.
class Handle {
 public:
  Handle() = default;
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  ~Handle() { Data_FreeUnit(handle_); }

  operator DataUnitHandle*() const { return handle_; }
  DataUnitHandle** Out() { return &handle_; }

 private:
  DataUnitHandle* handle_ = nullptr;
};

struct Leaf {
  const char* path;
  uint32_t value;
};

// A composite with a dword at each put path.
Handle Record(std::initializer_list<Leaf> leaves = {});
Handle DWords(std::initializer_list<uint32_t> values = {});
Handle Load(const Bytes& bytes);
Handle EmptyHandle();

// {a: {b: 1} bearing t = nil and twice = 1, 2; list: [{x: 2}]}
Handle Sample();

// The dump on one line, without the root's name: "(Composite) a (j) = 1". A failure is shown as its code.
std::string Show(const DataUnitHandle* handle, const char* path = "");

// These release what they are given.
std::string TakeText(char16_t* text, int length);
Bytes TakeBytes(DataBlob* blob);

// What a getter gave, as text. Nothing is released.
std::string Describe(const char16_t* text);
std::string Describe(const DataGuid& guid);
std::string Describe(DataBlob* blob);
std::string Describe(std::integral auto number) { return std::to_string(number); }

inline void Release(char16_t* text) { EXPECT_OK(Data_FreeString(text)); }
inline void Release(DataBlob* blob) { EXPECT_OK(Data_FreeBlob(blob)); }
void Release(const auto& /*plain*/) {}

// Calls a function whose last argument is its int output. A failure gives its code in place of the answer.
template <class Function, class... Arguments>
int Ask(Function function, const Arguments&... arguments) {
  int answer = -2;
  DataErrorCode code = DATA_OK;
  if constexpr (std::is_invocable_v<Function, const Arguments&..., int*>)
    code = function(arguments..., &answer);
  else
    code = function(arguments..., &answer, nullptr);
  if (code == DATA_OK)
    return answer;
  EXPECT_EQ(answer, -2) << "a failed call wrote its output";
  return static_cast<int>(code);
}

// One value of a kind: as it is passed, as the dump shows it, and as `Describe` shows what a getter gives.
template <class Argument>
struct Value {
  Argument argument;
  std::string shown;
  std::string read;
};

DataBlob* SampleError();
inline constexpr DataGuid SampleGuid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

// The bytes come with rubbish in their upper bits, and the other numbers need their top bit.
struct Values {
  Value<int> boolean{0x100, "(b) = 1", "1"};
  Value<int> byte{0x5A5A5AFE, "(h) = 254", "254"};
  Value<int> sbyte{0x5A5A5AFE, "(a) = -2", "-2"};
  Value<uint32_t> dword{0xFFFFFFFE, "(j) = 4294967294", "4294967294"};
  Value<int32_t> sdword{-70000, "(i) = -70000", "-70000"};
  Value<uint64_t> qword{UINT64_MAX - 1, "(y) = 18446744073709551614", "18446744073709551614"};
  Value<int64_t> sqword{-5000000000, "(x) = -5000000000", "-5000000000"};
  Value<const char16_t*> string{u"text", "(Common::String) = text", "text"};
  Value<const DataGuid*> guid{&SampleGuid, "(Common::Guid) = 01020304-0506-0708-090A-0B0C0D0E0F10", "sample guid"};
  Value<DataBlob*> error{SampleError(), "(Common::Error) Code = 7 LineTag = 9 Message = m", "error 7"};

  Values() = default;
  Values(const Values&) = delete;
  ~Values() { Data_FreeBlob(error.argument); }
};

}  // namespace Testing
