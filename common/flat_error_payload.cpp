#include "common/flat_error_payload.h"

#include <algorithm>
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
  Start(name, FlatType::Text);
  values_ += text;
  values_ += '\0';
}

void FlatErrorPayloadBuilder::AddWideText(std::string_view name, const String& text) {
  Start(name, FlatType::WideText);
  values_.append(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
}

void FlatErrorPayloadBuilder::AddInteger(std::string_view name, int64_t integer) {
  Start(name, FlatType::Integer);
  values_.append(reinterpret_cast<const char*>(&integer), sizeof(integer));
}

void FlatErrorPayloadBuilder::Start(std::string_view name, FlatType type) {
  if (!valueStarts_.empty())
    names_ += ',';
  names_ += name;
  valueStarts_.push_back(static_cast<uint32_t>(values_.size()));
  values_ += static_cast<char>(type);
}

size_t FlatErrorPayloadBuilder::ValueSize(size_t index) const {
  const size_t end = index + 1 < valueStarts_.size() ? valueStarts_[index + 1] : values_.size();
  return end - valueStarts_[index];
}

Error FlatErrorPayloadBuilder::Build(uint32_t code, std::u16string_view message, const ErrorLocation& location) const {
  // Values this long cannot fit into a record, and their starts may have been cut to 32 bits.
  if (values_.size() > MaxErrorPayloadSize)
    return {};

  // All that follows the message: the names, a zero and the values. It starts at an even position, however long the
  // message is, so a UTF-16 text is aligned if its type byte lies at an odd position of the tail. Its size is known
  // before the record is allocated, and the record gets the bytes straight from the builder.
  const auto valuePosition = [this](size_t end, size_t index) {
    return end + (static_cast<FlatType>(values_[valueStarts_[index]]) == FlatType::WideText && end % 2 == 0);
  };
  size_t tailSize = names_.size() + 1;
  for (size_t index = 0; index < valueStarts_.size(); ++index)
    tailSize = valuePosition(tailSize, index) + ValueSize(index);

  const size_t messagePosition = TableEntryPosition(valueStarts_.size() + 1);
  if (messagePosition + sizeof(char16_t) + tailSize > MaxErrorPayloadSize)
    return {};
  message = message.substr(0, FittingMessageLength<char16_t>(message.size(), messagePosition + tailSize));
  const size_t tailPosition = messagePosition + (message.size() + 1) * sizeof(char16_t);

  ErrorPayload* const record = AllocateErrorPayload(tailPosition + tailSize, FlatOps, code, location);
  if (!record)
    throw std::bad_alloc();
  record->message = messagePosition;
  unsigned char* const block = BytesOf(record);
  const auto writeTableEntry = [block, tailPosition](size_t entry, size_t tailOffset) {
    const auto position = static_cast<uint32_t>(tailPosition + tailOffset);
    std::memcpy(block + TableEntryPosition(entry), &position, sizeof(position));
  };
  *std::copy(message.begin(), message.end(), reinterpret_cast<char16_t*>(block + messagePosition)) = 0;
  unsigned char* const tail = block + tailPosition;
  writeTableEntry(0, 0);
  *std::copy(names_.begin(), names_.end(), tail) = 0;
  for (size_t index = 0, end = names_.size() + 1; index < valueStarts_.size(); ++index) {
    const size_t start = valuePosition(end, index);
    std::fill(tail + end, tail + start, 0);
    writeTableEntry(index + 1, start);
    const auto value = values_.begin() + valueStarts_[index];
    std::copy(value, value + ValueSize(index), tail + start);
    end = start + ValueSize(index);
  }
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
