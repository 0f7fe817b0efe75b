// Adding, removing and copying the traits of one unit.
#include <type_traits>
#include <utility>

#include "ryn/dll/values.h"
#include "ryn/util/compare.h"
#include "ryn/util/trait_utils.h"

namespace Ryn::Dll {
namespace {

// Changes the unit in place, so the path serves only to find it and is not subject to the check in
// `WriteBackUnit`. The context does no more than choose the factory; a null context selects the
// in-memory one.
template <class Value>
void AddTraitValue(DataUnitHandle* handle, const char* path, const char* name, const Value& value,
                   const DataContext* context) {
  Construction::UnitFactory& factory = GetContextFactory(context);
  Construction::Unit& unit = ResolveHandlePath(handle, path);
  // The value is built before the unit is touched, so a value that can't be made leaves the traits
  // as they were. Ownership of it then passes to `AddTrait`.
  Construction::UnitPtr traitValue = MakeUnit(value, factory);
  Util::AddTrait(unit, MakeTraitName(name), std::move(traitValue), factory);
}

// A collection can only lose all traits of a name at once, so the unit is replaced by a copy that lacks the right ones.
template <class Value>
void RemoveTraitValue(DataUnitHandle* handle, const char* path, const char* name, const Value& value,
                      const DataContext* context) {
  // This reference points into the tree that is about to be changed. It is good only until the
  // write-back, which may free the unit, so nothing may use it after the copy is made.
  const View::Unit& unit = ResolveHandlePath(handle, path);
  Construction::UnitFactory& factory = GetContextFactory(context);
  // A lambda, so that both branches below share it and the scope inside ends when the copy is
  // returned, before `WriteBackUnit` starts to change the tree.
  const auto copyWithout = [&](const View::Unit& probe) {
    // Nothing changes the unit or the probe while the copy is made; the unit is written back after.
    const Util::OrderScope order;
    return Util::CopyWithoutTrait(unit, MakeTraitName(name), probe, factory);
  };
  // A unit named by handle and path serves as the probe where it stands, which spares a copy of
  // it. Any other value is first made into a temporary unit, which lives until the end of the
  // whole statement and so outlasts the copying. In both branches the copy is complete before the
  // write-back begins, so a failure while copying leaves the tree unchanged.
  if constexpr (std::is_same_v<Value, DataUnitRef>)
    WriteBackUnit(handle, path, copyWithout(ResolveHandlePath(value.handle, value.path)), factory);
  else
    WriteBackUnit(handle, path, copyWithout(*MakeUnit(value, factory)), factory);
}

// Works on the target in place, unlike removal, which replaces the unit. Both paths have to find a
// unit, and both are resolved before the first trait is copied, so a wrong source path leaves the
// target alone.
void CopyTraits(DataUnitHandle* handle, const char* path, const DataUnitRef& source, const DataContext* context) {
  Construction::UnitFactory& factory = GetContextFactory(context);
  Construction::Unit& target = ResolveHandlePath(handle, path);
  // The copies are compared with one another and with the units of the target's traits. Only the target's list of
  // traits changes meanwhile, and the target itself is never compared.
  const Util::OrderScope order;
  Util::CopyTraits(ResolveHandlePath(source.handle, source.path), target, factory);
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

// Nil has no content, so the empty `Kind::Nil` object alone tells `MakeUnit` what to build. The
// composite and array exports work the same way.
DataErrorCode Data_AddNilTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                               const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, Kind::Nil{}, context); });
}

// There is no parameter for content. To add a composite that already holds something, a caller
// passes an existing unit to `Data_AddUnitTrait`.
DataErrorCode Data_AddCompositeTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                     const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, Kind::Composite{}, context); });
}

DataErrorCode Data_AddArrayTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                 const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, Kind::Array{}, context); });
}

// `TakeValue` runs inside the barrier, so whatever it throws comes back as a code. It also runs
// before the path is looked up: if both the value and the path are bad, the error is about the
// value. The same holds for the other exports that use it.
DataErrorCode Data_AddBoolTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::Bool>(value), context); });
}

// The parameter is an int, which is wider than a byte, so the fit is a matter for `TakeValue` and
// not for the caller's compiler.
DataErrorCode Data_AddByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::Byte>(value), context); });
}

DataErrorCode Data_AddSByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                 const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::SByte>(value), context); });
}

DataErrorCode Data_AddDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint32_t value,
                                 const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::DWord>(value), context); });
}

// The export decides the kind, not the number: 5 becomes an `SDWord` here and a `DWord` in
// `Data_AddDWordTrait`.
DataErrorCode Data_AddSDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int32_t value,
                                  const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::SDWord>(value), context); });
}

DataErrorCode Data_AddQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint64_t value,
                                 const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::QWord>(value), context); });
}

DataErrorCode Data_AddSQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int64_t value,
                                  const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::SQWord>(value), context); });
}

// No length is passed, so the text has to end with a null character.
DataErrorCode Data_AddStringTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                  const char16_t* value, const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::String>(value), context); });
}

DataErrorCode Data_AddGuidTrait(DataUnitHandle* handle, const char* path, const char* traitName, const DataGuid* value,
                                const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::Guid>(value), context); });
}

DataErrorCode Data_AddErrorTrait(DataUnitHandle* handle, const char* path, const char* traitName, const DataBlob* value,
                                 const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, TakeValue<Kind::Error>(value), context); });
}

// Handle and path travel as one `DataUnitRef`, which lets a unit from any handle go through the
// same template as the plain values.
DataErrorCode Data_AddUnitTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                const DataUnitHandle* valueHandle, const char* valuePath, const DataContext* context) {
  return Guarded([&] { AddTraitValue(handle, path, traitName, DataUnitRef{valueHandle, valuePath}, context); });
}

// The removing exports take the same arguments as the adding ones, but here the value is a probe:
// it is compared with the traits of that name, and is not stored.
DataErrorCode Data_RemoveNilTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                  const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, Kind::Nil{}, context); });
}

DataErrorCode Data_RemoveCompositeTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                        const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, Kind::Composite{}, context); });
}

DataErrorCode Data_RemoveArrayTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                    const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, Kind::Array{}, context); });
}

// Value errors come first here too, then those of the path, the context and the copying. The test
// for a path that can't be written back comes last, after the copy has been made, and still before
// the tree changes.
DataErrorCode Data_RemoveBoolTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                   const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::Bool>(value), context); });
}

DataErrorCode Data_RemoveByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                   const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::Byte>(value), context); });
}

DataErrorCode Data_RemoveSByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                    const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::SByte>(value), context); });
}

DataErrorCode Data_RemoveDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint32_t value,
                                    const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::DWord>(value), context); });
}

// The probe is made with the kind of the export, so a trait is best removed through the export
// that matches the one that added it.
DataErrorCode Data_RemoveSDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int32_t value,
                                     const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::SDWord>(value), context); });
}

DataErrorCode Data_RemoveQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint64_t value,
                                    const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::QWord>(value), context); });
}

DataErrorCode Data_RemoveSQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int64_t value,
                                     const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::SQWord>(value), context); });
}

DataErrorCode Data_RemoveStringTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                     const char16_t* value, const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::String>(value), context); });
}

DataErrorCode Data_RemoveGuidTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                   const DataGuid* value, const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::Guid>(value), context); });
}

DataErrorCode Data_RemoveErrorTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                    const DataBlob* value, const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, TakeValue<Kind::Error>(value), context); });
}

// The probe may lie in the same tree as the unit being changed, even inside that unit. It is only
// read while the copy is made, and is no longer needed when the copy is written back.
DataErrorCode Data_RemoveUnitTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                   const DataUnitHandle* valueHandle, const char* valuePath,
                                   const DataContext* context) {
  return Guarded([&] { RemoveTraitValue(handle, path, traitName, DataUnitRef{valueHandle, valuePath}, context); });
}

// The source is only named, and its handle is const. The context chooses the factory for the
// target's new traits and has no bearing on how the source was made.
DataErrorCode Data_CopyTraits(DataUnitHandle* handle, const char* path, const DataUnitHandle* sourceHandle,
                              const char* sourcePath, const DataContext* context) {
  return Guarded([&] { CopyTraits(handle, path, {sourceHandle, sourcePath}, context); });
}
