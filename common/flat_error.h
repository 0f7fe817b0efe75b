// The flat form of an error chain: bytes without pointers, to store or to hand to another process.
//
//   form       0x01, then the records, outermost first
//   record     code (u32), line tag (u64), message (text), the parameters, 0x00
//   parameter  name (text), then 'A' and a text, 'W' and a text that stands for UTF-16, or 'N' and an i64
//
// Numbers are little-endian. Texts end in a zero byte; messages and 'W' values are UTF-8. The location comes last
// among the parameters, as "$file" ('A'), "$func" ('A') and "$line" ('N'), each only if the record has it.
#pragma once

#include <span>
#include <vector>

#include "common/error.h"

namespace Common {

// Neither operation recurses, and only exhausted memory makes them throw.

std::vector<unsigned char> SerializeErrorChain(const Error& error);

// Gives the records that are complete before the first fault or the first code 0, which may be none.
// Their file and function texts are kept until unload.
Error DeserializeErrorChain(std::span<const unsigned char> bytes);

}  // namespace Common
