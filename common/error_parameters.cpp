#include "common/error_parameters.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/error_record.h"
#include "common/flat_error_payload.h"

namespace Common {
namespace {

ErrorParameter AskRecord(const ErrorPayload& record, const std::string& name) {
  return {name, record.ops->GetTextParameter(&record, name.c_str()),
          record.ops->GetWideTextParameter(&record, name.c_str()),
          record.ops->GetIntegerParameter(&record, name.c_str())};
}

// The first eight bytes of a name, padded with zeros, as a number that orders as the names do wherever two numbers
// differ.
uint64_t PrefixOf(std::string_view name) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < sizeof prefix; ++i)
    prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0U);
  return prefix;
}

}  // namespace

bool TakeParameterName(const char*& rest, std::string_view& name) {
  if (rest == nullptr)
    return false;
  const size_t length = std::strcspn(rest, ",");
  name = {rest, length};
  rest = rest[length] == ',' ? rest + length + 1 : nullptr;
  return true;
}

size_t CountParameterNames(const char* list) {
  return list != nullptr ? std::count(list, list + std::strlen(list), ',') + size_t{1} : 0;
}

std::vector<std::string_view> SplitParameterNames(const char* list) {
  std::vector<std::string_view> names;
  // A list may hold millions of names. Counted first, they get their room at once, where a growing vector would copy
  // them again and again and, while it moves, hold up to three times as much.
  names.reserve(CountParameterNames(list));
  for (std::string_view name; TakeParameterName(list, name);)
    names.push_back(name);
  return names;
}

std::vector<uint32_t> FindFirstIndexes(std::span<const std::string_view> names) {
  static_assert(MaxErrorPayloadSize <= UINT32_MAX, "a record has fewer names than 32 bits can count");
  // Sorting, since hostile names could be chosen to collide in a hash table. Equal names are ordered by their index,
  // so each run of them starts with the first. Each name comes with its first bytes, so that most comparisons read
  // neither the name nor the list of names.
  struct Keyed {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Keyed> byName(names.size());
  for (size_t index = 0; index < names.size(); ++index)
    byName[index] = {PrefixOf(names[index]), static_cast<uint32_t>(index)};
  std::ranges::sort(byName, [names](const Keyed& left, const Keyed& right) {
    if (left.prefix != right.prefix)
      return left.prefix < right.prefix;
    if (const int order = names[left.index].compare(names[right.index]); order != 0)
      return order < 0;
    return left.index < right.index;
  });
  std::vector<uint32_t> firstIndexes(names.size());
  for (size_t run = 0, i = 0; i < byName.size(); ++i) {
    if (byName[i].prefix != byName[run].prefix || names[byName[i].index] != names[byName[run].index])
      run = i;
    firstIndexes[byName[i].index] = byName[run].index;
  }
  return firstIndexes;
}

std::vector<ErrorParameter> ReadErrorParameters(const ErrorPayload& record) {
  std::vector<ErrorParameter> parameters;
  if (!IsFlatErrorPayload(record)) {
    const std::vector<std::string_view> names = SplitParameterNames(record.ops->GetParameterNames(&record));
    parameters.reserve(names.size());
    for (const std::string_view name : names)
      parameters.push_back(AskRecord(record, std::string(name)));
    return parameters;
  }
  parameters.reserve(CountParameterNames(record.ops->GetParameterNames(&record)));
  ForEachErrorParameter(record, [&](std::string_view name, const ErrorParameter& value) {
    parameters.push_back(value);
    parameters.back().name = name;
  });
  return parameters;
}

void ForEachErrorParameter(const ErrorPayload& record, const ErrorParameterVisitor& visit) {
  if (!IsFlatErrorPayload(record)) {
    for (const ErrorParameter& parameter : ReadErrorParameters(record))
      visit(parameter.name, parameter);
    return;
  }
  const std::vector<std::string_view> names = SplitParameterNames(record.ops->GetParameterNames(&record));
  const std::vector<uint32_t> firstIndexes = FindFirstIndexes(names);
  for (size_t index = 0; index < names.size(); ++index)
    visit(names[index], GetFlatValue(record, firstIndexes[index]));
}

}  // namespace Common
