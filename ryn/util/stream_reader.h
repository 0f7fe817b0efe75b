// Replays a stream as the events of a `UnitWalker`.
#pragma once

#include <span>

#include "ryn/util/unit_walker.h"

namespace Ryn::Util {

// Checks tags and lengths, and leaves the order of the items to the walker. The bytes are borrowed.
class BlobWalkingRoute {
 public:
  explicit BlobWalkingRoute(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  // A byte that is no tag, or an item that runs past the end, raises `ErrorCode::CorruptedStream`.
  void Follow(UnitWalker& walker) const;

 private:
  std::span<const unsigned char> bytes_;
};

}  // namespace Ryn::Util
