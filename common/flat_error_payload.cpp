#include "common/flat_error_payload.h"

#include <cstring>
#include <new>

#include "common/error_record.h"

namespace Common {
namespace {

// Entry 0 of the table leads to the names, entry i to the i-th value. The message starts where the table ends.
constexpr size_t TableEntryPosition(size_t entry) { return sizeof(ErrorPayload) + entry * sizeof(uint32_t); }

size_t CountParameters(const ErrorPayload* record) {
  return (record->message - TableEntryPosition(1)) / sizeof(uint32_t);
}

const char* FollowTableEntry(const ErrorPayload* record, size_t entry) {
  uint32_t position;
  std::memcpy(&position, BytesOf(record) + TableEntryPosition(entry), sizeof(position));
  return reinterpret_cast<const char*>(BytesOf(record) + position);
}

const char* GetFlatParameterNames(const ErrorPayload* record) { return FollowTableEntry(record, 0); }

// The first parameter of that name answers.
ErrorParameter FindFlatParameter(const ErrorPayload* record, std::string_view name) {
  const char* names = GetFlatParameterNames(record);
  for (size_t index = 0; index < CountParameters(record); ++index) {
    const std::string_view candidate(names, std::strcspn(names, ","));
    if (candidate == name)
      return GetFlatValue(*record, index);
    names += candidate.size() + 1;
  }
  return {};
}

int64_t GetFlatIntegerParameter(const ErrorPayload* record, const char* name) {
  return FindFlatParameter(record, name).integer;
}

const char* GetFlatTextParameter(const ErrorPayload* record, const char* name) {
  return FindFlatParameter(record, name).text;
}

const char16_t* GetFlatWideTextParameter(const ErrorPayload* record, const char* name) {
  return FindFlatParameter(record, name).wideText;
}

constexpr ErrorPayloadOps FlatOps{FreeErrorPayload,        CloneErrorPayload,    GetWideMessage,
                                  GetFlatIntegerParameter, GetFlatTextParameter, GetFlatWideTextParameter,
                                  GetFlatParameterNames};

// A repeated name is written with its first value every time. One long text and many short repeats of its name would
// turn a megabyte into tens of gigabytes at the first copy.
bool SwellsWhenWritten(const ErrorPayload& record) {
  constexpr size_t MaxGrowth = 64;
  if (CountParameters(&record) <= MaxGrowth)
    return false;
  // Only the lengths of the values count, so the names stay where they lie in the record.
  const std::vector<uint32_t> firstIndexes = FindFirstIndexes(SplitParameterNames(GetFlatParameterNames(&record)));
  size_t written = 0;
  for (const uint32_t index : firstIndexes) {
    const ErrorParameter parameter = GetFlatValue(record, index);
    if (parameter.text)
      written += std::strlen(parameter.text);
    if (parameter.wideText)
      written += std::char_traits<char16_t>::length(parameter.wideText);
    if (written > MaxGrowth * record.size)
      return true;
  }
  return false;
}

}  // namespace

void FlatErrorPayloadBuilder::AddText(std::string_view name, std::string_view text) {
  Add(name, FlatType::Text, std::string(text) + '\0');
}

void FlatErrorPayloadBuilder::AddWideText(std::string_view name, const String& text) {
  Add(name, FlatType::WideText, {reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t)});
}

void FlatErrorPayloadBuilder::AddInteger(std::string_view name, int64_t integer) {
  Add(name, FlatType::Integer, {reinterpret_cast<const char*>(&integer), sizeof(integer)});
}

void FlatErrorPayloadBuilder::Add(std::string_view name, FlatType type, std::string bytes) {
  if (!values_.empty())
    names_ += ',';
  names_ += name;
  values_.push_back({type, std::move(bytes)});
}

Error FlatErrorPayloadBuilder::Build(uint32_t code, std::u16string_view message, const ErrorLocation& location) const {
  // All that follows the message. It starts at an even position, however long the message is.
  std::string tail = names_ + '\0';
  std::vector<size_t> tailOffsets{0};
  for (const Value& value : values_) {
    if (value.type == FlatType::WideText && tail.size() % 2 == 0)
      tail += '\0';
    tailOffsets.push_back(tail.size());
    tail += static_cast<char>(value.type);
    tail += value.bytes;
  }

  const size_t messagePosition = TableEntryPosition(tailOffsets.size());
  if (messagePosition + sizeof(char16_t) + tail.size() > MaxErrorPayloadSize)
    return {};
  message = message.substr(0, FittingMessageLength<char16_t>(message.size(), messagePosition + tail.size()));
  const size_t tailPosition = messagePosition + (message.size() + 1) * sizeof(char16_t);

  ErrorPayload* const record = AllocateErrorPayload(tailPosition + tail.size(), FlatOps, code, location);
  if (!record)
    throw std::bad_alloc();
  record->message = messagePosition;
  unsigned char* const block = BytesOf(record);
  for (size_t entry = 0; entry < tailOffsets.size(); ++entry) {
    const auto position = static_cast<uint32_t>(tailPosition + tailOffsets[entry]);
    std::memcpy(block + TableEntryPosition(entry), &position, sizeof(position));
  }
  *std::copy(message.begin(), message.end(), reinterpret_cast<char16_t*>(block + messagePosition)) = 0;
  std::copy(tail.begin(), tail.end(), block + tailPosition);
  Error error(record);
  return SwellsWhenWritten(*record) ? Error() : error;
}

bool IsFlatErrorPayload(const ErrorPayload& record) noexcept { return record.ops == &FlatOps; }

ErrorParameter GetFlatValue(const ErrorPayload& record, size_t index) noexcept {
  ErrorParameter parameter;
  if (index >= CountParameters(&record))
    return parameter;
  const char* const type = FollowTableEntry(&record, index + 1);
  const char* const value = type + 1;
  switch (static_cast<FlatType>(*type)) {
    case FlatType::Text:
      parameter.text = value;
      break;
    case FlatType::WideText:
      parameter.wideText = reinterpret_cast<const char16_t*>(value);
      break;
    case FlatType::Integer:
      std::memcpy(&parameter.integer, value, sizeof(parameter.integer));
      break;
  }
  return parameter;
}

}  // namespace Common
