// The input is two streams with "====" between them. Their diff must lead from one tree to the other, and the second
// serves as a hand-made update and as the source of a consolidation.
#include <algorithm>
#include <array>

#include "tests/fuzz/support.h"

namespace Fuzzing {
namespace {

struct Outcome {
  DataErrorCode code;
  Tree tree;
};

Outcome Run(decltype(Data_Diff) operation, const Tree& a, const Tree& b) {
  DataUnitHandle* result = nullptr;
  const DataErrorCode code = operation(a.get(), "", b.get(), "", &result, nullptr);
  return {code, Tree(result)};
}

// Marker names are not reserved, so a trait that bears one changes the meaning of a diff. Each contains one of these.
bool MayHoldMarker(std::string_view stream) {
  constexpr std::array<std::u16string_view, 6> Stems{u"Diff", u"Copy", u"Added", u"Removed", u"Update", u"State"};
  return std::ranges::any_of(Stems, [&](std::u16string_view stem) {
    return stream.find({reinterpret_cast<const char*>(stem.data()), 2 * stem.size()}) != std::string_view::npos;
  });
}

void CheckDiff(const Tree& a, const Tree& b) {
  const Outcome diff = Run(Data_Diff, a, b);
  REQUIRE(diff.code == DATA_OK);
  const Outcome merged = Run(Data_Merge, a, diff.tree);
  const std::string both = Serialize(a) + Serialize(b);
  if (MayHoldNan(both) || MayHoldMarker(both)) {
    REQUIRE(merged.code == DATA_OK || merged.code == DATA_ERROR_MERGE_FAILED);
  } else {
    REQUIRE(merged.code == DATA_OK);
    REQUIRE(Compare(merged.tree, b) == 0);
    REQUIRE(Compare(a, b) == -Compare(b, a));
  }
}

// The in-place form gives the same code and the same tree, and changes nothing if it fails.
DataErrorCode CheckBothForms(decltype(Data_Merge) operation, decltype(Data_InplaceMerge) inPlace,
                             std::string_view streamA, const Tree& b) {
  const Tree a = Load(streamA);
  const std::string before = Serialize(a) + Serialize(b);
  const Outcome outcome = Run(operation, a, b);
  REQUIRE(Serialize(a) + Serialize(b) == before);

  REQUIRE(inPlace(a.get(), "", b.get(), "", nullptr) == outcome.code);
  if (outcome.code == DATA_OK) {
    REQUIRE(Serialize(a) == Serialize(outcome.tree));
    CheckWholeTreeOperations(outcome.tree);
  } else {
    REQUIRE(Serialize(a) + Serialize(b) == before);
  }
  return outcome.code;
}

void CheckInput(std::string_view input) {
  const std::string_view streamA = TakeUntil(input, "====");
  const Tree a = Load(streamA);
  const Tree b = Load(input);
  if (!a || !b)
    return;
  CheckDiff(a, b);

  const DataErrorCode consolidated = CheckBothForms(Data_Consolidate, Data_InplaceConsolidate, streamA, b);
  REQUIRE(consolidated == DATA_OK || consolidated == DATA_ERROR_DIFFERENT_TYPES ||
          consolidated == DATA_ERROR_TYPE_MISMATCH);

  REQUIRE(Data_AddNilTrait(b.get(), "", "PackedDiff", nullptr) == DATA_OK);
  const DataErrorCode merged = CheckBothForms(Data_Merge, Data_InplaceMerge, streamA, b);
  REQUIRE(merged == DATA_OK || merged == DATA_ERROR_MERGE_FAILED);
}

}  // namespace
}  // namespace Fuzzing

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzing::CheckInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
