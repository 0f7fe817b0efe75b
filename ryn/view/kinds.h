// The seventeen kinds of value. A kind is named in code by a type from `Ryn::Kind`, and at run time by its
// `ValueTypeIndex`. `AllKinds` ties the two together; whatever is written per kind is a template over that list.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include "common/error.h"
#include "common/guid.h"
#include "common/string.h"

namespace Ryn {

// A kind that stores data is the type of that data. The three that store none of their own are empty tags.
namespace Kind {
struct Nil {};
using Bool = bool;
using Byte = unsigned char;
using SByte = signed char;
using Word = unsigned short;
using SWord = short;
using DWord = unsigned int;
using SDWord = int;
using QWord = unsigned long long;
using SQWord = long long;
using Double = double;
using Blob = std::vector<unsigned char>;
using Guid = Common::Guid;
using String = Common::String;
using Error = Common::Error;
struct Array {};
struct Composite {};
}  // namespace Kind

// Visitors, factories, the order between kinds and the tags of the stream all follow this order. It never changes.
using AllKinds = std::tuple<Kind::Nil, Kind::Bool, Kind::Byte, Kind::SByte, Kind::Word, Kind::SWord, Kind::DWord,
                            Kind::SDWord, Kind::QWord, Kind::SQWord, Kind::Double, Kind::Blob, Kind::Guid, Kind::String,
                            Kind::Error, Kind::Array, Kind::Composite>;

inline constexpr std::size_t KindCount = std::tuple_size_v<AllKinds>;

enum class ValueTypeIndex : std::int32_t {
  Nil,
  Bool,
  Byte,
  SByte,
  Word,
  SWord,
  DWord,
  SDWord,
  QWord,
  SQWord,
  Double,
  Blob,
  Guid,
  String,
  Error,
  Array,
  Composite,
  None,  // The answer for a unit that shows no value.
};
static_assert(static_cast<std::size_t>(ValueTypeIndex::None) == KindCount);

namespace Detail {

template <class K, std::size_t Position = 0>
constexpr std::size_t FindKind() {
  if constexpr (std::is_same_v<K, std::tuple_element_t<Position, AllKinds>>)
    return Position;
  else
    return FindKind<K, Position + 1>();
}

}  // namespace Detail

template <class K>
inline constexpr ValueTypeIndex IndexOfKind = static_cast<ValueTypeIndex>(Detail::FindKind<K>());

template <class K>
concept ScalarKind = (IndexOfKind<K> >= ValueTypeIndex::Bool) && (IndexOfKind<K> <= ValueTypeIndex::Double);

template <class K>
concept ComplexKind = (IndexOfKind<K> >= ValueTypeIndex::Blob) && (IndexOfKind<K> <= ValueTypeIndex::Error);

// The kinds whose values have `GetValue` and `SetValue`.
template <class K>
concept DataKind = ScalarKind<K> || ComplexKind<K>;

template <class K>
concept ContainerKind = (IndexOfKind<K> >= ValueTypeIndex::Array);

// The kind of a value interface of any level.
template <class Value>
using KindOf = typename std::remove_cvref_t<Value>::ValueKind;

// Picks kind K's entry from a tuple that has one for every kind, in kind order.
template <class K, class... Entries>
constexpr auto EntryOfKind(const std::tuple<Entries...>& entries) {
  static_assert(sizeof...(Entries) == KindCount, "every kind needs an entry");
  return std::get<Detail::FindKind<K>()>(entries);
}

namespace Detail {

// Picks the one of five alternatives that belongs to K's family of kinds.
template <class K, class Nil, template <class> class Scalar, template <class> class Complex, class Array,
          class Composite>
using SelectByKind = std::conditional_t<
    DataKind<K>, std::conditional_t<ScalarKind<K>, Scalar<K>, Complex<K>>,
    std::conditional_t<ContainerKind<K>, std::conditional_t<std::same_as<K, Kind::Array>, Array, Composite>, Nil>>;

}  // namespace Detail
}  // namespace Ryn
