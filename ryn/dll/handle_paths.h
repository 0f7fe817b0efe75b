// Reaching into the tree of a handle. Paths are the caller's own UTF-8 texts, and may be null. Unless it says
// otherwise, each function refuses a null handle with `NullOutputReference`, and changes nothing when it throws.
#pragma once

#include <cstdint>

#include "ryn/dll/handle.h"

namespace Ryn::Dll {

// Raises `ErrorCode::BranchNotFound` if the path finds nothing, as every path does in an empty handle.
Construction::Unit& ResolveHandlePath(const DataUnitHandle* handle, const char* path);

// Gives null if the path finds nothing, and for a null handle.
const View::Unit* FindHandleUnit(const DataUnitHandle* handle, const char* path);

// Gives null if the path finds nothing.
Construction::UnitPtr CopyHandleUnit(const DataUnitHandle* handle, const char* path,
                                     Construction::UnitFactory& factory);

// Another kind of unit raises `UnitArrayExpected`.
Construction::Unit& ResolveArrayAtPath(const DataUnitHandle* handle, const char* path);
const View::Unit& ArrayElementAt(const DataUnitHandle* handle, const char* path, std::uint64_t index);

// Replaces the whole tree.
void StoreHandleUnit(DataUnitHandle* handle, Construction::UnitPtr unit);

// Takes a put path. Storing no unit removes what is at the path.
void StoreUnitAtPath(DataUnitHandle* handle, const char* path, Construction::UnitPtr unit,
                     Construction::UnitFactory& factory);

// Stores a changed copy where its source was found. A path that would store it somewhere else is refused.
void WriteBackUnit(DataUnitHandle* handle, const char* path, Construction::UnitPtr unit,
                   Construction::UnitFactory& factory);

// Only a property can be removed. A path that finds nothing, the root or a trait raises `RemoveMissingProperty`.
void RemoveUnitAtPath(DataUnitHandle* handle, const char* path);

}  // namespace Ryn::Dll
