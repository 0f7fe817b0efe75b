#include "ryn/util/assign.h"

#include <type_traits>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/stack_guard.h"
#include "ryn/util/binary_value_operation.h"
#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"

namespace Ryn::Util {
namespace {

using Common::ErrorCode;
using Common::MessageKey;

constexpr Common::SourceFile ThisFile{"ryn/assign.cpp", 0x783ECC9AF307DFA2};

[[noreturn]] void Refuse(ErrorCode code, MessageKey key, const Common::ErrorLocation& location) {
  throw ModuleError(MakeTracedError(code, GetCatalogueText(key), location));
}

void EnsureUnitsCanBeAssigned(const View::Unit& target, const View::Unit& source) {
  if (!TraitsIncluded(source, target))
    Refuse(ErrorCode::DifferentTraits, MessageKey::DifferentTraits, ThisFile.At("EnsureUnitsCanBeAssigned", 152));
}

// What both passes do: refuse a pair of different kinds, and descend through composites by name. The rest is up to
// `Pass`, whose `Assign` takes two units and whose `Write` takes two values of any other kind.
template <class Pass>
struct AssignStrategy {
  template <class Target, class Source>
  void Apply(Target& target, const Source& source) {
    if constexpr (std::is_same_v<KindOf<Target>, KindOf<Source>>)
      static_cast<Pass&>(*this).Write(target, source);
    else
      Refuse(ErrorCode::DifferentTypes, MessageKey::DifferentTypes, ThisFile.At("Apply", 178));
  }

  void Apply(Modification::CompositeValue& target, const View::CompositeValue& source) {
    Common::CheckStackDepth();
    ForEachProperty(source, [&](const View::Property& from) {
      auto setter = MakeProcessor<Modification::Property>(
          [&](Modification::Property& to) { static_cast<Pass&>(*this).Assign(to.GetValue(), from.GetValue()); });
      if (!target.Find(from.GetName(), setter))
        Refuse(ErrorCode::DifferentProperties, MessageKey::DifferentProperties, ThisFile.At("Process", 94));
    });
  }
};

struct CheckAssignStrategy : AssignStrategy<CheckAssignStrategy> {
  void Assign(Modification::Unit& target, const View::Unit& source) {
    EnsureUnitsCanBeAssigned(target, source);
    BinaryValueOperation::RunInPlace(*this, target, source);
  }

  template <class Target, class Source>
  void Write(Target& /*target*/, const Source& /*source*/) {}
};

struct PerformAssignStrategy : AssignStrategy<PerformAssignStrategy> {
  void Assign(Modification::Unit& target, const View::Unit& source) {
    BinaryValueOperation::RunInPlace(*this, target, source);
  }

  template <class Target, class Source>
  void Write(Target& target, const Source& source) {
    if constexpr (DataKind<KindOf<Target>>)
      target.SetValue(source.GetValue());
  }

  void Write(Modification::ArrayValue& target, const View::ArrayValue& source) {
    target.Clear();
    ForEachElement(source, [&](const View::Unit& element) { target.PushBackCopy(CopyUnit(element, factory)); });
  }

  Construction::UnitFactory& factory;
};

}  // namespace

void AssignUnit(Modification::Unit& target, const View::Unit& source, Construction::UnitFactory& factory) {
  CheckAssignStrategy{}.Assign(target, source);
  PerformAssignStrategy{{}, factory}.Assign(target, source);
}

}  // namespace Ryn::Util
