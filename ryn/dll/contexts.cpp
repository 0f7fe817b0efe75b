// The library as a whole, contexts, and what a handle remembers of its context.
#include <charconv>
#include <iterator>
#include <memory>

#include "platform/never_destroyed.h"
#include "ryn/dll/values.h"

namespace Ryn::Dll {
namespace {

// Constant initialisation makes the holder ready before any load-time function runs, so the loader
// below can assign to it whatever the order of the others.
constinit Common::NeverDestroyed<std::unique_ptr<Construction::UnitFactory>> vocabularyFactory;

// An exception during loading would end the host process, so a failure only leaves the factory null.
[[gnu::constructor]] void LoadVocabularyFactory() {
  // The code that `Guarded` returns is dropped on purpose, as nobody is there to receive it during
  // loading.
  Guarded([] { *vocabularyFactory = Construction::CreateVocabularyFactory(); });
}

// Frees the factory when the library is unloaded. Pointers that `GetRynViewUnitFactory` gave out
// are dead from then on.
[[gnu::destructor(Common::UnloadPriority)]] void UnloadVocabularyFactory() { vocabularyFactory->reset(); }

// Sixteen hexadecimal digits hold the largest 64-bit value, so the conversion can't run out of
// room. It writes no terminator and no leading zeros, hence the end taken from `converted.ptr`:
// 255 gives "0xff", and 0 gives "0x0".
Common::String FormatTag(std::uint64_t tag) {
  char digits[16];
  const auto converted = std::to_chars(std::begin(digits), std::end(digits), tag, 16);
  return u"0x" + Common::String(std::begin(digits), converted.ptr);
}

// A null handle gets a text of its own and no error. A handle without a tree still has debug info,
// and is described like any other.
Common::String FormatDebugInfo(const DataUnitHandle* handle) {
  if (handle == nullptr)
    return u"<Empty handle, no debug info>";
  const DataDebugInfo& info = handle->debugInfo;
  return u"Creation linetag: " + FormatTag(info.creationTag) +        //
         u"\nCurrent holder linetag: " + FormatTag(info.holderTag) +  //
         u"\nModule name: " + info.moduleName +                       //
         u"\nExecutable name: " + info.executableName;
}

// A null name leaves the field empty. Both tags start out equal; `Data_CopyDataContextHolderTag`
// can later change the holder's, while the creation tag stays.
std::unique_ptr<DataContext> NewContext(std::uint64_t tag, const char16_t* executableName, const char16_t* moduleName) {
  auto context = std::make_unique<DataContext>();
  if (executableName != nullptr)
    context->executableName = executableName;
  if (moduleName != nullptr)
    context->moduleName = moduleName;
  context->creationTag = tag;
  context->holderTag = tag;
  return context;
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

DataErrorCode Data_Initialize(void* /*reserved*/, uint64_t* result) {
  return Guarded([&] { WriteOutput(result, uint64_t{0}); });
}

DataErrorCode Data_Shutdown() { return DATA_OK; }

DataErrorCode Data_CreateDataContext(uint64_t creationTag, const char16_t* executableName, const char16_t* moduleName,
                                     DataContext** context) {
  return Guarded([&] { WriteOutput(context, NewContext(creationTag, executableName, moduleName)); });
}

DataErrorCode Data_DeleteDataContext(DataContext* context) {
  delete context;
  return DATA_OK;
}

// Only the holder tag is taken over, not the names or the creation tag. A null on either side
// changes nothing and still reports success.
DataErrorCode Data_CopyDataContextHolderTag(DataContext* destination, const DataContext* source) {
  if (destination != nullptr && source != nullptr)
    destination->holderTag = source->holderTag;
  return DATA_OK;
}

// Replaces the handle's whole copy of the context, both tags and the factory mode included. A null
// on either side is no error and changes nothing.
DataErrorCode Data_UpdateContext(DataUnitHandle* handle, const DataContext* context) {
  return Guarded([&] {
    // Copied aside first, so that running out of memory can't leave half of each context.
    if (handle != nullptr && context != nullptr)
      handle->debugInfo = DataDebugInfo(*context);
  });
}

DataErrorCode Data_ExtractDebugInfo(const DataUnitHandle* handle, char16_t** text, int* length) {
  return Guarded([&] { WriteText(text, length, [&] { return FormatDebugInfo(handle); }); });
}

DataErrorCode Data_FreeUnit(DataUnitHandle* handle) {
  delete handle;
  return DATA_OK;
}

// The factory is only lent: the library keeps ownership, so the caller must not delete it. The
// result is null if loading failed, and a caller has to allow for that.
void GetRynViewUnitFactory(Construction::UnitFactory** factory) {
  if (factory != nullptr)
    *factory = vocabularyFactory->get();
}
