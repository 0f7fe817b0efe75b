// The kind of record that is rebuilt from the flat form. It carries its parameters in its own block:
//
//   the header
//   k + 1 positions (u32): of the name list, and of the type byte of each of the k values
//   the message (UTF-16)
//   the names, joined by commas
//   the values, each a type byte and an i64, a narrow text or a UTF-16 text
//
// Texts end in a zero. A byte of padding before a type byte keeps a UTF-16 text aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_builder.h"
#include "common/error_parameters.h"

namespace Common {

enum class FlatType : char { Text = 'A', WideText = 'W', Integer = 'N' };

// Gathers the parameters of one record and then lays out its block.
class FlatErrorPayloadBuilder {
 public:
  // A name must not be empty or hold a comma.
  void AddText(std::string_view name, std::string_view text);
  void AddWideText(std::string_view name, const String& text);
  void AddInteger(std::string_view name, int64_t integer);

  // Cuts a message that the record cannot hold. Gives "no error" if even the parameters are too large, or if
  // repeated names would make the record many times larger once it is written again.
  Error Build(uint32_t code, std::u16string_view message, const ErrorLocation& location) const;

 private:
  // Adds the name and the type byte; the caller appends the value's bytes.
  void Start(std::string_view name, FlatType type);

  // The length of the index-th value, its type byte included.
  size_t ValueSize(size_t index) const;

  std::string names_;
  // The values back to back, each its type byte and its bytes, with no padding yet: where that goes depends on the
  // length of all the names. A string for each value would take several times the bytes of a record of many short
  // values.
  std::string values_;
  // Where each value starts in `values_`. A start past the record's size limit is cut to 32 bits, but then nothing is
  // built.
  std::vector<uint32_t> valueStarts_;
};

// Only records of this copy of the library count; those of another are read through their operations.
bool IsFlatErrorPayload(const ErrorPayload& record) noexcept;

// The value of a flat record's index-th parameter, without its name. Past the last one, it answers nothing.
ErrorParameter GetFlatValue(const ErrorPayload& record, size_t index) noexcept;

}  // namespace Common
