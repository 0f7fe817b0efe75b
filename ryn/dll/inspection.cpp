// Questions about a tree, and its dump.
#include "ryn/dll/values.h"
#include "ryn/util/compare.h"
#include "ryn/util/dump.h"
#include "ryn/util/path_utils.h"
#include "ryn/util/value_type.h"

namespace Ryn::Dll {
namespace {

// The path has to find a unit. One that finds nothing raises an error and doesn't count as a "no",
// so callers who are unsure ask `Data_HasValue` first.
template <class K>
void IsOfKind(const DataUnitHandle* handle, const char* path, int* result) {
  WriteAnswer(result, Util::GetValueTypeIndex(ResolveHandlePath(handle, path)) == IndexOfKind<K>);
}

// Here a path that finds nothing is an ordinary answer. An empty handle passes a null root on to
// the search, while a null handle is still refused.
void HasValue(const DataUnitHandle* handle, const char* path, int* result) {
  const View::Unit* root = CheckOutputReference(handle)->root.get();
  WriteAnswer(result, Util::HasUnitAtPath(path, root));
}

// Neither side has to exist. A null handle, an empty one and a path that finds nothing all become
// a null unit, which `CompareUnitsOrNull` takes as an operand, so none of them is an error here.
void CompareUnit(const DataUnitRef& a, const DataUnitRef& b, int* result) {
  const View::Unit* left = FindHandleUnit(a.handle, a.path);
  const View::Unit* right = FindHandleUnit(b.handle, b.path);
  // Nothing changes either tree while they are compared.
  const Util::OrderScope order;
  WriteOutput(result, Util::CompareUnitsOrNull(left, right));
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

// Asks whether a unit is there and is nil. A missing unit is not nil; it raises an error.
DataErrorCode Data_IsNilValue(const DataUnitHandle* handle, const char* path, int* result) {
  return Guarded([&] { IsOfKind<Kind::Nil>(handle, path, result); });
}

DataErrorCode Data_IsCompositeValue(const DataUnitHandle* handle, const char* path, int* result) {
  return Guarded([&] { IsOfKind<Kind::Composite>(handle, path, result); });
}

DataErrorCode Data_IsArrayValue(const DataUnitHandle* handle, const char* path, int* result) {
  return Guarded([&] { IsOfKind<Kind::Array>(handle, path, result); });
}

DataErrorCode Data_HasValue(const DataUnitHandle* handle, const char* path, int* result) {
  return Guarded([&] { HasValue(handle, path, result); });
}

// Both sides may name the same handle with different paths, since the comparison only reads.
DataErrorCode Data_CompareUnit(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                               int* result) {
  return Guarded([&] { CompareUnit({a, pathA}, {b, pathB}, result); });
}

// An empty handle raises `NullReference` here, but `ErrorCode::BranchNotFound` in
// `Data_DumpBranch`, because there the lookup of the path fails first.
DataErrorCode Data_DumpUnit(const DataUnitHandle* handle, char16_t** text, int* length) {
  return Guarded([&] { WriteText(text, length, [&] { return Util::DumpUnit(GetHandleRoot(handle)); }); });
}

DataErrorCode Data_DumpBranch(const DataUnitHandle* handle, const char* path, char16_t** text, int* length) {
  return Guarded([&] { WriteText(text, length, [&] { return Util::DumpUnit(ResolveHandlePath(handle, path)); }); });
}
