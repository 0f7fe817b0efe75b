// Trees to blobs and back, and the release of what the interface hands out.
#include <utility>

#include "ryn/dll/values.h"
#include "ryn/util/serialize.h"

namespace Ryn::Dll {
namespace {

// The bytes are parsed into a whole tree before the handle is looked at, so data that fails to
// parse leaves the caller's handle and its old tree as they were. Null data is refused even when
// the size is 0.
void Deserialize(DataUnitHandle** handle, const void* data, std::uint32_t size, const DataContext* context) {
  const auto* bytes = static_cast<const unsigned char*>(CheckReference(data));
  Construction::UnitPtr root = RequireUnit(Util::DeserializeUnit({bytes, size}, GetContextFactory(context)));
  // The caller has to set its handle variable before the call, because the value found there picks
  // the branch. An existing handle keeps its address and its debug info, and only its tree is
  // replaced; the context then serves only to choose the factory. A null variable receives a new
  // handle, which takes a copy of the context.
  if (*CheckOutputReference(handle) != nullptr)
    StoreHandleUnit(*handle, std::move(root));
  else
    WriteOutput(handle, NewUnitHandle(context, std::move(root)));
}

// The pointer given out leads into the blob's own bytes, so it must not be used after the blob is
// freed. The length is checked before either output is written, so a blob too long for an int
// changes neither.
void GetBlobContent(const DataBlob* blob, const std::uint8_t** data, int* size) {
  const int length = CheckLength(CheckReference(blob)->bytes.size());
  WriteOutput(data, blob->bytes.data());
  WriteOutput(size, length);
}

// Deleting a null array does nothing, so null counts as success here. Nothing in it can throw,
// which is why it does without the barrier.
template <class T>
DataErrorCode FreeArray(T* values) {
  delete[] values;
  return DATA_OK;
}

// A release has to work without memory, which the barrier doesn't promise. So only its refusal goes through there.
DataErrorCode RefuseNull() {
  return Guarded([] { throw NullReference(); });
}

// The temporary owner takes the item and frees it when the return statement ends. A null item
// makes the owner test false and is refused.
template <class Owner>
DataErrorCode FreeItem(typename Owner::pointer item) {
  return Owner(item) ? DATA_OK : RefuseNull();
}

template <class Owner>
DataErrorCode FreeArrayAndItems(typename Owner::pointer* values, std::uint32_t count) {
  // A null array is accepted only with a count of 0, where the loop is skipped and the final
  // delete does nothing. Null with a count of 3 is refused before anything is read.
  if (count > 0 && values == nullptr)
    return RefuseNull();
  // The items go before the array, since their addresses are read out of it.
  for (std::uint32_t i = 0; i < count; ++i)
    Owner{values[i]}.reset();
  return FreeArray(values);
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

// Needs a whole tree: an empty handle raises `NullReference`, and no blob is written.
DataErrorCode Data_Serialize(const DataUnitHandle* handle, DataBlob** blob) {
  return Guarded([&] { WriteOutput(blob, SerializeToBlob(GetHandleRoot(handle))); });
}

DataErrorCode Data_Deserialize(DataUnitHandle** handle, const void* data, uint32_t size, const DataContext* context) {
  return Guarded([&] { Deserialize(handle, data, size, context); });
}

DataErrorCode Data_GetBlobContent(const DataBlob* blob, const uint8_t** data, int* size) {
  return Guarded([&] { GetBlobContent(blob, data, size); });
}

DataErrorCode Data_FreeBlob(DataBlob* blob) { return FreeItem<BlobPtr>(blob); }

DataErrorCode Data_FreeString(char16_t* text) { return FreeItem<TextPtr>(text); }

DataErrorCode Data_FreeBoolArray(int* values) { return FreeArray(values); }

DataErrorCode Data_FreeByteArray(uint8_t* values) { return FreeArray(values); }

DataErrorCode Data_FreeSByteArray(int8_t* values) { return FreeArray(values); }

DataErrorCode Data_FreeDWordArray(uint32_t* values) { return FreeArray(values); }

DataErrorCode Data_FreeSDWordArray(int32_t* values) { return FreeArray(values); }

DataErrorCode Data_FreeQWordArray(uint64_t* values) { return FreeArray(values); }

DataErrorCode Data_FreeSQWordArray(int64_t* values) { return FreeArray(values); }

DataErrorCode Data_FreeGuidArray(DataGuid* values) { return FreeArray(values); }

// The count must be the one that came with the array. A smaller one leaks the remaining texts, and
// a larger one reads past the end.
DataErrorCode Data_FreeStringArray(char16_t** values, uint32_t count) {
  return FreeArrayAndItems<TextPtr>(values, count);
}

DataErrorCode Data_FreeErrorArray(DataBlob** values, uint32_t count) {
  return FreeArrayAndItems<BlobPtr>(values, count);
}
