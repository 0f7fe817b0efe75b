// The input is a script of calls on one tree, a call to a line: a letter, a path, and after a space a second path. The
// letter 'a' stands for the first call of the table.
#include <array>

#include "tests/fuzz/support.h"

namespace Fuzzing {
namespace {

// What a call that succeeds does to the tree. One that fails never changes it.
enum class Effect { None, Rewrite, StoreDWord, Remove, Other };

struct Call {
  Effect effect;
  DataErrorCode (*run)(DataUnitHandle* tree, const char* path, const char* other);
};

constexpr uint32_t StoredValue = 77;

template <auto Query>
DataErrorCode Ask(DataUnitHandle* tree, const char* path, const char* /*other*/) {
  int answer = 0;
  return Query(tree, path, &answer);
}

DataErrorCode MergeEmptyDiff(DataUnitHandle* tree, const char* path, const char* /*other*/) {
  DataUnitHandle* diff = nullptr;
  REQUIRE(Data_Diff(tree, "", tree, "", &diff, nullptr) == DATA_OK);
  return Data_InplaceMerge(tree, path, Tree(diff).get(), "", nullptr);
}

constexpr std::array<Call, 16> Calls{{
    {Effect::None, Ask<Data_HasValue>},
    {Effect::None, Ask<Data_CountArrayValues>},
    {Effect::None,
     [](auto* tree, auto* path, auto*) {
       uint32_t value = 0;
       return Data_GetDWordValue(tree, path, &value, nullptr);
     }},
    {Effect::None,
     [](auto* tree, auto* path, auto* other) {
       int order = 0;
       return Data_CompareUnit(tree, path, tree, other, &order);
     }},
    {Effect::StoreDWord,
     [](auto* tree, auto* path, auto*) { return Data_SetDWordValue(tree, path, StoredValue, nullptr); }},
    {Effect::Other, [](auto* tree, auto* path, auto*) { return Data_SetArrayValue(tree, path, nullptr); }},
    {Effect::Other,
     [](auto* tree, auto* path, auto* other) { return Data_SetUnitValue(tree, path, tree, other, nullptr); }},
    {Effect::Remove, [](auto* tree, auto* path, auto*) { return Data_ResetValue(tree, path); }},
    {Effect::Other,
     [](auto* tree, auto* path, auto* other) { return Data_AddUnitTrait(tree, path, "t", tree, other, nullptr); }},
    {Effect::Other,
     [](auto* tree, auto* path, auto* other) { return Data_CopyTraits(tree, path, tree, other, nullptr); }},
    {Effect::Other,
     [](auto* tree, auto* path, auto* other) { return Data_SetUnitArrayValue(tree, path, 0, tree, other, nullptr); }},
    {Effect::Other, [](auto* tree, auto* path, auto*) { return Data_AddCompositeArrayValues(tree, path, 1, nullptr); }},
    {Effect::Other,
     [](auto* tree, auto* path, auto* other) { return Data_RemoveUnitTrait(tree, path, "t", tree, other, nullptr); }},
    {Effect::Other,
     [](auto* tree, auto* path, auto* other) { return Data_InplaceConsolidate(tree, path, tree, other, nullptr); }},
    // These write back what they have read, so any change means that it went to the wrong place.
    {Effect::Rewrite, [](auto* tree, auto* path, auto*) { return Data_RemoveNilTrait(tree, path, "absent", nullptr); }},
    {Effect::Rewrite, MergeEmptyDiff},
}};

// {a: {b: 1} with the trait t = 2, "a^b": 3, list: [{}, {}]}
Tree MakeSample() {
  DataUnitHandle* tree = nullptr;
  REQUIRE(Data_AllocCompositeUnit(&tree, nullptr) == DATA_OK);
  REQUIRE(Data_SetDWordValue(tree, ".a.b", 1, nullptr) == DATA_OK);
  REQUIRE(Data_AddDWordTrait(tree, ".a", "t", 2, nullptr) == DATA_OK);
  REQUIRE(Data_SetDWordValue(tree, ".a^b", 3, nullptr) == DATA_OK);
  REQUIRE(Data_SetArrayValue(tree, ".list", nullptr) == DATA_OK);
  REQUIRE(Data_AddCompositeArrayValues(tree, ".list", 2, nullptr) == DATA_OK);
  return Tree(tree);
}

// A caret or a doubled dot can make a lookup read a path otherwise than a store does. So can an overlong form, which
// may stand for either, or for a zero.
bool ReadsAlikeInBothForms(std::string_view path) {
  return path.find_first_of("^\xC0\xC1\xE0\xF0") == std::string_view::npos && path.find("..") == std::string_view::npos;
}

void CheckCall(const Tree& tree, const Call& call, const std::string& path, const std::string& other) {
  const std::string before = Serialize(tree);
  const Tree original = call.effect == Effect::Rewrite ? Copy(tree) : nullptr;
  const DataErrorCode code = call.run(tree.get(), path.c_str(), other.c_str());
  REQUIRE(code != DATA_ERROR_OUT_OF_MEMORY);

  if (code != DATA_OK || call.effect == Effect::None) {
    REQUIRE(Serialize(tree) == before);
  } else if (call.effect == Effect::Rewrite) {
    REQUIRE(Compare(tree, original) == 0);
  } else if (call.effect == Effect::Remove) {
    int found = 1;
    REQUIRE(Data_HasValue(tree.get(), path.c_str(), &found) == DATA_OK && found == 0);
    REQUIRE(Serialize(tree).size() < before.size());
  } else if (call.effect == Effect::StoreDWord && ReadsAlikeInBothForms(path)) {
    uint32_t value = 0;
    REQUIRE(Data_GetDWordValue(tree.get(), path.c_str(), &value, nullptr) == DATA_OK && value == StoredValue);
  }
}

void CheckInput(std::string_view script) {
  // A call can double the tree, so a script ends when that has grown enough.
  constexpr size_t LargestStream = 2048;
  const Tree tree = MakeSample();
  while (!script.empty() && Serialize(tree).size() < LargestStream) {
    std::string_view line = TakeUntil(script, "\n");
    if (line.empty())
      continue;
    const Call& call = Calls[static_cast<unsigned char>(line[0] - 'a') % Calls.size()];
    line.remove_prefix(1);
    const std::string path(TakeUntil(line, " "));
    CheckCall(tree, call, path, std::string(line));
  }
  CheckWholeTreeOperations(tree);
}

}  // namespace
}  // namespace Fuzzing

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzing::CheckInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
