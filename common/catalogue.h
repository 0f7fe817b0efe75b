// The texts of the library's messages, from the catalogue "ryn.msg" in its own module.
#pragma once

#include <cstdint>

namespace Common {

// The numbers of the catalogue's entries; catalogue_texts.cpp holds their texts.
enum class MessageKey : uint32_t {
  ArrayIndexAccess = 214,
  BranchNotFound = 216,
  DifferentProperties = 217,
  DifferentTraits = 218,
  DifferentTypes = 219,
  ElementNotFound = 230,
  RangeCheckFailed = 232,
  InternalError = 233,
  MergeFailed = 234,
  MergeFailedWithDumps = 235,
  NullUnit = 242,
  OutOfRange = 243,
  PropertyNotFound = 244,
  UnknownPatternOperator = 249,
  TraitNotFound = 250,
  TraitNotUnique = 251,
  DiffOnEmptyUnit = 252,
  ArrayExpected = 253,
  CorruptedStream = 257,
  EmptyPathToken = 260,
  TrailingPathSeparator = 261,
  BadPathStart = 262,
  RemoveMissingProperty = 263,
  StructureMismatch = 264,
  TypeMismatch = 266,
};

// The text in the current language, valid until unload. The first look-up loads the catalogue: if memory runs out it
// gives null and the next one tries again, but a missing or malformed catalogue ends the process. Later look-ups take
// no lock. `errno` is left as it was.
const char16_t* GetCatalogueText(MessageKey key) noexcept;

// Whether the address lies in the current catalogue, whose texts need no copying. Loads nothing.
bool IsInCatalogue(const void* address) noexcept;

}  // namespace Common
