// The merge driver, and the merge of values.
#include "ryn/util/merge.h"

#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "common/message_format.h"
#include "common/stack_guard.h"
#include "ryn/merge_error.h"
#include "ryn/update_plans.h"
#include "ryn/util/binary_value_operation.h"
#include "ryn/util/compare.h"
#include "ryn/util/copy.h"
#include "ryn/util/diff.h"
#include "ryn/util/dump.h"
#include "ryn/util/markers.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/unit_hash.h"
#include "ryn/view/decorators.h"

namespace Ryn::Util {

using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

constexpr Common::SourceFile ThisFile{"ryn/merge.cpp", 0xE0755CCF48E54FE1};

// The diff's value replaces the object's, unless both are containers of one kind.
struct MergeValueOperation {
  template <class Object, class Diff>
  void Apply(const Object& /*object*/, const Diff& diff) {
    result = CopyValue(diff, factory);
  }

  void Apply(const View::ArrayValue& object, const View::ArrayValue& diff) {
    result = ApplyArrayUpdate(object, diff, factory);
  }

  void Apply(const View::CompositeValue& object, const View::CompositeValue& diff) {
    result = ApplyCompositeUpdate(object, diff, factory);
  }

  UnitFactory& factory;
  UnitPtr result = nullptr;
};

// The diff may bear its markers many times, and a plain entry that is one shows it to every trait that it meets: where
// leaving them out of the copy is the same as removing them from it, they are not copied.
UnitPtr ApplyFullCopy(const View::Unit& object, const View::Unit& diff, UnitFactory& factory) {
  static constexpr std::array<const Title*, 3> Markers{&Marker::PackedDiff, &Marker::FullElementCopy,
                                                       &Marker::FixedTraitedFullCopy};
  // Told by the copy where it is made; a kept copy stands only for a diff of ours, which may be asked.
  std::optional<bool> bringsAllTraits;
  UnitPtr result = StrippedOnce(diff, Markers, factory, [&] {
    UnitPtr copy = CopyOmittingPlainly(diff, Markers, factory);
    if (copy) {
      bringsAllTraits = HasTrait(diff, Marker::FixedTraitedFullCopy);
    } else {
      copy = CopyUnit(diff, factory);
      RemoveTrait(*copy, Marker::PackedDiff);
      RemoveTrait(*copy, Marker::FullElementCopy);
      bringsAllTraits = RemoveTrait(*copy, Marker::FixedTraitedFullCopy) != 0;
    }
    return copy;
  });
  if (!bringsAllTraits)
    bringsAllTraits = HasTrait(diff, Marker::FixedTraitedFullCopy);
  if (!*bringsAllTraits)
    CopyTraits(object, *result, factory);
  return result;
}

// Trees that are too deep or too large to show must not hide the failure itself, which then goes without them.
Common::Error DescribeFailure(const View::Unit& object, const View::Unit& diff) {
  constexpr Common::ErrorLocation Location = ThisFile.At("MergeImpl", 90);
  try {
    const Common::String message = Common::FormatCatalogueMessage2(
        GetCatalogueText(Common::MessageKey::MergeFailedWithDumps), DumpUnit(object), DumpUnit(diff));
    Common::Error error = MakeTracedError(Common::ErrorCode::MergeFailed, message, Location);
    return error.GetCode() == Common::ErrorCode::MergeFailed ? error : MakeMergeError(Location);
  } catch (const Common::Error&) {
    return MakeMergeError(Location);
  } catch (const std::exception&) {
    return MakeMergeError(Location);
  }
}

// A view of ours that shows a unit of ours without its traits of one name hands out that unit's own units.
bool HandsOutOwnUnits(const View::Unit& diff) {
  if (IsOwnUnit(diff))
    return true;
  const auto* sieve = dynamic_cast<const View::ExcludeTraitUnit*>(&diff);
  return sieve != nullptr && IsOwnUnit(sieve->GetInner());
}

}  // namespace

UnitPtr Merge(const View::Unit& object, const View::Unit& diff, UnitFactory& factory) {
  try {
    // Neither tree changes while the merge reads them, and each unit that it builds is whole before anything compares
    // it, so what its comparisons learn may last for the whole merge.
    const OrderScope order;
    const UpdatePlans own(false);
    return InternalMerge(object, diff, factory, /*requirePackedDiff=*/true);
  } catch (const Common::Error& reason) {
    ThrowWithReason(DescribeFailure(object, diff), reason);
  }
}

UnitPtr InternalMerge(const View::Unit& object, const View::Unit& diff, UnitFactory& factory, bool requirePackedDiff) {
  Common::CheckStackDepth();
  if (requirePackedDiff && !HasTrait(diff, Marker::PackedDiff))
    throw ModuleError(MakeMergeError(ThisFile.At("InternalMerge", 39)));
  if (IsEmptyDiff(diff))
    return CopyUnit(object, factory);
  if (HasTrait(diff, Marker::FullElementCopy))
    return ApplyFullCopy(object, diff, factory);

  // What another implementation hands out below its unit may live for one call only.
  std::optional<UpdatePlans> noPlans;
  if (!HandsOutOwnUnits(diff))
    noPlans.emplace(false);
  UnitPtr result =
      HasTrait(diff, Marker::TraitsOnlyDiff) ? CopyUnitValue(object, factory) : MergeValues(object, diff, factory);
  MergeTraits(object, diff, *result, factory);
  return result;
}

UnitPtr MergeValues(const View::Unit& object, const View::Unit& diff, UnitFactory& factory) {
  MergeValueOperation operation{factory};
  BinaryValueOperation::Run(operation, object, diff);
  return std::move(operation.result);
}

}  // namespace Ryn::Util
