// Replacing an element of an array, and searching for one.
#include "ryn/dll/values.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"

namespace Ryn::Dll {
namespace {

// The new element is complete before the old one goes, so it may be a copy of that one, or of the whole array.
template <class Value>
void SetElement(DataUnitHandle* handle, const char* path, std::uint64_t index, const Value& value,
                const DataContext* context) {
  Construction::ArrayValue& array = GetArrayValue(ResolveArrayAtPath(handle, path));
  if (index >= array.GetSize())
    throw ArrayUnitIndexAccess(path, index);
  ReplaceArrayElement(array, index, RequireUnit(MakeUnit(value, GetContextFactory(context))));
}

template <class Value>
void Includes(const DataUnitHandle* handle, const char* path, const Value& value, int* result,
              const DataContext* context) {
  const View::Unit& array = ResolveArrayAtPath(handle, path);
  const Construction::UnitPtr probe = RequireUnit(MakeUnit(value, GetContextFactory(context)));
  // Nothing changes the array or the probe while the one is searched for the other.
  const Util::OrderScope order;
  WriteAnswer(result, ArrayIncludes(array, *probe));
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

DataErrorCode Data_SetNilArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                    const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, Kind::Nil{}, context); });
}

DataErrorCode Data_SetCompositeArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                          const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, Kind::Composite{}, context); });
}

DataErrorCode Data_SetArrayArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                      const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, Kind::Array{}, context); });
}

DataErrorCode Data_SetBoolArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, uint32_t value,
                                     const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::DWord>(value), context); });
}

DataErrorCode Data_SetByteArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int value,
                                     const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::Byte>(value), context); });
}

DataErrorCode Data_SetSByteArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int value,
                                      const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::SByte>(value), context); });
}

DataErrorCode Data_SetDWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, uint32_t value,
                                      const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::DWord>(value), context); });
}

DataErrorCode Data_SetSDWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int32_t value,
                                       const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::SDWord>(value), context); });
}

DataErrorCode Data_SetQWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, uint64_t value,
                                      const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::QWord>(value), context); });
}

DataErrorCode Data_SetSQWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int64_t value,
                                       const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::SQWord>(value), context); });
}

DataErrorCode Data_SetStringArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, const char16_t* value,
                                       const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::String>(value), context); });
}

DataErrorCode Data_SetGuidArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, const DataGuid* value,
                                     const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::Guid>(value), context); });
}

DataErrorCode Data_SetErrorArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, const DataBlob* value,
                                      const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, TakeValue<Kind::Error>(value), context); });
}

DataErrorCode Data_SetUnitArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                     const DataUnitHandle* valueHandle, const char* valuePath,
                                     const DataContext* context) {
  return Guarded([&] { SetElement(handle, path, index, DataUnitRef{valueHandle, valuePath}, context); });
}

DataErrorCode Data_ArrayIncludesNil(const DataUnitHandle* handle, const char* path, int* result,
                                    const DataContext* context) {
  return Guarded([&] { Includes(handle, path, Kind::Nil{}, result, context); });
}

DataErrorCode Data_ArrayIncludesComposite(const DataUnitHandle* handle, const char* path, int* result,
                                          const DataContext* context) {
  return Guarded([&] { Includes(handle, path, Kind::Composite{}, result, context); });
}

DataErrorCode Data_ArrayIncludesArray(const DataUnitHandle* handle, const char* path, int* result,
                                      const DataContext* context) {
  return Guarded([&] { Includes(handle, path, Kind::Array{}, result, context); });
}

DataErrorCode Data_ArrayIncludesBool(const DataUnitHandle* handle, const char* path, uint32_t value, int* result,
                                     const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::DWord>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesByte(const DataUnitHandle* handle, const char* path, int value, int* result,
                                     const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::Byte>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesSByte(const DataUnitHandle* handle, const char* path, int value, int* result,
                                      const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::SByte>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesDWord(const DataUnitHandle* handle, const char* path, uint32_t value, int* result,
                                      const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::DWord>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesSDWord(const DataUnitHandle* handle, const char* path, int32_t value, int* result,
                                       const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::SDWord>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesQWord(const DataUnitHandle* handle, const char* path, uint64_t value, int* result,
                                      const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::QWord>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesSQWord(const DataUnitHandle* handle, const char* path, int64_t value, int* result,
                                       const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::SQWord>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesString(const DataUnitHandle* handle, const char* path, const char16_t* value,
                                       int* result, const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::String>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesGuid(const DataUnitHandle* handle, const char* path, const DataGuid* value, int* result,
                                     const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::Guid>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesError(const DataUnitHandle* handle, const char* path, const DataBlob* value,
                                      int* result, const DataContext* context) {
  return Guarded([&] { Includes(handle, path, TakeValue<Kind::Error>(value), result, context); });
}

DataErrorCode Data_ArrayIncludesUnit(const DataUnitHandle* handle, const char* path, const DataUnitHandle* valueHandle,
                                     const char* valuePath, int* result, const DataContext* context) {
  return Guarded([&] { Includes(handle, path, DataUnitRef{valueHandle, valuePath}, result, context); });
}

DataErrorCode Data_RemoveLastArrayValues(DataUnitHandle* /*handle*/, const char* /*path*/, uint32_t /*count*/) {
  return Guarded([] { throw NotImplemented(); });
}

DataErrorCode Data_RemoveArrayValue(DataUnitHandle* /*handle*/, const char* /*path*/, uint32_t /*index*/) {
  return Guarded([] { throw NotImplemented(); });
}
