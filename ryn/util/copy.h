// Deep copies of anything that can be read as a unit. The factory decides what the copy is made of.
#pragma once

#include <span>
#include <type_traits>
#include <vector>

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

Construction::UnitPtr CopyUnit(const View::Unit& source, Construction::UnitFactory& factory);

// Copies of the traits in their order, each made while the collection hands it out.
std::vector<Construction::TraitPtr> CopyEachTrait(const View::Traits& traits, Construction::UnitFactory& factory);

// A copy of a unit of ours without its traits of these names, the same as a whole copy from which those are removed,
// where every trait of the unit is plain (ours, in an order without cycles), so that the others fall in the same
// places either way; those of the names are not read. Null for any other unit, and for a factory other than the
// in-memory one, which would see fewer copies made.
Construction::UnitPtr CopyOmittingPlainly(const View::Unit& source, std::span<const Title* const> names,
                                          Construction::UnitFactory& factory);

// A twin of a tree that our own factory made, by that factory: each list of traits in the order that it has, where a
// copy places every trait again, which may order the composites of a cycle otherwise. Nothing of the tree is compared.
Construction::UnitPtr CopyOwnAsItStands(const View::Unit& source, Construction::UnitFactory& factory);

// In the results of all that follow, the top unit has no traits; the units inside it keep theirs.

Construction::UnitPtr CopyUnitValue(const View::Unit& source, Construction::UnitFactory& factory);
Construction::UnitPtr CopyArrayValue(const View::ArrayValue& source, Construction::UnitFactory& factory);
Construction::UnitPtr CopyCompositeValue(const View::CompositeValue& source, Construction::UnitFactory& factory);

inline Construction::UnitPtr CreateNilUnit(const View::NilValue& /*source*/, Construction::UnitFactory& factory) {
  return factory.CreateNil();
}

template <class Value>
Construction::UnitPtr CopyValue(const Value& source, Construction::UnitFactory& factory) {
  if constexpr (DataKind<KindOf<Value>>)
    return Construction::CreateUnit(factory, source.GetValue());
  else if constexpr (std::is_same_v<KindOf<Value>, Kind::Array>)
    return CopyArrayValue(source, factory);
  else if constexpr (std::is_same_v<KindOf<Value>, Kind::Composite>)
    return CopyCompositeValue(source, factory);
  else
    return CreateNilUnit(source, factory);
}

}  // namespace Ryn::Util
