// Reading an array and its elements.
#include "ryn/dll/values.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"

namespace Ryn::Dll {
namespace {

std::uint64_t CountElements(const DataUnitHandle* handle, const char* path) {
  return GetArraySize(ResolveArrayAtPath(handle, path));
}

template <DataKind K, class Out>
void GetElement(const DataUnitHandle* handle, const char* path, std::uint64_t index, Out* out,
                const DataContext* context) {
  GetContextFactory(context);
  WriteOutput(out, Util::ReadValue<K>(ArrayElementAt(handle, path, index), PrepareOutput<K>));
}

void CompareElement(const DataUnitHandle* handle, const char* path, std::uint64_t index, const DataUnitRef& other,
                    int* result) {
  const View::Unit& element = ArrayElementAt(handle, path, index);
  // Nothing changes either unit while the two are compared.
  const Util::OrderScope order;
  WriteOutput(result, Util::CompareUnitsOrNull(&element, FindHandleUnit(other.handle, other.path)));
}

template <class K>
void IsElementOfKind(const DataUnitHandle* handle, const char* path, std::uint64_t index, int* result) {
  WriteAnswer(result, Util::GetValueTypeIndex(ArrayElementAt(handle, path, index)) == IndexOfKind<K>);
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

DataErrorCode Data_CountArrayValues(const DataUnitHandle* handle, const char* path, int* count) {
  return Guarded([&] { WriteOutput(count, static_cast<int>(CountElements(handle, path))); });
}

DataErrorCode Data_HasArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result) {
  return Guarded([&] { WriteAnswer(result, index < CountElements(handle, path)); });
}

DataErrorCode Data_GetBoolArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint32_t* value,
                                     const DataContext* context) {
  return Guarded([&] { GetElement<Kind::DWord>(handle, path, index, value, context); });
}

DataErrorCode Data_GetByteArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint8_t* value,
                                     const DataContext* context) {
  return Guarded([&] { GetElement<Kind::Byte>(handle, path, index, value, context); });
}

DataErrorCode Data_GetSByteArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int8_t* value,
                                      const DataContext* context) {
  return Guarded([&] { GetElement<Kind::SByte>(handle, path, index, value, context); });
}

DataErrorCode Data_GetDWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint32_t* value,
                                      const DataContext* context) {
  return Guarded([&] { GetElement<Kind::DWord>(handle, path, index, value, context); });
}

DataErrorCode Data_GetSDWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int32_t* value,
                                       const DataContext* context) {
  return Guarded([&] { GetElement<Kind::SDWord>(handle, path, index, value, context); });
}

DataErrorCode Data_GetQWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint64_t* value,
                                      const DataContext* context) {
  return Guarded([&] { GetElement<Kind::QWord>(handle, path, index, value, context); });
}

DataErrorCode Data_GetSQWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int64_t* value,
                                       const DataContext* context) {
  return Guarded([&] { GetElement<Kind::SQWord>(handle, path, index, value, context); });
}

DataErrorCode Data_GetStringArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, char16_t** value,
                                       const DataContext* context) {
  return Guarded([&] { GetElement<Kind::String>(handle, path, index, value, context); });
}

DataErrorCode Data_GetGuidArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, DataGuid* value,
                                     const DataContext* context) {
  return Guarded([&] { GetElement<Kind::Guid>(handle, path, index, value, context); });
}

DataErrorCode Data_GetErrorArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, DataBlob** value,
                                      const DataContext* context) {
  return Guarded([&] { GetElement<Kind::Error>(handle, path, index, value, context); });
}

DataErrorCode Data_GetUnitArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, DataBlob** blob) {
  return Guarded([&] { WriteOutput(blob, SerializeToBlob(ArrayElementAt(handle, path, index))); });
}

DataErrorCode Data_CompareArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index,
                                     const DataUnitHandle* otherHandle, const char* otherPath, int* result) {
  return Guarded([&] { CompareElement(handle, path, index, {otherHandle, otherPath}, result); });
}

DataErrorCode Data_IsNilArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result) {
  return Guarded([&] { IsElementOfKind<Kind::Nil>(handle, path, index, result); });
}

DataErrorCode Data_IsCompositeArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result) {
  return Guarded([&] { IsElementOfKind<Kind::Composite>(handle, path, index, result); });
}

DataErrorCode Data_IsArrayArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result) {
  return Guarded([&] { IsElementOfKind<Kind::Array>(handle, path, index, result); });
}
