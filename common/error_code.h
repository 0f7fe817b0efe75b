// The codes of the library's errors. 0 means "no error".
#pragma once

#include <cstdint>

namespace Common {

// The namespace keeps the names out of Common, while the codes still convert to numbers.
namespace ErrorCodes {

enum ErrorCode : uint32_t {
  General = 0xFA0001,
  TypeMismatch = 0xFA000A,
  NullUnit = 0xFA000B,
  MergeFailed = 0xFA000C,
  PropertyNotFound = 0xFA000D,
  BadPattern = 0xFA000E,
  OutOfRange = 0xFA000F,
  DifferentProperties = 0xFA0010,
  DifferentTypes = 0xFA0011,
  DifferentTraits = 0xFA0012,
  BranchNotFound = 0xFA001B,
  TraitNotUnique = 0xFA001C,
  TraitNotFound = 0xFA001D,
  ElementNotFound = 0xFA0020,
  CorruptedStream = 0xFA0021,
  OutOfMemory = 0xFFF2,
};

}  // namespace ErrorCodes

using ErrorCodes::ErrorCode;

}  // namespace Common
