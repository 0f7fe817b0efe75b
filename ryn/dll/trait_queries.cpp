// Questions about the traits of one unit.
#include <memory>
#include <utility>
#include <vector>

#include "ryn/dll/values.h"
#include "ryn/util/compare.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"

namespace Ryn::Dll {
namespace {

// Counts the traits that ForEachNamed hands over, whatever the kind of their values. Returning
// false lets the walk go on to the next trait with that name.
class TraitsCounter final : public ItemProcessor<const View::Trait> {
 public:
  bool Process(const View::Trait& /*trait*/) override {
    ++count;
    return false;
  }

  std::uint64_t count = 0;
};

// Owns the strings and blobs that it has made until they are handed out, so that a failure releases them all.
template <DataKind K>
class TraitsValueCollector final : public ItemProcessor<const View::Trait> {
 public:
  // Each value is turned into the caller's form as soon as it is read, but stays owned by outputs.
  // Nothing reaches the caller's pointers while the walk is running.
  bool Process(const View::Trait& trait) override {
    outputs.push_back(Util::ReadValue<K>(trait.GetValue(), PrepareOutput<K>));
    return false;
  }

  // The element type is what PrepareOutput returns for K: int for a bool, a TextPtr for a string,
  // a BlobPtr for an error, and K itself otherwise.
  std::vector<decltype(PrepareOutput(std::declval<K>()))> outputs;
};

// The path is resolved first, then the name is checked, and result only once the answer is known.
// When several arguments are bad, the caller hears of the first in that order.
void HasNamedTrait(const DataUnitHandle* handle, const char* path, const char* name, int* result) {
  const View::Unit& unit = ResolveHandlePath(handle, path);
  WriteAnswer(result, Util::HasTrait(unit, MakeTraitName(name)));
}

// Values are not read here, so traits of different kinds under one name all count. GetTraitValues,
// in contrast, reads each of them as one kind K.
void CountTraitValues(const DataUnitHandle* handle, const char* path, const char* name, int* count) {
  const View::Unit& unit = ResolveHandlePath(handle, path);
  TraitsCounter counter;
  unit.GetTraits().ForEachNamed(MakeTraitName(name), counter);
  WriteOutput(count, static_cast<int>(counter.count));
}

// Collects all values first, then builds the array, then hands it over. Up to the copying loop
// everything has an owner, so a value that can't be read as K, or a length that is refused, leaves
// the caller's outputs unwritten and leaks nothing. Three bool traits under the name give an array
// of three ints and a count of 3.
template <DataKind K, class Element>
void GetTraitValues(const DataUnitHandle* handle, const char* path, const char* name, Element** values, int* count,
                    const DataContext* context) {
  const View::Unit& unit = ResolveHandlePath(handle, path);
  // Reading builds no unit, so the factory is dropped. An error that the call raises comes before
  // any value is read.
  GetContextFactory(context);
  TraitsValueCollector<K> collector;
  unit.GetTraits().ForEachNamed(MakeTraitName(name), collector);

  const int size = CheckLength(collector.outputs.size());
  // With no matching trait the size is 0, and the caller still gets an array of its own, of length
  // zero and not null.
  auto array = std::make_unique<Element[]>(size);
  // Both out pointers must pass before the loop below. The loop releases strings and blobs into
  // plain pointers, and the array would not free those if a later check failed.
  CheckOutputReference(values);
  CheckOutputReference(count);
  // Scalars and GUIDs are copied, while strings and blobs give up their ownership to the slot. The
  // address of a slot is never null, so the check inside WriteOutput can't fail here.
  for (int i = 0; i < size; ++i)
    WriteOutput(&array[i], std::move(collector.outputs[i]));
  WriteOutput(values, std::move(array));
  WriteOutput(count, size);
}

// Turns the wanted value into a unit of its own, the probe, and looks for a trait that has this
// name and an equal value. One template therefore serves plain values and a DataUnitRef alike,
// since MakeUnit is overloaded for both.
template <class Value>
void HasTraitValue(const DataUnitHandle* handle, const char* path, const char* name, const Value& value, int* result,
                   const DataContext* context) {
  Construction::UnitFactory& factory = GetContextFactory(context);
  const View::Unit& unit = ResolveHandlePath(handle, path);
  const Title title = MakeTraitName(name);
  // Only a DataUnitRef whose path finds nothing makes a null probe. RequireUnit turns that into an
  // error, so the caller isn't told that the trait is absent when there was nothing to compare
  // with.
  const Construction::UnitPtr probe = RequireUnit(MakeUnit(value, factory));
  // Nothing changes the unit or the probe while the one is searched for the other.
  const Util::OrderScope order;
  WriteAnswer(result, Util::HasTraitWithValue(unit, title, *probe));
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

// The return value carries the error code, so the answer itself goes through result, as 1 or 0.
DataErrorCode Data_HasTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result) {
  return Guarded([&] { HasNamedTrait(handle, path, traitName, result); });
}

DataErrorCode Data_CountTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName, int* count) {
  return Guarded([&] { CountTraitValues(handle, path, traitName, count); });
}

// Each bool takes a whole int in the array, 1 for true and 0 for false.
DataErrorCode Data_GetBoolTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                      int** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::Bool>(handle, path, traitName, values, count, context); });
}

// The array holds bare bytes. A static_assert in WriteOutput ties the size of the element type to
// that of the kind, so a mismatched pair does not compile.
DataErrorCode Data_GetByteTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                      uint8_t** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::Byte>(handle, path, traitName, values, count, context); });
}

DataErrorCode Data_GetSByteTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       int8_t** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::SByte>(handle, path, traitName, values, count, context); });
}

DataErrorCode Data_GetDWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       uint32_t** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::DWord>(handle, path, traitName, values, count, context); });
}

DataErrorCode Data_GetSDWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                        int32_t** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::SDWord>(handle, path, traitName, values, count, context); });
}

DataErrorCode Data_GetQWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       uint64_t** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::QWord>(handle, path, traitName, values, count, context); });
}

DataErrorCode Data_GetSQWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                        int64_t** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::SQWord>(handle, path, traitName, values, count, context); });
}

// The caller receives one array of pointers and a separate zero-terminated array for each string.
// The values "ab" and "" give two strings of 3 and 1 code units, besides the array that points to
// them.
DataErrorCode Data_GetStringTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                        char16_t*** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::String>(handle, path, traitName, values, count, context); });
}

// GUIDs lie in the array itself, copied byte by byte from Kind::Guid, which has the same size as
// DataGuid.
DataErrorCode Data_GetGuidTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                      DataGuid** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::Guid>(handle, path, traitName, values, count, context); });
}

// Each error becomes a DataBlob of its own that holds the serialized error chain, so the array
// holds pointers to blobs.
DataErrorCode Data_GetErrorTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       DataBlob*** values, int* count, const DataContext* context) {
  return Guarded([&] { GetTraitValues<Kind::Error>(handle, path, traitName, values, count, context); });
}

DataErrorCode Data_HasNilTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result,
                               const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, Kind::Nil{}, result, context); });
}

// The probe comes from a default Kind::Composite, so no properties can be asked for here.
// Data_HasUnitTrait compares with a composite that has contents.
DataErrorCode Data_HasCompositeTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result,
                                     const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, Kind::Composite{}, result, context); });
}

// As with composites, the probe is made from a default value and there is no way to name elements.
DataErrorCode Data_HasArrayTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result,
                                 const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, Kind::Array{}, result, context); });
}

// Any nonzero value asks for true, so 2 finds the same traits as 1.
DataErrorCode Data_HasBoolTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::Bool>(value), result, context); });
}

// The int is narrowed to its low eight bits before the search, so 300 looks for 44.
DataErrorCode Data_HasByteTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::Byte>(value), result, context); });
}

// Narrowing can change the sign: 200 looks for -56.
DataErrorCode Data_HasSByteTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                 int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::SByte>(value), result, context); });
}

DataErrorCode Data_HasDWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, uint32_t value,
                                 int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::DWord>(value), result, context); });
}

DataErrorCode Data_HasSDWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int32_t value,
                                  int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::SDWord>(value), result, context); });
}

DataErrorCode Data_HasQWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, uint64_t value,
                                 int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::QWord>(value), result, context); });
}

DataErrorCode Data_HasSQWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int64_t value,
                                  int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::SQWord>(value), result, context); });
}

// The value is converted before HasTraitValue starts, so a null value is reported ahead of a bad
// context, path or name.
DataErrorCode Data_HasStringTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                  const char16_t* value, int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::String>(value), result, context); });
}

// The GUID is copied out through memcpy, so the pointer need not be aligned.
DataErrorCode Data_HasGuidTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                const DataGuid* value, int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::Guid>(value), result, context); });
}

// Bytes that don't decode do not fail the call. The search then runs with an error that has no
// record.
DataErrorCode Data_HasErrorTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                 const DataBlob* value, int* result, const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, TakeValue<Kind::Error>(value), result, context); });
}

// The probe is a copy, so both handles may be the same and one path may lie below the other. A
// valuePath that finds nothing is an error here, not a 0 in result.
DataErrorCode Data_HasUnitTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                const DataUnitHandle* valueHandle, const char* valuePath, int* result,
                                const DataContext* context) {
  return Guarded([&] { HasTraitValue(handle, path, traitName, DataUnitRef{valueHandle, valuePath}, result, context); });
}
