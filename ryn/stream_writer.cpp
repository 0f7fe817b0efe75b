#include "ryn/util/stream_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "ryn/util/array_utils.h"
#include "ryn/util/hierarchy_walk.h"
#include "ryn/util/serialize.h"

namespace Ryn::Util {
namespace {

// Most writes are of one to eight bytes, too few to resize the vector for each. So it is sized ahead, and cut back to
// what was written when the writer goes.
class BlobWriter final : public BinaryDataConsumer {
 public:
  explicit BlobWriter(std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  ~BlobWriter() override { bytes_.resize(GetWritten()); }

  void Consume(const void* bytes, std::uint32_t count) override {
    if (count > GetRoom())
      Grow(count);
    if (count != 0)
      std::memcpy(std::exchange(next_, next_ + count), bytes, count);
  }

 private:
  // Sizing ahead fills with zeros. In short steps, those are still in the cache when they are overwritten.
  static constexpr std::size_t MinStep = 128;
  static constexpr std::size_t MaxStep = 16 << 10;

  std::size_t GetRoom() const { return end_ - next_; }
  std::size_t GetWritten() const { return bytes_.size() - GetRoom(); }

  [[gnu::noinline]] void Grow(std::size_t count) {
    const std::size_t written = GetWritten();
    bytes_.resize(written + count + std::clamp(written, MinStep, MaxStep));
    next_ = bytes_.data() + written;
    end_ = bytes_.data() + bytes_.size();
  }

  std::vector<unsigned char>& bytes_;
  unsigned char* next_ = nullptr;
  unsigned char* end_ = nullptr;
};

}  // namespace

StreamFormat::Count ToStreamCount(std::size_t bytes) {
  CheckOutOfRange(bytes, std::uint64_t{std::numeric_limits<StreamFormat::Count>::max()} + 1);
  return static_cast<StreamFormat::Count>(bytes);
}

void SerializeUnit(const View::Unit& unit, std::vector<unsigned char>& bytes) {
  BlobWriter writer(bytes);
  BinaryDataProvider<BlobWriter> provider(writer);
  WalkValueFirstGuide guide;
  WalkUnitHierarchy(unit, guide, provider);
}

}  // namespace Ryn::Util
