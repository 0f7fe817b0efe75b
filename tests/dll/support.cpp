/*
 * Builds the trees that the tests work on and turns results into short strings or bytes that can
 * be compared. Builders return an owning Handle and report a failed step as a test failure without
 * stopping. Text and blobs go through the Take functions, which copy first and release afterwards,
 * while ContentOf and Describe leave ownership with the caller.
 */
#include "tests/dll/support.h"

#include <cstring>
#include <sstream>

namespace Testing {
namespace {

Bytes ContentOf(const DataBlob* blob) {
  const uint8_t* data = nullptr;
  int size = 0;
  EXPECT_OK(Data_GetBlobContent(blob, &data, &size));
  return {data, data + size};
}

}  // namespace

Handle Record(std::initializer_list<Leaf> leaves) {
  Handle record;
  EXPECT_OK(Data_AllocCompositeUnit(record.Out(), nullptr));
  // Setting a value creates the composites on its way, so ".a.b" alone gives a composite within
  // the record.
  for (const Leaf& leaf : leaves)
    EXPECT_OK(Data_SetDWordValue(record, leaf.path, leaf.value, nullptr));
  return record;
}

Handle DWords(std::initializer_list<uint32_t> values) {
  Handle array;
  EXPECT_OK(Data_AllocArrayUnit(array.Out(), nullptr));
  EXPECT_OK(Data_AddDWordArrayValues(array, "", values.begin(), values.size(), nullptr));
  return array;
}

Handle Load(const Bytes& bytes) {
  Handle handle;
  EXPECT_OK(Data_Deserialize(handle.Out(), bytes.data(), bytes.size(), nullptr));
  return handle;
}

Handle EmptyHandle() {
  Handle handle;
  // A diff of two null handles fails but still allocates its output. That leaves a handle that
  // exists and holds no unit, which is not the same as a null handle.
  EXPECT_EQ(Data_Diff(nullptr, "", nullptr, "", handle.Out(), nullptr), DATA_ERROR_GENERAL);
  EXPECT_NE(handle, nullptr);
  return handle;
}

Handle Sample() {
  Handle tree = Record({{".a.b", 1}});
  EXPECT_OK(Data_AddNilTrait(tree, ".a", "t", nullptr));
  EXPECT_OK(Data_AddDWordTrait(tree, ".a", "twice", 1, nullptr));
  // The second value under one name makes "twice" ambiguous, and tests of paths such as "a^twice"
  // depend on that.
  EXPECT_OK(Data_AddDWordTrait(tree, ".a", "twice", 2, nullptr));
  const Handle element = Record({{".x", 2}});
  const DataUnitRef item{element, nullptr};
  EXPECT_OK(Data_SetArrayValue(tree, ".list", nullptr));
  // `element` is released on return, so the tree must not depend on that handle.
  EXPECT_OK(Data_AddUnitArrayValues(tree, ".list", &item, 1, nullptr));
  return tree;
}

std::string Show(const DataUnitHandle* handle, const char* path) {
  char16_t* text = nullptr;
  int length = 0;
  if (const DataErrorCode code = Data_DumpBranch(handle, path, &text, &length); code != DATA_OK)
    return (std::ostringstream() << "failure 0x" << std::hex << std::uppercase << code).str();
  std::istringstream words(TakeText(text, length));
  std::string word;
  std::string shown;
  // The first word is the name of the dumped unit and is dropped. Reading by words also folds
  // indentation and line breaks, so " Root (Composite)\n   a (j) = 1\n" becomes "(Composite) a (j)
  // = 1". Runs of spaces inside a value would be folded too.
  words >> word;
  while (words >> word)
    shown += (shown.empty() ? "" : " ") + word;
  return shown;
}

std::string TakeText(char16_t* text, int length) {
  // Each unit is narrowed to one char, which keeps ASCII intact but not characters beyond it.
  std::string ascii(text, text + length);
  Release(text);
  return ascii;
}

Bytes TakeBytes(DataBlob* blob) {
  Bytes bytes = ContentOf(blob);
  Release(blob);
  return bytes;
}

std::string Describe(const char16_t* text) { return {text, text + std::char_traits<char16_t>::length(text)}; }

std::string Describe(const DataGuid& guid) {
  return std::memcmp(&guid, &SampleGuid, sizeof(guid)) == 0 ? "sample guid" : "another guid";
}

std::string Describe(DataBlob* blob) {
  const Bytes flat = ContentOf(blob);
  // A single byte of 1 is how the absence of an error reads. Otherwise the second byte is printed,
  // which gives "error 7" for the sample, and `at` throws if the blob is too short to have one.
  return flat == Bytes{1} ? "no error" : "error " + std::to_string(flat.at(1));
}

// The only way to an error blob is through a stream that holds one.
DataBlob* SampleError() {
  const Handle unit = Load({'U', 0x0E, 16, 0, 0, 0, 1, 7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 'm', 0, 0, 'E'});
  DataBlob* blob = nullptr;
  // The blob outlives `unit`, and whoever receives it must release it.
  EXPECT_OK(Data_GetErrorValue(unit, "", &blob, nullptr));
  return blob;
}

}  // namespace Testing
