/*
 * Finds, copies, stores and removes units in the tree that a handle owns. Reads go through
 * `ResolveHandlePath`, which throws when nothing is found, or `FindHandleUnit`, which gives null.
 * Writes end in one of three ways: the root is replaced outright, a unit is put at a path and the
 * resulting tree becomes the root, or a property is deleted in place. References given out point
 * into the live tree, so a later store or removal may leave them dangling.
 */
#include "ryn/dll/handle_paths.h"

#include <utility>

#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/value_type.h"

namespace Ryn::Dll {

// The handle is const but the unit is not: constness doesn't reach through the shared pointer, and
// callers do change the unit in place.
Construction::Unit& ResolveHandlePath(const DataUnitHandle* handle, const char* path) {
  Construction::Unit* root = CheckOutputReference(handle)->root.get();
  return *Util::GetBranch(path, root);
}

const View::Unit* FindHandleUnit(const DataUnitHandle* handle, const char* path) {
  return handle != nullptr ? Util::GetUnitAtPath(path, handle->root.get()) : nullptr;
}

Construction::UnitPtr CopyHandleUnit(const DataUnitHandle* handle, const char* path,
                                     Construction::UnitFactory& factory) {
  // The handle is checked here because `FindHandleUnit` would pass a null one off as a path that
  // finds nothing.
  const View::Unit* unit = FindHandleUnit(CheckOutputReference(handle), path);
  // The copy compares only units of its own that are whole.
  const Util::OrderScope order;
  return unit != nullptr ? Util::CopyUnit(*unit, factory) : nullptr;
}

Construction::Unit& ResolveArrayAtPath(const DataUnitHandle* handle, const char* path) {
  Construction::Unit& unit = ResolveHandlePath(handle, path);
  if (!Util::IsArray(unit))
    throw UnitArrayExpected(path);
  return unit;
}

const View::Unit& ArrayElementAt(const DataUnitHandle* handle, const char* path, std::uint64_t index) {
  const View::Unit* element = GetArrayElement(ResolveArrayAtPath(handle, path), index);
  if (element == nullptr)
    throw InvalidArrayItem(path, index);
  return *element;
}

void StoreHandleUnit(DataUnitHandle* handle, Construction::UnitPtr unit) {
  CheckOutputReference(handle)->root = std::move(unit);
}

void StoreUnitAtPath(DataUnitHandle* handle, const char* path, Construction::UnitPtr unit,
                     Construction::UnitFactory& factory) {
  // Has to come first, as the store below reads the root straight from the handle.
  CheckOutputReference(handle);
  if (unit == nullptr)
    RemoveUnitAtPath(handle, path);
  else
    handle->root = Util::PutUnitInLocation(handle->root, std::move(unit), path, factory);
}

void WriteBackUnit(DataUnitHandle* handle, const char* path, Construction::UnitPtr unit,
                   Construction::UnitFactory& factory) {
  // The path was read once to find the source and is read again as a put path. Tested before the
  // store, so a refusal leaves the tree as it was.
  if (!Util::PathReadsAlikeInBothForms(path))
    throw AmbiguousWriteBack();
  StoreUnitAtPath(handle, path, std::move(unit), factory);
}

void RemoveUnitAtPath(DataUnitHandle* handle, const char* path) {
  Construction::Unit* root = CheckOutputReference(handle)->root.get();
  // Parsed once, so that the three tests and the deletion all work on the same steps.
  const Util::UnitPath steps(path);
  // The existence test goes first, because its own errors tell more. The deletion would take a trait's name for that of
  // a property.
  if (!Util::HasUnitAtPath(steps, root) || Util::PathNamesRoot(steps) || Util::PathHasTraitStep(steps))
    throw RemoveMissingProperty(path);
  Util::DeletePropertyAtPath(root, steps);
}

}  // namespace Ryn::Dll
