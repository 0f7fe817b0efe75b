#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/flat_error.h"
#include "common/message_format.h"
#include "common/text.h"
#include "ryn/in_memory_unit_factory.h"
#include "ryn/util/accumulator.h"
#include "ryn/util/compare.h"
#include "ryn/util/serialize.h"
#include "ryn/util/stream_format.h"
#include "ryn/util/stream_reader.h"

namespace Ryn::Util {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/blob_walking_route.cpp", 0x351351F36518C56A};

using Bytes = std::span<const unsigned char>;

Common::String FormatCorruptionMessage(Bytes input, std::size_t position) {
  constexpr std::u16string_view Digits = u"0123456789abcdef";
  Common::String hex;
  hex.reserve(2 * input.size());
  for (const unsigned char byte : input) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0xF];
  }
  return Common::FormatCatalogueMessage2(GetCatalogueText(Common::MessageKey::CorruptedStream), hex,
                                         Common::DecimalText(position));
}

// One pass over the input. Every byte comes through `Take`, which checks it against what remains, so no count is
// believed, or allocated for, before its bytes are known to be there.
class ItemReader {
 public:
  ItemReader(Bytes input, UnitWalker& walker) : input_(input), rest_(input), walker_(walker) {}

  bool AtEnd() const { return rest_.empty(); }

  void ReadItem() {
    item_ = rest_.data();
    switch (const auto tag = Read<StreamFormat::Tag>()) {
      case StreamFormat::BeginUnit:
        return walker_.BeginUnit();
      case StreamFormat::EndUnit:
        return walker_.EndUnit();
      case StreamFormat::Array:
        return walker_.OnArray();
      case StreamFormat::Composite:
        return walker_.OnComposite();
      case StreamFormat::Property:
        return walker_.OnProperty(ReadName());
      case StreamFormat::Trait:
        return walker_.OnTrait(ReadName());
      default:
        return ReadBinaryValue(tag, std::make_index_sequence<StreamFormat::ValueTagCount>());
    }
  }

 private:
  [[noreturn]] void ThrowCorrupted() const {
    throw MakeErrorWide(Common::ErrorCode::CorruptedStream, FormatCorruptionMessage(input_, item_ - input_.data()),
                        ThisFile.At("Follow", 251));
  }

  Bytes Take(std::size_t count) {
    if (count > rest_.size())
      ThrowCorrupted();
    return std::exchange(rest_, rest_.subspan(count)).first(count);
  }

  Bytes TakeCounted() { return Take(Read<StreamFormat::Count>()); }

  template <class T>
  T Read() {
    T value;
    std::memcpy(&value, Take(sizeof value).data(), sizeof value);
    return value;
  }

  // An odd last byte is skipped.
  const Common::String& ReadBinaryString() {
    const Bytes bytes = TakeCounted();
    text_.resize(bytes.size() / sizeof(char16_t));
    std::memcpy(text_.data(), bytes.data(), text_.size() * sizeof(char16_t));
    return text_;
  }

  const Title& ReadName() {
    Take(sizeof(StreamFormat::Tag));  // The string tag. Its value has never been checked, and peers may rely on that.
    Common::Utf16ToUtf8(narrowName_, ReadBinaryString());
    name_.Assign(narrowName_);
    return name_;
  }

  template <std::size_t... Tags>
  void ReadBinaryValue(StreamFormat::Tag tag, std::index_sequence<Tags...> /*tags*/) {
    static constexpr std::array Readers{&ItemReader::ReadValue<std::tuple_element_t<Tags, AllKinds>>...};
    if (tag >= Readers.size())
      ThrowCorrupted();
    (this->*Readers[tag])();
  }

  template <class K>
  void ReadValue() {
    if constexpr (std::is_same_v<K, Kind::Nil>) {
      walker_.OnNil();
    } else if constexpr (std::is_same_v<K, Kind::Bool>) {
      walker_.OnBool(Read<unsigned char>() != 0);
    } else if constexpr (std::is_same_v<K, Kind::Blob>) {
      const Bytes bytes = TakeCounted();
      walker_.OnBlob({bytes.begin(), bytes.end()});
    } else if constexpr (std::is_same_v<K, Kind::String>) {
      walker_.OnString(ReadBinaryString());
    } else if constexpr (std::is_same_v<K, Kind::Error>) {
      walker_.OnError(Common::DeserializeErrorChain(TakeCounted()));
    } else {
      ReportValue(walker_, Read<K>());
    }
  }

  Bytes input_;
  Bytes rest_;
  const unsigned char* item_ = nullptr;  // The tag of the item being read, which is where an error points.
  UnitWalker& walker_;

  // Kept from item to item for their storage.
  Common::String text_;
  std::string narrowName_;
  Title name_;
};

}  // namespace

void BlobWalkingRoute::Follow(UnitWalker& walker) const {
  for (ItemReader reader(bytes_, walker); !reader.AtEnd();)
    reader.ReadItem();
}

// A trait's unit is compared with its siblings once it is whole, and nothing reaches into it after that, so the units
// that the load compares stay as they are. Those of the in-memory factory are ours throughout, errors and all, as the
// records of an error that a blob holds are our own.
Construction::UnitPtr DeserializeUnit(Bytes bytes, Construction::UnitFactory& factory) {
  std::optional<OrderScope> order;
  if (&typeid(factory) == &typeid(Construction::InMemoryUnitFactory))
    order.emplace(OrderScope::OursAlone{});
  else
    order.emplace();
  UnitAccumulator accumulator(factory);
  UnitBuildingWalker walker(accumulator);
  BlobWalkingRoute(bytes).Follow(walker);
  return accumulator.TakeResult();
}

}  // namespace Ryn::Util
