// Reading, replacing and removing the unit at a path.
#include "ryn/dll/values.h"
#include "ryn/util/value_getter.h"

namespace Ryn::Dll {
namespace {

// Reads the unit as kind K, converts it with PrepareOutput and writes it out. The out pointer is
// checked last; if it is null, a string or blob already made is still held by its unique_ptr and
// is freed.
template <DataKind K, class Out>
void GetValue(const DataUnitHandle* handle, const char* path, Out* out, const DataContext* context) {
  // Called for its errors alone, as reading needs no factory.
  GetContextFactory(context);
  WriteOutput(out, Util::ReadValue<K>(ResolveHandlePath(handle, path), PrepareOutput<K>));
}

// A source that isn't there makes no unit, and storing none removes the target.
template <class Value>
void SetValue(DataUnitHandle* handle, const char* path, const Value& value, const DataContext* context) {
  Construction::UnitFactory& factory = GetContextFactory(context);
  // The new unit is complete before the store begins, so the source of a copy may lie in the tree
  // that is about to change. If making it fails, the target stays as it was.
  StoreUnitAtPath(handle, path, MakeUnit(value, factory), factory);
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

// A bool is widened to int, so the caller's variable is written in full as 0 or 1.
DataErrorCode Data_GetBoolValue(const DataUnitHandle* handle, const char* path, int* value,
                                const DataContext* context) {
  return Guarded([&] { GetValue<Kind::Bool>(handle, path, value, context); });
}

// Exactly one byte is written, although Data_SetByteValue takes its value as an int.
DataErrorCode Data_GetByteValue(const DataUnitHandle* handle, const char* path, uint8_t* value,
                                const DataContext* context) {
  return Guarded([&] { GetValue<Kind::Byte>(handle, path, value, context); });
}

DataErrorCode Data_GetSByteValue(const DataUnitHandle* handle, const char* path, int8_t* value,
                                 const DataContext* context) {
  return Guarded([&] { GetValue<Kind::SByte>(handle, path, value, context); });
}

DataErrorCode Data_GetDWordValue(const DataUnitHandle* handle, const char* path, uint32_t* value,
                                 const DataContext* context) {
  return Guarded([&] { GetValue<Kind::DWord>(handle, path, value, context); });
}

DataErrorCode Data_GetSDWordValue(const DataUnitHandle* handle, const char* path, int32_t* value,
                                  const DataContext* context) {
  return Guarded([&] { GetValue<Kind::SDWord>(handle, path, value, context); });
}

DataErrorCode Data_GetQWordValue(const DataUnitHandle* handle, const char* path, uint64_t* value,
                                 const DataContext* context) {
  return Guarded([&] { GetValue<Kind::QWord>(handle, path, value, context); });
}

DataErrorCode Data_GetSQWordValue(const DataUnitHandle* handle, const char* path, int64_t* value,
                                  const DataContext* context) {
  return Guarded([&] { GetValue<Kind::SQWord>(handle, path, value, context); });
}

// The caller gets a new zero-terminated array. An empty string gives an array with just the
// terminator, not null.
DataErrorCode Data_GetStringValue(const DataUnitHandle* handle, const char* path, char16_t** value,
                                  const DataContext* context) {
  return Guarded([&] { GetValue<Kind::String>(handle, path, value, context); });
}

// The bytes are written with memcpy, so value may point to an unaligned field.
DataErrorCode Data_GetGuidValue(const DataUnitHandle* handle, const char* path, DataGuid* value,
                                const DataContext* context) {
  return Guarded([&] { GetValue<Kind::Guid>(handle, path, value, context); });
}

// The caller gets a new blob with the serialized error chain, the form that Data_SetErrorValue
// takes back.
DataErrorCode Data_GetErrorValue(const DataUnitHandle* handle, const char* path, DataBlob** value,
                                 const DataContext* context) {
  return Guarded([&] { GetValue<Kind::Error>(handle, path, value, context); });
}

// Stores a nil unit at the path. Data_ResetValue, in contrast, removes the unit that is there.
DataErrorCode Data_SetNilValue(DataUnitHandle* handle, const char* path, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, Kind::Nil{}, context); });
}

// Stores a unit made from a default Kind::Composite; the call has no way to pass contents. To
// store a filled one in a single step, use Data_SetUnitValue.
DataErrorCode Data_SetCompositeValue(DataUnitHandle* handle, const char* path, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, Kind::Composite{}, context); });
}

DataErrorCode Data_SetArrayValue(DataUnitHandle* handle, const char* path, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, Kind::Array{}, context); });
}

// Any nonzero value is stored as true, -1 as well as 1.
DataErrorCode Data_SetBoolValue(DataUnitHandle* handle, const char* path, int value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::Bool>(value), context); });
}

// Numbers outside the range are not refused: only the low eight bits are kept, so 256 is stored as
// 0.
DataErrorCode Data_SetByteValue(DataUnitHandle* handle, const char* path, int value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::Byte>(value), context); });
}

// The same narrowing applies with a sign, so 255 is stored as -1.
DataErrorCode Data_SetSByteValue(DataUnitHandle* handle, const char* path, int value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::SByte>(value), context); });
}

// From here on the parameter is as wide as the kind, so no bits are lost.
DataErrorCode Data_SetDWordValue(DataUnitHandle* handle, const char* path, uint32_t value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::DWord>(value), context); });
}

DataErrorCode Data_SetSDWordValue(DataUnitHandle* handle, const char* path, int32_t value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::SDWord>(value), context); });
}

DataErrorCode Data_SetQWordValue(DataUnitHandle* handle, const char* path, uint64_t value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::QWord>(value), context); });
}

DataErrorCode Data_SetSQWordValue(DataUnitHandle* handle, const char* path, int64_t value, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::SQWord>(value), context); });
}

// A null value fails before SetValue is entered. It neither stores an empty string nor removes the
// target.
DataErrorCode Data_SetStringValue(DataUnitHandle* handle, const char* path, const char16_t* value,
                                  const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::String>(value), context); });
}

// The GUID is read as bytes, so the pointer need not be aligned, but it must not be null.
DataErrorCode Data_SetGuidValue(DataUnitHandle* handle, const char* path, const DataGuid* value,
                                const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::Guid>(value), context); });
}

// A null blob fails, while one whose bytes don't decode is stored as an error without record.
DataErrorCode Data_SetErrorValue(DataUnitHandle* handle, const char* path, const DataBlob* value,
                                 const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, TakeValue<Kind::Error>(value), context); });
}

// This is the one setter that can also remove: if sourcePath finds nothing, MakeUnit gives null
// and the target goes. Data_HasUnitTrait treats the same case as an error.
DataErrorCode Data_SetUnitValue(DataUnitHandle* handle, const char* path, const DataUnitHandle* sourceHandle,
                                const char* sourcePath, const DataContext* context) {
  return Guarded([&] { SetValue(handle, path, DataUnitRef{sourceHandle, sourcePath}, context); });
}

// Takes no context, since removing builds no unit.
DataErrorCode Data_ResetValue(DataUnitHandle* handle, const char* path) {
  return Guarded([&] { RemoveUnitAtPath(handle, path); });
}
