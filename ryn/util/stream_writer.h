// The walker that turns events into the bytes of the stream, and the sink that it hands them to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/flat_error.h"
#include "common/non_copyable.h"
#include "common/text.h"
#include "ryn/util/stream_format.h"
#include "ryn/util/unit_walker.h"

namespace Ryn::Util {

// Each event of a unit walk goes to the consumer at once as a tag and, where it has one, a
// payload, so the bytes follow the order of the calls. Nothing checks that order here. One item
// can reach the consumer in several pieces, which it must join without gaps.
class BinaryDataConsumer : public Common::NonCopyable {
 public:
  virtual ~BinaryDataConsumer() = default;
  // The bytes may lie in a local or a temporary of the caller, so they must be used or copied
  // before this returns.
  virtual void Consume(const void* bytes, std::uint32_t count) = 0;
};

// Raises `ErrorCode::OutOfRange` for 4 GiB or more.
StreamFormat::Count ToStreamCount(std::size_t bytes);

// Over a final consumer class, every write is inlined.
template <class Consumer = BinaryDataConsumer>
class BinaryDataProvider final : public UnitWalker {
 public:
  explicit BinaryDataProvider(Consumer& consumer) : consumer_(consumer) {}

  void BeginUnit() override { Write(StreamFormat::BeginUnit); }
  void EndUnit() override { Write(StreamFormat::EndUnit); }
  void OnProperty(const Title& name) override { WriteName(StreamFormat::Property, name); }
  void OnTrait(const Title& name) override { WriteName(StreamFormat::Trait, name); }

  void OnNil() override { Write(StreamFormat::ValueTag<Kind::Nil>); }
  void OnBool(Kind::Bool value) override { WriteFixed(value); }
  void OnByte(Kind::Byte value) override { WriteFixed(value); }
  void OnSByte(Kind::SByte value) override { WriteFixed(value); }
  void OnWord(Kind::Word value) override { WriteFixed(value); }
  void OnSWord(Kind::SWord value) override { WriteFixed(value); }
  void OnDWord(Kind::DWord value) override { WriteFixed(value); }
  void OnSDWord(Kind::SDWord value) override { WriteFixed(value); }
  void OnQWord(Kind::QWord value) override { WriteFixed(value); }
  void OnSQWord(Kind::SQWord value) override { WriteFixed(value); }
  void OnDouble(Kind::Double value) override { WriteFixed(value); }
  void OnBlob(const Kind::Blob& value) override { WriteCounted<Kind::Blob>(value); }
  void OnGuid(const Kind::Guid& value) override { WriteFixed(value); }
  void OnString(const Kind::String& value) override { WriteCounted<Kind::String>(value); }
  void OnError(const Kind::Error& value) override { WriteCounted<Kind::Error>(Common::SerializeErrorChain(value)); }
  void OnArray() override { Write(StreamFormat::Array); }
  void OnComposite() override { Write(StreamFormat::Composite); }

 private:
  template <class T>
  void Write(const T& value) {
    consumer_.Consume(&value, sizeof value);
  }

  // The tag follows from the argument's static type, so each caller must pass the exact kind. A
  // guid takes 17 bytes: its tag and 16 of its own.
  template <class K>
  void WriteFixed(const K& value) {
    Write(StreamFormat::ValueTag<K>);
    Write(value);
  }

  template <class K, class Payload>
  void WriteCounted(const Payload& payload) {
    // Counts bytes, not code units, and comes before the tag so that a value that is too long
    // writes nothing of its own.
    const StreamFormat::Count count = ToStreamCount(std::span(payload).size_bytes());
    Write(StreamFormat::ValueTag<K>);
    Write(count);
    // An empty value ends with its count, and its data pointer is never handed on.
    if (count != 0)
      consumer_.Consume(payload.data(), count);
  }

  // A name is a tag followed by a whole string item. For a property "ab" that is 'P', the string
  // tag, the count 4 in four bytes and two UTF-16 units, 10 bytes in all.
  void WriteName(StreamFormat::Tag tag, const Title& name) {
    Write(tag);
    Common::Utf8ToUtf16(wideName_, name.GetText());
    OnString(wideName_);
  }

  // Borrowed, so it must outlive the provider.
  Consumer& consumer_;
  Common::String wideName_;  // Kept for its storage.
};

}  // namespace Ryn::Util
