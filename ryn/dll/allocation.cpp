// New handles, around a new unit or around a copy.
#include <utility>

#include "ryn/dll/values.h"

namespace Ryn::Dll {
namespace {

// Every function below ends here. The type of `value` selects the kind of unit, and the context
// selects the factory. The output is written last, so a failure on the way leaves the caller's
// pointer as it was.
template <class Value>
void AllocUnit(DataUnitHandle** out, const Value& value, const DataContext* context) {
  // A source path that finds nothing yields no unit, and is refused here before a handle is made.
  Construction::UnitPtr unit = RequireUnit(MakeUnit(value, GetContextFactory(context)));
  WriteOutput(out, NewUnitHandle(context, std::move(unit)));
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

// The work runs inside `Guarded`, here and below, because an exception must not cross into C; it
// comes back as a code.
DataErrorCode Data_AllocNilUnit(DataUnitHandle** handle, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, Kind::Nil{}, context); });
}

DataErrorCode Data_AllocCompositeUnit(DataUnitHandle** handle, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, Kind::Composite{}, context); });
}

DataErrorCode Data_AllocArrayUnit(DataUnitHandle** handle, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, Kind::Array{}, context); });
}

// `TakeValue` is called within the lambda, so a bad argument also ends as a code. The value 5 is
// stored as true.
DataErrorCode Data_AllocBoolUnit(DataUnitHandle** handle, int value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::Bool>(value), context); });
}

// Only the low 8 bits count: 300 is 0x12C and is stored as 0x2C, which is 44.
DataErrorCode Data_AllocByteUnit(DataUnitHandle** handle, int value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::Byte>(value), context); });
}

// The low 8 bits are read as signed, so 200 becomes -56.
DataErrorCode Data_AllocSByteUnit(DataUnitHandle** handle, int value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::SByte>(value), context); });
}

DataErrorCode Data_AllocDWordUnit(DataUnitHandle** handle, uint32_t value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::DWord>(value), context); });
}

// The kind chosen here binds later readers: a -1 stored as an sdword can't be fetched with
// `Data_GetDWordValue`.
DataErrorCode Data_AllocSDWordUnit(DataUnitHandle** handle, int32_t value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::SDWord>(value), context); });
}

DataErrorCode Data_AllocQWordUnit(DataUnitHandle** handle, uint64_t value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::QWord>(value), context); });
}

DataErrorCode Data_AllocSQWordUnit(DataUnitHandle** handle, int64_t value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::SQWord>(value), context); });
}

DataErrorCode Data_AllocStringUnit(DataUnitHandle** handle, const char16_t* value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::String>(value), context); });
}

DataErrorCode Data_AllocGuidUnit(DataUnitHandle** handle, const DataGuid* value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::Guid>(value), context); });
}

// A blob that holds no error value still succeeds and gives a unit that says "no error", so
// DATA_OK doesn't prove that the blob was an error.
DataErrorCode Data_AllocErrorUnit(DataUnitHandle** handle, const DataBlob* value, const DataContext* context) {
  return Guarded([&] { AllocUnit(handle, TakeValue<Kind::Error>(value), context); });
}

DataErrorCode Data_CopyUnit(DataUnitHandle** handle, const DataUnitHandle* sourceHandle, const char* sourcePath,
                            const DataContext* context) {
  // The reference lives for this call only. An empty source path copies the whole tree.
  return Guarded([&] { AllocUnit(handle, DataUnitRef{sourceHandle, sourcePath}, context); });
}
