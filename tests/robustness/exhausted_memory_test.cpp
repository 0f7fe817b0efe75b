// Every allocation of a call fails in turn. The call works all the same or says that it didn't, and leaks nothing.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <tuple>

#include "tests/robustness/failing_malloc.h"
#include "tests/robustness/streams.h"
#include "tests/support/failing_allocator.h"

// Where malloc is ours to replace, it fails in step with operator new.
bool MallocShouldFail() {
  // The nothrow form reports a refusal as null instead of throwing, which matters because the C
  // functions in failing_malloc.c ask this and no exception may pass through them. The probe can't
  // come back here endlessly: operator new takes its blocks from aligned_alloc, which never asks.
  void* const probe = ::operator new(1, std::nothrow);
  ::operator delete(probe);
  return probe == nullptr;
}

namespace Testing {
namespace {

// Too long to lie inside a string object.
constexpr char LongName[] = "a trait with a long name";
constexpr char LongPath[] = ".a property with a long name.\xC3\xA9&d;.last";
constexpr char16_t LongText[] = u"a text that needs a block of its own";
constexpr const char16_t* Texts[] = {LongText, u"b", u"c"};
// Also the upper limit for a scene's item count, since Texts and the array in UnitsOf are indexed
// or cut by that count without a check.
constexpr uint32_t ItemCount = std::size(Texts);

// All that a call may read or write.
struct Scene {
  // The member initialisers below have run before this body starts, so the sample trees and the
  // stream strings are ready to use here. The order inside the body matters too: the error blob
  // comes first because both trees take it, and the diff and the stream come after the last change
  // to the trees.
  explicit Scene(uint32_t itemCount = ItemCount) : items(itemCount) {
    EXPECT_OK(Data_CreateDataContext(1, LongText, LongText, &context));
    Handle chain;
    // Two records: the outer one has code 7, the innermost code 8.
    EXPECT_OK(Deserialize(chain, ErrorUnit(2, 8)));
    EXPECT_OK(Data_GetErrorValue(chain, "", &error, nullptr));
    // The unary plus turns each Handle into its raw pointer, so the list holds plain pointers that
    // can be compared with the tree below.
    for (DataUnitHandle* handle : {+tree, +other}) {
      EXPECT_OK(Data_SetErrorValue(handle, ".error", error, nullptr));
      EXPECT_OK(Data_SetStringValue(handle, ".text", handle == tree ? LongText : u"short", nullptr));
      EXPECT_OK(Data_AddStringArrayValues(handle, ".list", Texts, handle == tree ? 1 : 3, nullptr));
      EXPECT_OK(Data_AddErrorTrait(handle, ".a", "errors", error, nullptr));
      EXPECT_OK(Data_AddUnitTrait(handle, ".a", "units", handle, ".list", nullptr));
      EXPECT_OK(Data_AddUnitTrait(handle, ".a", "units", handle, ".list.0", nullptr));
    }
    // Only the tree gets this path. That is why reading a text there is a type mismatch in the
    // tree, which has a number at that place, but a missing branch in the other.
    EXPECT_OK(Data_SetDWordValue(tree, LongPath, 1, nullptr));
    EXPECT_OK(Data_SetDWordValue(other, ".new", 1, nullptr));
    // Runs to ItemCount whatever the scene's own count is, so that the tree starts out the same in
    // every scene.
    for (uint32_t i = 0; i < ItemCount; ++i)
      EXPECT_OK(Data_AddStringTrait(tree, ".a", LongName, Texts[i], nullptr));
    // Follows the scene's count, unlike the loop above. Data_CopyTraits reads from this bearer, so
    // a scene with one item yields the state that a copy stopped after its first trait would
    // leave.
    for (uint32_t i = 0; i < items; ++i)
      EXPECT_OK(Data_AddStringTrait(bearer, "", LongName, Texts[i], nullptr));
    // Compares the trees as they stand now. A change made to either of them further down would be
    // missing from the diff that the merge calls apply.
    EXPECT_OK(Data_Diff(tree, "", other, "", diff.Out(), nullptr));
    EXPECT_OK(Data_AddUnitTrait(ranked, "", "units", tree, ".list", nullptr));
    EXPECT_OK(Data_AddUnitTrait(ranked, "", "units", tree, ".list.0", nullptr));
    stream = StreamOf(tree);
    EXPECT_OK(Deserialize(scattered, scatteredStream));
    // The twin stays a bare unit while this one is wrapped in an array, because
    // Data_ArrayIncludesUnit looks for the one among the elements of the other.
    EXPECT_OK(Deserialize(cyclic, "UA" + CyclicTraits(false) + 'E'));
    EXPECT_OK(Deserialize(cyclicTwin, CyclicTraits(true)));
    EXPECT_OK(Deserialize(spread, OneTraitEach(false)));
    EXPECT_OK(Deserialize(gathered, OneTraitEach(true)));
    EXPECT_OK(Deserialize(beside, besideStream));
    EXPECT_OK(Deserialize(longRun, LongRun()));
    EXPECT_OK(Deserialize(entryTraits, TraitsForOneEntry()));
    EXPECT_OK(Deserialize(oneEntry, OneEntryForEachTrait()));
    EXPECT_OK(Deserialize(manyMarkers, ManyMarkersForEachTrait()));

    // Enough removals for them to be looked up by hash.
    EXPECT_OK(Data_AllocArrayUnit(update.Out(), nullptr));
    // Each round appends an element and then marks that same element, so the append has to come
    // first. For i = 4 the text is Texts[1], u"b", and the path "4" leads to the element just
    // added. The ten elements share three texts, so equal removals occur several times.
    for (uint32_t i = 0; i < 10; ++i) {
      EXPECT_OK(Data_AddStringArrayValues(update, "", &Texts[i % ItemCount], 1, nullptr));
      EXPECT_OK(Data_AddNilTrait(update, std::to_string(i).c_str(), "Removed", nullptr));
    }
    EXPECT_OK(Data_AddNilTrait(update, "", "PackedDiff", nullptr));
  }

  // Frees what the setup made and whatever the call under test handed out. The leak check counts
  // on this: a new output field that isn't released here would look like a leak of the call.
  ~Scene() {
    Data_DeleteDataContext(context);
    Data_DeleteDataContext(newContext);
    // The number is the length of an array only if the call gave one. Other calls write a length
    // or an answer to it, or leave it at -2, so it mustn't be used as a count for a null array.
    Data_FreeStringArray(texts, texts != nullptr ? number : 0);
    Data_FreeErrorArray(errors, errors != nullptr ? number : 0);
    Data_FreeDWordArray(dwords);
    Release(error);
    if (text != nullptr)
      Release(text);
    if (blob != nullptr)
      Release(blob);
  }

  // Turns what a call may have changed into values that can be compared between scenes. Addresses
  // differ from run to run, so texts and arrays only count as present or absent, while trees and
  // the blob are compared by content. The bearer is left out, as it differs with the item count
  // even before the call.
  auto Snapshot() const {
    char16_t* info = nullptr;
    int length = 0;
    EXPECT_OK(Data_ExtractDebugInfo(tree, &info, &length));
    // Without a blob these stay null and zero, which makes an empty range below.
    const uint8_t* data = nullptr;
    int size = 0;
    if (blob != nullptr)
      Data_GetBlobContent(blob, &data, &size);
    return std::tuple(StreamOf(tree), StreamOf(other), StreamOf(diff), StreamOf(update), StreamOf(out),
                      StreamOf(beside), TakeText(info, length), Bytes(data, data + size), number, !text, !texts,
                      !errors, !dwords, !newContext);
  }

  uint32_t items;  // How many the calls that add several are to add.
  DataContext* context = nullptr;
  DataBlob* error = nullptr;
  Handle tree = Sample();
  Handle other = Sample();
  Handle bearer = Record();
  Handle ranked = Record();  // With containers as traits of one name, which a comparison ranks with memory's help.
  Handle diff;
  Handle update;
  Bytes stream;
  const std::string scatteredStream = ScatteredItems();
  const std::string besideStream = BesideALongRun();             // Learns of the long one while it places the others.
  const std::string manyScatteredStream = ManyScatteredItems();  // Laid out anew once loaded.
  Handle scattered;
  Handle cyclic;  // An array of one unit whose traits the twin holds in another order.
  Handle cyclicTwin;
  Handle spread;  // Traits that the one trait of the other holds the traits of.
  Handle gathered;
  Handle beside;  // A nil whose traits are the long run's nil and many small ones, which a removal tests in turn.
  Handle longRun;
  Handle entryTraits;  // Traits that one plain entry of the other meets in turn.
  Handle oneEntry;
  Handle manyMarkers;  // Its markers again and again, shown or copied for each trait without them.

  Handle out;
  DataContext* newContext = nullptr;
  DataBlob* blob = nullptr;
  char16_t* text = nullptr;
  char16_t** texts = nullptr;
  DataBlob** errors = nullptr;
  uint32_t* dwords = nullptr;
  // Not a possible count, so a snapshot shows whether a failed call has written to it.
  int number = -2;
};

// Units of the tree that they are appended to, the array itself among them.
const DataUnitRef* UnitsOf(const Scene& scene) {
  // Static because the caller gets a pointer into it. It is filled again on each use, since every
  // scene has another tree, and holds only until the next use.
  static DataUnitRef units[ItemCount];
  const char* const paths[] = {".list", ".list.1", ".a"};
  for (uint32_t i = 0; i < ItemCount; ++i)
    units[i] = {scene.tree, paths[i]};
  return units;
}

// The callback for Data_GenerateStringArrayValues. The first argument has to be the Scene that was
// passed along with it, whose count decides how many texts are handed over.
void GenerateTexts(void* scene, void* sink, DataStringAppend append) {
  for (const char16_t* text : std::span(Texts, static_cast<Scene*>(scene)->items))
    append(sink, text);
}

struct Call {
  const char* text;
  DataErrorCode (*run)(Scene&);
  DataErrorCode code = DATA_OK;  // With all the memory that it wants.
};

// Expands to the first two members of a Call: the source text, for failure messages, and a lambda
// without captures, which converts to the function pointer. An entry can thus add the expected
// code as a third member, or leave it out for DATA_OK.
#define CALL(call) #call, [](Scene & s) { return call; }

// Each entry runs in a fresh scene, so none can build on what an earlier one did. Those with an
// error code are refused even with enough memory, and must then still give that very code or
// report the lack of memory. Each entry has to allocate at least once, or the test fails.
const Call Calls[] = {
    {CALL(Data_CreateDataContext(1, LongText, LongText, &s.newContext))},
    {CALL(Data_UpdateContext(s.tree, s.context))},
    {CALL(Data_ExtractDebugInfo(s.tree, &s.text, &s.number))},

    {CALL(Data_AllocStringUnit(s.out.Out(), LongText, s.context))},
    {CALL(Data_AllocErrorUnit(s.out.Out(), s.error, s.context))},
    {CALL(Data_CopyUnit(s.out.Out(), s.tree, "", s.context))},
    {CALL(Data_CopyUnit(s.out.Out(), s.scattered, "", s.context))},

    {CALL(Data_GetStringValue(s.tree, "text", &s.text, nullptr))},
    {CALL(Data_GetErrorValue(s.tree, "error", &s.blob, nullptr))},
    {CALL(Data_GetStringValue(s.tree, LongPath, &s.text, nullptr)), DATA_ERROR_TYPE_MISMATCH},
    {CALL(Data_GetStringValue(s.other, LongPath, &s.text, nullptr)), DATA_ERROR_BRANCH_NOT_FOUND},
    {CALL(Data_SetStringValue(s.tree, LongPath, LongText, nullptr))},
    {CALL(Data_SetStringValue(s.other, LongPath, LongText, nullptr))},
    {CALL(Data_SetNilValue(s.tree, ".list.0", nullptr)), DATA_ERROR_TYPE_MISMATCH},
    {CALL(Data_SetUnitValue(s.tree, "", s.tree, ".a", nullptr))},
    {CALL(Data_ResetValue(s.tree, LongPath))},
    {CALL(Data_ResetValue(s.other, LongPath)), DATA_ERROR_GENERAL},

    {CALL(Data_HasValue(s.tree, ".a^twice", &s.number)), DATA_ERROR_TRAIT_NOT_UNIQUE},
    {CALL(Data_CompareUnit(s.ranked, "", s.bearer, "", &s.number))},
    {CALL(Data_CompareUnit(s.spread, "", s.gathered, "", &s.number))},
    {CALL(Data_DumpUnit(s.tree, &s.text, &s.number))},
    {CALL(Data_DumpBranch(s.tree, LongPath, &s.text, &s.number))},

    {CALL(Data_Serialize(s.tree, &s.blob))},
    {CALL(Data_Deserialize(s.out.Out(), s.stream.data(), s.stream.size(), s.context))},
    {CALL(Data_Deserialize(s.other.Out(), s.stream.data(), s.stream.size(), nullptr))},
    {CALL(Data_Deserialize(s.other.Out(), s.stream.data(), s.stream.size() - 4, nullptr)), DATA_ERROR_CORRUPTED_STREAM},
    {CALL(Deserialize(s.out, s.scatteredStream))},
    {CALL(Deserialize(s.out, s.besideStream))},
    {CALL(Deserialize(s.out, s.manyScatteredStream))},

    {CALL(Data_Diff(s.tree, "", s.other, "", s.out.Out(), s.context))},
    {CALL(Data_Merge(s.tree, "", s.diff, "", s.other.Out(), nullptr))},
    {CALL(Data_Merge(s.tree, "", s.other, "", s.out.Out(), nullptr)), DATA_ERROR_MERGE_FAILED},
    {CALL(Data_Merge(s.tree, ".list", s.update, "", s.out.Out(), nullptr))},
    {CALL(Data_Merge(s.entryTraits, "", s.oneEntry, "", s.out.Out(), nullptr))},
    {CALL(Data_Merge(s.entryTraits, "", s.manyMarkers, "", s.out.Out(), nullptr))},
    {CALL(Data_Consolidate(s.other, "", s.tree, "", s.out.Out(), nullptr))},
    {CALL(Data_Consolidate(s.tree, "", s.scattered, "", s.out.Out(), nullptr))},
    {CALL(Data_Diff(s.scattered, "", s.tree, "", s.out.Out(), nullptr))},
    {CALL(Data_InplaceMerge(s.tree, "", s.diff, "", nullptr))},
    {CALL(Data_InplaceConsolidate(s.tree, ".a", s.other, "", nullptr))},

    {CALL(Data_GetDWordTraitValues(s.tree, ".a", "twice", &s.dwords, &s.number, nullptr))},
    {CALL(Data_GetStringTraitValues(s.tree, ".a", LongName, &s.texts, &s.number, nullptr))},
    {CALL(Data_GetErrorTraitValues(s.tree, ".a", "errors", &s.errors, &s.number, nullptr))},
    {CALL(Data_HasErrorTrait(s.tree, ".a", "errors", s.error, &s.number, nullptr))},
    {CALL(Data_HasUnitTrait(s.tree, ".a", "units", s.other, ".list", &s.number, nullptr))},
    {CALL(Data_AddStringTrait(s.tree, LongPath, LongName, LongText, nullptr))},
    {CALL(Data_AddUnitTrait(s.tree, ".a", "units", s.other, "", nullptr))},
    {CALL(Data_RemoveStringTrait(s.tree, ".a", LongName, LongText, nullptr))},
    {CALL(Data_RemoveUnitTrait(s.tree, ".a", "units", s.tree, ".list", nullptr))},
    {CALL(Data_RemoveUnitTrait(s.beside, "", "k", s.longRun, "", nullptr))},
    {CALL(Data_CopyTraits(s.tree, "", s.bearer, "", nullptr))},

    {CALL(Data_GetStringArrayValue(s.tree, ".list", 1, &s.text, nullptr))},
    {CALL(Data_GetUnitArrayValue(s.tree, ".list", 0, &s.blob))},
    {CALL(Data_AddCompositeArrayValues(s.tree, ".list", s.items, nullptr))},
    {CALL(Data_AddStringArrayValues(s.tree, ".list", Texts, s.items, nullptr))},
    {CALL(Data_AddUnitArrayValues(s.tree, ".list", UnitsOf(s), s.items, nullptr))},
    {CALL(Data_GenerateStringArrayValues(s.tree, ".list", &s, GenerateTexts, nullptr))},
    {CALL(Data_SetUnitArrayValue(s.tree, ".list", 0, s.other, "", nullptr))},
    {CALL(Data_SetNilArrayValue(s.tree, ".list", 9, nullptr)), DATA_ERROR_GENERAL},
    {CALL(Data_ArrayIncludesString(s.tree, ".list", LongText, &s.number, nullptr))},
    {CALL(Data_ArrayIncludesUnit(s.tree, ".list", s.other, ".list.0", &s.number, nullptr))},
    {CALL(Data_ArrayIncludesUnit(s.cyclic, "", s.cyclicTwin, "", &s.number, nullptr))},
    {CALL(Data_CompareArrayValue(s.tree, ".list", 9, s.other, ".list.1", &s.number)), DATA_ERROR_OUT_OF_RANGE},
};

// Gives the number of allocations that it has failed.
size_t FailEachAllocation(const Call& call, Failure failure) {
  // Runs the call with nothing failing, and takes the snapshot while the scene still lives.
  const auto outcomeOf = [&](uint32_t items) {
    Scene scene(items);
    EXPECT_EQ(call.run(scene), call.code);
    return scene.Snapshot();
  };
  const auto done = outcomeOf(ItemCount);

  // The calls that add several items keep the earlier ones. All others do the same whatever the count.
  std::vector undone{Scene().Snapshot()};
  for (uint32_t items = 1; items < ItemCount; ++items) {
    // A state equal to the finished one is left out. Otherwise a call that did all its work and
    // yet reported a lack of memory would pass.
    if (auto partly = outcomeOf(items); partly != done)
      undone.push_back(std::move(partly));
  }

  // How many allocations are let through before one fails. For a call that makes three, the rounds
  // with 0, 1 and 2 each see a failure. The round with 3 sees none, adds nothing and ends the
  // loop, so 3 is returned.
  size_t successes = 0;
  for (bool ranOut = true; ranOut && !testing::Test::HasFailure(); successes += ranOut) {
    // Counted before the scene is built and compared after it is gone, so that the scene's own
    // blocks cancel out.
    const size_t live = LiveAllocationCount();
    {
      Scene scene;
      // Declared outside the inner block because the allocator has to be gone before the snapshot
      // is taken, which needs memory itself. The scene, in turn, is built before the allocator
      // exists, so its setup never fails.
      DataErrorCode code = DATA_OK;
      {
        const FailingAllocator allocator(successes, failure);
        code = call.run(scene);
        ranOut = allocator.HasFailed();
      }
      // Reached also when an allocation did fail but the call coped. The result must then be
      // complete, not merely reported as a success.
      if (code == call.code) {
        EXPECT_EQ(scene.Snapshot(), done) << "after " << successes;
      } else {
        EXPECT_EQ(code, DATA_ERROR_OUT_OF_MEMORY) << "after " << successes;
        // A call that gave up must leave the scene untouched or with just the earlier items. If
        // the third of three texts can't be added, a list with the first two matches the run with
        // two items.
        EXPECT_NE(std::ranges::find(undone, scene.Snapshot()), undone.end()) << "after " << successes;
      }
    }
    EXPECT_EQ(LiveAllocationCount(), live) << "after " << successes;
  }
  return successes;
}

void FailEachAllocationOfEachCall(Failure failure) {
  size_t total = 0;
  for (const Call& call : Calls) {
    SCOPED_TRACE(call.text);
    const size_t failed = FailEachAllocation(call, failure);
    // Has to stop here: the failure state belongs to the whole test, so the loop in
    // FailEachAllocation wouldn't run for any later call, and each would wrongly seem to allocate
    // nothing.
    ASSERT_FALSE(testing::Test::HasFailure());
    EXPECT_GT(failed, 0U);
    total += failed;
  }
  std::printf("%zu allocations of %zu calls failed in turn\n", total, std::size(Calls));
}

// Memory is back right after the failure, so a call may go on and must not lose track of the part
// that it missed.
TEST(ExhaustedMemory, OneAllocationFails) { FailEachAllocationOfEachCall(Failure::Once); }

// Here the way out gets no memory either, so cleaning up and reporting the error have to do
// without.
TEST(ExhaustedMemory, AllFurtherAllocationsFail) { FailEachAllocationOfEachCall(Failure::ForGood); }

}  // namespace
}  // namespace Testing
