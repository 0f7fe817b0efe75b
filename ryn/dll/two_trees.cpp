// Diff, merge and consolidation. A result is complete before it is stored, so any of the handles may be the same.
#include <utility>

#include "ryn/dll/values.h"
#include "ryn/util/compare.h"
#include "ryn/util/consolidate.h"
#include "ryn/util/copy.h"
#include "ryn/util/diff.h"
#include "ryn/util/merge.h"

namespace Ryn::Dll {
namespace {

using Operation = Construction::UnitPtr (*)(const DataUnitRef& a, const DataUnitRef& b, const DataContext* context);

// Gives an algorithm of the util layer the signature of Operation. The algorithm is a template
// argument, so each instance is a plain function whose address can be passed to IntoHandle or
// InPlace.
template <auto Algorithm>
Construction::UnitPtr Combine(const DataUnitRef& a, const DataUnitRef& b, const DataContext* context) {
  // Both handles are checked before either path is resolved. An empty handle is thus reported as
  // such, and not as a path that finds nothing.
  for (const DataUnitHandle* handle : {a.handle, b.handle})
    if (CheckOutputReference(handle)->root == nullptr)
      throw ApplyingDiffToEmptyUnit();
  Construction::UnitFactory& factory = GetContextFactory(context);
  // When both paths are bad, the caller hears of the second.
  const View::Unit& second = ResolveHandlePath(b.handle, b.path);
  // The second unit was resolved in a statement of its own because C++ leaves the order in which
  // arguments are evaluated open.
  return Algorithm(ResolveHandlePath(a.handle, a.path), second, factory);
}

constexpr Operation Diff = Combine<Util::MakePackedDiff>;
constexpr Operation Merge = Combine<Util::Merge>;

// Unlike Combine, this accepts an empty first handle, though not a null one. The source must
// resolve in both cases.
Construction::UnitPtr Consolidate(const DataUnitRef& a, const DataUnitRef& b, const DataContext* context) {
  CheckOutputReference(a.handle);
  Construction::UnitFactory& factory = GetContextFactory(context);
  GetHandleRoot(b.handle);
  const View::Unit& source = ResolveHandlePath(b.handle, b.path);
  // There is nothing to consolidate with yet, so the result is a copy of the source. The path of
  // the first handle is not looked at.
  if (a.handle->root == nullptr) {
    const Util::OrderScope order;
    return Util::CopyUnit(source, factory);
  }
  return Util::Consolidate(ResolveHandlePath(a.handle, a.path), source, factory);
}

// A new handle is the caller's before the work starts, and stays empty if the work fails.
void IntoHandle(Operation operation, const DataUnitRef& a, const DataUnitRef& b, DataUnitHandle** result,
                const DataContext* context) {
  // The caller must set *result before the call: null asks for a new handle, anything else is
  // taken as an existing handle to store into.
  if (*CheckOutputReference(result) == nullptr)
    WriteOutput(result, NewUnitHandle(context));
  // The operation has finished before the store begins, so *result may be one of the two sources.
  StoreHandleUnit(*result, operation(a, b, context));
}

// The handle is both first operand and target. It is dereferenced below without a check of its
// own, because the operation has already rejected a null one; a new Operation must do the same.
void InPlace(Operation operation, DataUnitHandle* handle, const char* path, const DataUnitRef& b,
             const DataContext* context) {
  Construction::UnitPtr result = operation({handle, path}, b, context);
  // Nothing was read from an empty handle, so there the path is only a put path.
  const auto store = handle->root == nullptr ? StoreUnitAtPath : WriteBackUnit;
  store(handle, path, std::move(result), GetContextFactory(context));
}

}  // namespace
}  // namespace Ryn::Dll

using namespace Ryn;
using namespace Ryn::Dll;

DataErrorCode Data_Diff(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                        DataUnitHandle** result, const DataContext* context) {
  return Guarded([&] { IntoHandle(Diff, {a, pathA}, {b, pathB}, result, context); });
}

DataErrorCode Data_Merge(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                         DataUnitHandle** result, const DataContext* context) {
  return Guarded([&] { IntoHandle(Merge, {a, pathA}, {b, pathB}, result, context); });
}

// An empty handle for a is accepted here, whereas Data_Diff and Data_Merge fail on it.
DataErrorCode Data_Consolidate(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                               DataUnitHandle** result, const DataContext* context) {
  return Guarded([&] { IntoHandle(Consolidate, {a, pathA}, {b, pathB}, result, context); });
}

// An empty target makes the operation throw before anything is stored, so a merge always goes
// through WriteBackUnit.
DataErrorCode Data_InplaceMerge(DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                                const DataContext* context) {
  return Guarded([&] { InPlace(Merge, a, pathA, {b, pathB}, context); });
}

// With an empty target, the copy of the source is stored at pathA.
DataErrorCode Data_InplaceConsolidate(DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                                      const DataContext* context) {
  return Guarded([&] { InPlace(Consolidate, a, pathA, {b, pathB}, context); });
}
