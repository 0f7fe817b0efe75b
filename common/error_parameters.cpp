#include "common/error_parameters.h"

#include <cstring>
#include <map>
#include <string_view>

#include "common/flat_error_payload.h"

namespace Common {
namespace {

std::vector<std::string_view> SplitNames(const char* list) {
  std::vector<std::string_view> names;
  while (list) {
    const size_t length = std::strcspn(list, ",");
    names.emplace_back(list, length);
    list = list[length] == ',' ? list + length + 1 : nullptr;
  }
  return names;
}

ErrorParameter AskRecord(const ErrorPayload& record, const std::string& name) {
  return {name, record.ops->GetTextParameter(&record, name.c_str()),
          record.ops->GetWideTextParameter(&record, name.c_str()),
          record.ops->GetIntegerParameter(&record, name.c_str())};
}

}  // namespace

std::vector<ErrorParameter> ReadErrorParameters(const ErrorPayload& record) {
  const std::vector<std::string_view> names = SplitNames(record.ops->GetParameterNames(&record));
  std::vector<ErrorParameter> parameters;
  parameters.reserve(names.size());
  if (!IsFlatErrorPayload(record)) {
    for (const std::string_view name : names)
      parameters.push_back(AskRecord(record, std::string(name)));
    return parameters;
  }

  // A tree, since hostile names could be chosen to collide in a hash table.
  std::map<std::string_view, size_t> firstIndexes;
  for (const std::string_view name : names) {
    const size_t firstIndex = firstIndexes.try_emplace(name, parameters.size()).first->second;
    parameters.emplace_back(GetFlatValue(record, firstIndex)).name = name;
  }
  return parameters;
}

}  // namespace Common
