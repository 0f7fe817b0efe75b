// What the fuzz targets share: trees behind the C interface, and the laws that hold for every one of them.
//
// Inputs are a few kilobytes at most and run on the main thread, so no tree is too deep for an operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ryn/dll/api.h"

// Ends the process, which libFuzzer reports together with the input.
#define REQUIRE(condition) ((condition) ? void() : Fuzzing::Fail(#condition, __FILE__, __LINE__))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace Fuzzing {

[[noreturn]] void Fail(const char* condition, const char* file, int line);

struct FreeUnit {
  void operator()(DataUnitHandle* handle) const { Data_FreeUnit(handle); }
};
using Tree = std::unique_ptr<DataUnitHandle, FreeUnit>;

// Cuts off what stands before the separator, or everything if there is none.
std::string_view TakeUntil(std::string_view& rest, std::string_view separator);

// Null if the bytes are refused.
Tree Load(std::string_view bytes);
Tree Copy(const Tree& tree);
std::string Serialize(const Tree& tree);
int Compare(const Tree& a, const Tree& b);

// A tree with a NaN equals nothing, not even its copy. This errs on the safe side: any bytes that look like one count.
bool MayHoldNan(std::string_view stream);

// The tree can be serialised, loaded again, dumped, copied and compared, and stays the same on the way.
void CheckWholeTreeOperations(const Tree& tree);

}  // namespace Fuzzing
