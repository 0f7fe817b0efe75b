// The documents that both libraries work on.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/tree.h"

namespace Bench {

using Json = nlohmann::json;

// A leaf that lies four names deep: a string or a number.
struct Leaf {
  std::string pointer;  // "/a/b/c/d"
  std::string path;     // ".a.b.c.d"
  Json value;
  std::u16string text;  // The value, if it is a string.
};

struct Encodings {
  Bytes original;
  Bytes changed;  // In every hundredth leaf.
};

// Only bytes are kept. The trees that they were made from would leave the heap full of holes, which would scatter the
// nodes of whichever library loads first.
struct Document {
  std::string name;
  Encodings stream;
  Encodings cbor;            // Empty if the document has traits, which JSON has no counterpart for.
  std::vector<Leaf> leaves;  // Up to a thousand, in a fixed but scattered order.
};

// "records", "keyed", "nested", "numeric" and "traits" have 40,000 to 50,000 units each. "tenth" and "tenfold" are the
// numeric document at other sizes.
std::vector<Document> MakeDocuments();

}  // namespace Bench
