#include "common/flat_error.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/error_parameters.h"
#include "common/flat_error_payload.h"
#include "common/interned_names.h"
#include "common/text.h"

namespace Common {
namespace {

static_assert(std::endian::native == std::endian::little, "numbers are copied as they lie in memory");

constexpr unsigned char FormVersion = 1;
constexpr unsigned char EndOfRecord = 0;
constexpr std::string_view FileEntry = "$file";
constexpr std::string_view FunctionEntry = "$func";
constexpr std::string_view LineEntry = "$line";

class FormWriter {
 public:
  std::vector<unsigned char> WriteErrorChain(const ErrorPayload* record) && {
    Write(FormVersion);
    for (; record; record = record->next)
      WriteRecord(*record);
    return std::move(bytes_);
  }

 private:
  void WriteRecord(const ErrorPayload& record) {
    Write(record.code);
    Write(record.lineTag);
    record.ops->GetMessage(message_, &record);
    WriteWideText(message_);
    WriteParameters(record);
    if (record.file)
      WriteParameter(FileEntry, {.name = {}, .text = record.file});
    if (record.function)
      WriteParameter(FunctionEntry, {.name = {}, .text = record.function});
    if (record.line != 0)
      WriteParameter(LineEntry, {.name = {}, .integer = record.line});
    Write(EndOfRecord);
  }

  // An empty name can't be read back, so it is left out. A repeated name is written with the value that the record
  // answers for it, which in a flat record is its first.
  void WriteParameters(const ErrorPayload& record) {
    ForEachErrorParameter(record, [this](std::string_view name, const ErrorParameter& value) {
      if (!name.empty())
        WriteParameter(name, value);
    });
  }

  // Writes `name` in place of the parameter's own, which is not looked at.
  void WriteParameter(std::string_view name, const ErrorParameter& parameter) {
    WriteText(name);
    if (parameter.text) {
      Write(FlatType::Text);
      WriteText(parameter.text);
    } else if (parameter.wideText) {
      Write(FlatType::WideText);
      WriteWideText(parameter.wideText);
    } else {
      Write(FlatType::Integer);
      Write(parameter.integer);
    }
  }

  void WriteWideText(std::u16string_view text) {
    Utf16ToUtf8(utf8_, text);
    WriteText(utf8_);
  }

  void WriteText(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
  }

  template <class Number>
  void Write(Number number) {
    bytes_.resize(bytes_.size() + sizeof(number));
    std::memcpy(&bytes_[bytes_.size() - sizeof(number)], &number, sizeof(number));
  }

  std::vector<unsigned char> bytes_;
  String message_;
  std::string utf8_;
};

// A read that fails returns false, and nothing behind it is to be read.
class FormReader {
 public:
  explicit FormReader(std::span<const unsigned char> bytes)
      : rest_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

  bool ReadVersion() {
    unsigned char version = 0;
    return Read(version) && version == FormVersion;
  }

  // "No error" at the end of the chain and at a fault.
  Error ReadRecord() {
    uint32_t code = 0;
    LineTag lineTag = 0;
    String message;
    if (!Read(code) || code == 0 || !Read(lineTag) || !ReadWideText(message))
      return {};

    Entries entries;
    std::string_view name;
    while (ReadText(name)) {
      if (name.empty())
        return entries.parameters.Build(code, message,
                                        {lineTag, Intern(entries.file), Intern(entries.function), entries.line});
      if (!ReadValue(name, entries))
        break;
    }
    return {};
  }

 private:
  struct Entries {
    FlatErrorPayloadBuilder parameters;
    std::optional<std::string_view> file;
    std::optional<std::string_view> function;
    uint32_t line = 0;
  };

  static const char* Intern(const std::optional<std::string_view>& text) { return text ? InternName(*text) : nullptr; }

  bool ReadValue(std::string_view name, Entries& entries) {
    FlatType type{};
    // Commas separate a record's names, so a name cannot hold one.
    if (name.find(',') != std::string_view::npos || !Read(type))
      return false;

    if (std::string_view text; type == FlatType::Text && ReadText(text)) {
      if (name == FileEntry)
        entries.file = text;
      else if (name == FunctionEntry)
        entries.function = text;
      else
        entries.parameters.AddText(name, text);
      return true;
    }
    if (String text; type == FlatType::WideText && ReadWideText(text)) {
      entries.parameters.AddWideText(name, text);
      return true;
    }
    if (int64_t integer = 0; type == FlatType::Integer && Read(integer)) {
      if (name == LineEntry)
        entries.line = static_cast<uint32_t>(integer);
      else
        entries.parameters.AddInteger(name, integer);
      return true;
    }
    return false;
  }

  bool ReadWideText(String& text) {
    std::string_view utf8;
    return ReadText(utf8) && Utf8ToUtf16(text, utf8);
  }

  bool ReadText(std::string_view& text) {
    const size_t length = rest_.find('\0');
    if (length == std::string_view::npos)
      return false;
    text = rest_.substr(0, length);
    rest_.remove_prefix(length + 1);
    return true;
  }

  template <class Number>
  bool Read(Number& number) {
    if (rest_.size() < sizeof(number))
      return false;
    std::memcpy(&number, rest_.data(), sizeof(number));
    rest_.remove_prefix(sizeof(number));
    return true;
  }

  std::string_view rest_;
};

}  // namespace

std::vector<unsigned char> SerializeErrorChain(const Error& error) {
  return FormWriter().WriteErrorChain(error.GetPayload());
}

Error DeserializeErrorChain(std::span<const unsigned char> bytes) {
  FormReader reader(bytes);
  if (!reader.ReadVersion())
    return {};
  ErrorPayload* last = reader.ReadRecord().Detach();
  Error chain(last);
  while (last) {
    last->next = reader.ReadRecord().Detach();
    last = last->next;
  }
  return chain;
}

}  // namespace Common
