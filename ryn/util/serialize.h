// Trees to bytes and back. docs/formats.md describes the stream.
#pragma once

#include <span>
#include <vector>

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// Appends the unit's stream. A value of 4 GiB or more raises `ErrorCode::OutOfRange`. After a failure the vector holds
// an unfinished stream.
void SerializeUnit(const View::Unit& unit, std::vector<unsigned char>& bytes);

// Takes bytes from anywhere, nested to any depth. Gives null if they complete no root unit, and the last one if they
// complete several. A bad tag or a cut item raises `ErrorCode::CorruptedStream`; well-formed items in a senseless order
// give a tree or one of the accumulator's errors. Traits of one name are compared, and can be too deep for that.
Construction::UnitPtr DeserializeUnit(std::span<const unsigned char> bytes, Construction::UnitFactory& factory);

}  // namespace Ryn::Util
