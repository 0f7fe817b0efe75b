// What the writer and the reader of the stream agree on. docs/formats.md has the grammar and an example.
#pragma once

#include <bit>
#include <cstdint>

#include "ryn/view/kinds.h"

namespace Ryn::Util::StreamFormat {

// Numbers, guids and code units go into the stream as they lie in memory.
static_assert(std::endian::native == std::endian::little && sizeof(Kind::Bool) == 1 && sizeof(Kind::Guid) == 16);

using Tag = unsigned char;

// The number of bytes in a blob, a string or an error.
using Count = std::uint32_t;

inline constexpr Tag BeginUnit = 'U';
inline constexpr Tag EndUnit = 'E';
inline constexpr Tag Property = 'P';
inline constexpr Tag Trait = 'T';
inline constexpr Tag Array = 'A';
inline constexpr Tag Composite = 'C';

// Every other value is tagged with the index of its kind.
template <class K>
inline constexpr Tag ValueTag = static_cast<Tag>(IndexOfKind<K>);

inline constexpr Tag ValueTagCount = static_cast<Tag>(ValueTypeIndex::Array);

}  // namespace Ryn::Util::StreamFormat
