/*
 * Turns bytes into trees and back through the C interface, and aborts the process at the first
 * answer that breaks a law. The whole-tree check serialises once and holds that stream against two
 * twins, one loaded from it and one copied. Byte scans of the same stream decide when equality or
 * identical bytes can't be demanded.
 */
#include "tests/fuzz/support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Fuzzing {
namespace {

// The order of composites has cycles, so three traits or more may be stored in another order when they are added anew.
bool MayReorderTraits(std::string_view stream) {
  int traits = 0;
  // A round without a match empties the stream and adds nothing, so two markers with bytes after
  // each give 2.
  for (; !stream.empty(); traits += !stream.empty())
    TakeUntil(stream, "T\x0D");
  return traits >= 3;
}

}  // namespace

void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: this doesn't hold: %s\n", file, line, condition);
  std::abort();
}

std::string_view TakeUntil(std::string_view& rest, std::string_view separator) {
  const std::string_view taken = rest.substr(0, rest.find(separator));
  // Without a separator, the sum would pass the end: "ab" cut at "====" gives 2 + 4, held to 2.
  rest.remove_prefix(std::min(rest.size(), taken.size() + separator.size()));
  return taken;
}

Tree Load(std::string_view bytes) {
  // In a block of their own, so that a read past either end is seen.
  const std::vector<char> block(bytes.begin(), bytes.end());
  DataUnitHandle* handle = nullptr;
  const DataErrorCode code = Data_Deserialize(&handle, block.data(), block.size(), nullptr);
  REQUIRE((code == DATA_OK) == (handle != nullptr));
  REQUIRE(code != DATA_ERROR_OUT_OF_MEMORY);
  return Tree(handle);
}

Tree Copy(const Tree& tree) {
  DataUnitHandle* copy = nullptr;
  REQUIRE(Data_CopyUnit(&copy, tree.get(), "", nullptr) == DATA_OK);
  return Tree(copy);
}

std::string Serialize(const Tree& tree) {
  DataBlob* blob = nullptr;
  const uint8_t* data = nullptr;
  int size = 0;
  REQUIRE(Data_Serialize(tree.get(), &blob) == DATA_OK);
  REQUIRE(Data_GetBlobContent(blob, &data, &size) == DATA_OK);
  std::string stream(reinterpret_cast<const char*>(data), size);
  Data_FreeBlob(blob);
  return stream;
}

int Compare(const Tree& a, const Tree& b) {
  // Starts outside the valid range, so a call that succeeds without writing an answer fails below.
  int order = 2;
  REQUIRE(Data_CompareUnit(a.get(), "", b.get(), "", &order) == DATA_OK);
  REQUIRE(order >= -1 && order <= 1);
  return order;
}

bool MayHoldNan(std::string_view stream) {
  for (double value = 0; !stream.empty();) {
    TakeUntil(stream, "U\x0A");
    // With fewer than eight bytes left, the value of the round before stays. That was no NaN, or
    // the loop would have returned.
    if (stream.size() >= sizeof(value))
      std::memcpy(&value, stream.data(), sizeof(value));
    if (std::isnan(value))
      return true;
  }
  return false;
}

void CheckWholeTreeOperations(const Tree& tree) {
  const std::string stream = Serialize(tree);

  char16_t* dump = nullptr;
  int length = 0;
  REQUIRE(Data_DumpUnit(tree.get(), &dump, &length) == DATA_OK);
  REQUIRE(std::u16string(dump, length).starts_with(u" Root"));
  Data_FreeString(dump);

  for (const Tree& twin : {Load(stream), Copy(tree)}) {
    REQUIRE(twin != nullptr);
    REQUIRE((Compare(tree, twin) == 0 && Compare(twin, tree) == 0) || MayHoldNan(stream));
    REQUIRE(Serialize(twin) == stream || MayReorderTraits(stream));
  }
}

}  // namespace Fuzzing
