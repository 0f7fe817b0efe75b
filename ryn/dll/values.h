// How values cross the boundary. Each family of exports is written once, over these steps:
//
//   in    TakeValue<K>     the caller's argument, checked and converted to a value of kind K
//         MakeUnit         a new unit from such a value, or a copy of the unit that a `DataUnitRef` names
//   out   PrepareOutput    a value in the form that the caller gets, still owned by us
//         WriteOutput      checks the out pointer and hands that form over
//
// A caller may point into packed data, so values behind its pointers are copied as bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ryn/dll/handle_paths.h"

struct DataBlob {
  std::vector<unsigned char> bytes;
};

namespace Ryn::Dll {

using TextPtr = std::unique_ptr<char16_t[]>;
using BlobPtr = std::unique_ptr<DataBlob>;

static_assert(sizeof(DataGuid) == sizeof(Kind::Guid));

template <class T>
T ReadUnaligned(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof(T));  // NOLINT(bugprone-sizeof-expression): T may well be a pointer.
  return value;
}

inline Common::String MakeUtf16ValueUnchecked(const char16_t* text) { return text; }
inline Common::String MakeUtf16Value(const char16_t* text) { return MakeUtf16ValueUnchecked(CheckReference(text)); }
inline Title MakeTraitName(const char* name) { return Title(CheckReference(name)); }

// Bytes that are no flat error give an error without record.
Common::Error DecodeErrorBlob(const DataBlob* blob);

// Narrowing keeps the low bits of a number, and any nonzero number is true.
template <DataKind K, class Argument>
K TakeValue(Argument argument) {
  if constexpr (std::is_same_v<K, Kind::String>)
    return MakeUtf16Value(argument);
  else if constexpr (std::is_same_v<K, Kind::Guid>)
    return ReadUnaligned<K>(CheckReference(argument));
  else if constexpr (std::is_same_v<K, Kind::Error>)
    return DecodeErrorBlob(argument);
  else
    return static_cast<K>(argument);
}

template <class K>
Construction::UnitPtr MakeUnit(const K& value, Construction::UnitFactory& factory) {
  return Construction::CreateUnit(factory, value);
}

// Gives null if the path finds nothing. What that means differs from family to family.
inline Construction::UnitPtr MakeUnit(const DataUnitRef& source, Construction::UnitFactory& factory) {
  return CopyHandleUnit(source.handle, source.path, factory);
}

inline Construction::UnitPtr RequireUnit(Construction::UnitPtr unit) {
  CheckOutputReference(unit.get());
  return unit;
}

TextPtr CopyToNewString(std::u16string_view text);
BlobPtr EncodeErrorBlob(const Common::Error& error);
BlobPtr SerializeToBlob(const View::Unit& unit);

template <DataKind K>
auto PrepareOutput(const K& value) {
  if constexpr (std::is_same_v<K, Kind::String>)
    return CopyToNewString(value);
  else if constexpr (std::is_same_v<K, Kind::Error>)
    return EncodeErrorBlob(value);
  else if constexpr (std::is_same_v<K, Kind::Bool>)
    return int{value};
  else
    return value;
}

template <class Out, class T>
void WriteOutput(Out* out, const T& value) {
  // NOLINTBEGIN(bugprone-sizeof-expression): T may well be a pointer.
  static_assert(sizeof(Out) == sizeof(T));
  std::memcpy(CheckOutputReference<void>(out), &value, sizeof(T));
  // NOLINTEND(bugprone-sizeof-expression)
}

template <class Out, class T>
void WriteOutput(Out** out, std::unique_ptr<T> owned) {
  CheckOutputReference(out);
  WriteOutput(out, owned.release());
}

inline void WriteAnswer(int* out, bool answer) { WriteOutput(out, int{answer}); }

// Hands out the code units alone, without a terminator.
void CopyToNewText(std::u16string_view text, char16_t** out, int* length);

// Unlike other outputs, those of a text are checked before the work.
template <class MakeText>
void WriteText(char16_t** out, int* length, const MakeText& makeText) {
  CheckOutputReference(out);
  CheckOutputReference(length);
  CopyToNewText(makeText(), out, length);
}

}  // namespace Ryn::Dll
