// All the parameters of an error record at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace Common {

// What a record's three look-ups answer for one name. The texts live as long as the record.
struct ErrorParameter {
  std::string name;
  const char* text = nullptr;
  const char16_t* wideText = nullptr;
  int64_t integer = 0;
};

// Takes the next name off a record's name list, which `rest` points into, and returns false past the last one. Names
// are split at commas: an empty list holds one empty name, and a null list none.
bool TakeParameterName(const char*& rest, std::string_view& name);

// How many names TakeParameterName takes off a list.
size_t CountParameterNames(const char* list);

// The elements of a record's name list, in order, as TakeParameterName takes them.
std::vector<std::string_view> SplitParameterNames(const char* list);

// For each name, the index of the first name equal to it. The names are those of a record's own block, where each takes
// at least a byte, so 32 bits hold the indexes. It takes n log n steps.
std::vector<uint32_t> FindFirstIndexes(std::span<const std::string_view> names);

// One entry for each element of the record's name list, in order: an empty list has one empty name, a null list has
// none, and a repeated name answers its first value each time. For a rebuilt record, which may come with any number
// of parameters, this takes n log n steps where asking name by name would take n squared.
std::vector<ErrorParameter> ReadErrorParameters(const ErrorPayload& record);

// Calls `visit` with each of those entries in turn, and its name beside it: read that one, as the entry's own name is
// empty for a rebuilt record. Such a record's values are read where they lie, so a record of millions of parameters is
// not held again, with a copy of each name, as their list would hold it.
using ErrorParameterVisitor = std::function<void(std::string_view name, const ErrorParameter& value)>;
void ForEachErrorParameter(const ErrorPayload& record, const ErrorParameterVisitor& visit);

}  // namespace Common
