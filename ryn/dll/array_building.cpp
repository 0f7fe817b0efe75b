// Appending to an array: from the caller's items, from its generator, or a number of empty units.
#include <type_traits>

#include "ryn/dll/values.h"
#include "ryn/util/array_utils.h"

namespace Ryn::Dll {
namespace {

// Where the elements of one call go. A generator gets its address.
struct ArrayValueSink {
  ArrayValueSink(DataUnitHandle* handle, const char* path, const DataContext* context)
      : array(GetArrayValue(ResolveArrayAtPath(handle, path))), factory(GetContextFactory(context)) {}

  template <class Value>
  void Append(const Value& value) {
    array.PushBack(RequireUnit(MakeUnit(value, factory)));
  }

  Construction::ArrayValue& array;
  Construction::UnitFactory& factory;
  DataErrorCode failure = DATA_OK;  // The first one that a generator's appends have met.
};

template <class Argument>
using DataArrayValueAppend = void (*)(void* sink, Argument value);

template <class Argument>
using DataArrayValueGenerator = void (*)(void* user, void* sink, DataArrayValueAppend<Argument> append);

template <class K>
void AddEmptyElements(DataUnitHandle* handle, const char* path, std::uint32_t count, const DataContext* context) {
  ArrayValueSink sink(handle, path, context);
  for (std::uint32_t i = 0; i < count; ++i)
    sink.Append(K{});
}

template <class Value, class Item>
void AddElements(DataUnitHandle* handle, const char* path, const Item* items, std::uint32_t count,
                 const DataContext* context) {
  ArrayValueSink sink(handle, path, context);
  if (count > 0)
    CheckReference(items);
  for (std::uint32_t i = 0; i < count; ++i) {
    if constexpr (std::is_pointer_v<Item>)
      sink.Append(TakeValue<Value>(ReadUnaligned<Item>(items + i)));
    else
      sink.Append(ReadUnaligned<Value>(items + i));
  }
}

// The generator may be written in a language that an exception can't pass through, so a failure waits in the sink.
template <DataKind K, class Argument>
void AppendArrayValue(void* address, Argument argument) {
  auto& sink = *static_cast<ArrayValueSink*>(address);
  if (sink.failure == DATA_OK)
    sink.failure = Guarded([&] { sink.Append(TakeValue<K>(argument)); });
}

template <DataKind K, class Argument>
DataErrorCode GenerateElements(DataUnitHandle* handle, const char* path, void* user,
                               DataArrayValueGenerator<Argument> generator, const DataContext* context) {
  DataErrorCode appendFailure = DATA_OK;
  const DataErrorCode failure = Guarded([&] {
    ArrayValueSink sink(handle, path, context);
    CheckReference(generator)(user, &sink, AppendArrayValue<K, Argument>);
    appendFailure = sink.failure;
  });
  return failure != DATA_OK ? failure : appendFailure;
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

DataErrorCode Data_AddNilArrayValues(DataUnitHandle* handle, const char* path, uint32_t count,
                                     const DataContext* context) {
  return Guarded([&] { AddEmptyElements<Kind::Nil>(handle, path, count, context); });
}

DataErrorCode Data_AddCompositeArrayValues(DataUnitHandle* handle, const char* path, uint32_t count,
                                           const DataContext* context) {
  return Guarded([&] { AddEmptyElements<Kind::Composite>(handle, path, count, context); });
}

DataErrorCode Data_AddArrayArrayValues(DataUnitHandle* handle, const char* path, uint32_t count,
                                       const DataContext* context) {
  return Guarded([&] { AddEmptyElements<Kind::Array>(handle, path, count, context); });
}

DataErrorCode Data_AddBoolArrayValues(DataUnitHandle* handle, const char* path, const uint32_t* values, uint32_t count,
                                      const DataContext* context) {
  return Guarded([&] { AddElements<Kind::DWord>(handle, path, values, count, context); });
}

DataErrorCode Data_AddByteArrayValues(DataUnitHandle* handle, const char* path, const uint8_t* values, uint32_t count,
                                      const DataContext* context) {
  return Guarded([&] { AddElements<Kind::Byte>(handle, path, values, count, context); });
}

DataErrorCode Data_AddSByteArrayValues(DataUnitHandle* handle, const char* path, const int8_t* values, uint32_t count,
                                       const DataContext* context) {
  return Guarded([&] { AddElements<Kind::SByte>(handle, path, values, count, context); });
}

DataErrorCode Data_AddDWordArrayValues(DataUnitHandle* handle, const char* path, const uint32_t* values, uint32_t count,
                                       const DataContext* context) {
  return Guarded([&] { AddElements<Kind::DWord>(handle, path, values, count, context); });
}

DataErrorCode Data_AddSDWordArrayValues(DataUnitHandle* handle, const char* path, const int32_t* values, uint32_t count,
                                        const DataContext* context) {
  return Guarded([&] { AddElements<Kind::SDWord>(handle, path, values, count, context); });
}

DataErrorCode Data_AddQWordArrayValues(DataUnitHandle* handle, const char* path, const uint64_t* values, uint32_t count,
                                       const DataContext* context) {
  return Guarded([&] { AddElements<Kind::QWord>(handle, path, values, count, context); });
}

DataErrorCode Data_AddSQWordArrayValues(DataUnitHandle* handle, const char* path, const int64_t* values, uint32_t count,
                                        const DataContext* context) {
  return Guarded([&] { AddElements<Kind::SQWord>(handle, path, values, count, context); });
}

DataErrorCode Data_AddStringArrayValues(DataUnitHandle* handle, const char* path, const char16_t* const* values,
                                        uint32_t count, const DataContext* context) {
  return Guarded([&] { AddElements<Kind::String>(handle, path, values, count, context); });
}

DataErrorCode Data_AddGuidArrayValues(DataUnitHandle* handle, const char* path, const DataGuid* values, uint32_t count,
                                      const DataContext* context) {
  return Guarded([&] { AddElements<Kind::Guid>(handle, path, values, count, context); });
}

DataErrorCode Data_AddErrorArrayValues(DataUnitHandle* handle, const char* path, DataBlob* const* values,
                                       uint32_t count, const DataContext* context) {
  return Guarded([&] { AddElements<Kind::Error>(handle, path, values, count, context); });
}

DataErrorCode Data_AddUnitArrayValues(DataUnitHandle* handle, const char* path, const DataUnitRef* values,
                                      uint32_t count, const DataContext* context) {
  return Guarded([&] { AddElements<DataUnitRef>(handle, path, values, count, context); });
}

DataErrorCode Data_GenerateBoolArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                           DataBoolGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::DWord>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateByteArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                           DataByteGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::Byte>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateSByteArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataSByteGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::SByte>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateDWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataDWordGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::DWord>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateSDWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                             DataSDWordGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::SDWord>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateQWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataQWordGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::QWord>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateSQWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                             DataSQWordGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::SQWord>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateStringArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                             DataStringGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::String>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateGuidArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                           DataGuidGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::Guid>(handle, path, user, generator, context);
}

DataErrorCode Data_GenerateErrorArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataErrorGenerator generator, const DataContext* context) {
  return GenerateElements<Kind::Error>(handle, path, user, generator, context);
}
