// Finding, adding and deleting properties. A function that takes a unit raises the type mismatch for one that is not a
// composite.
//
// Those that return a pointer or a reference suit only trees that keep what they hand out, as the library's own do;
// see enumerate.h for the others.
#pragma once

#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// Null if there is no such property.
const View::Property* FindProperty(const View::Unit& unit, const Title& name);
Construction::Property* FindProperty(Construction::Unit& unit, const Title& name);
const View::Property* FindPropertyInValue(const View::CompositeValue& value, const Title& name);

bool HasProperty(const View::Unit& unit, const Title& name);
bool HasProperty(const View::CompositeValue& value, const Title& name);

// All from here to `AddNilTraitToProperty` raise `ErrorCode::PropertyNotFound` for a missing property.
[[noreturn]] void ThrowPropertyNotFound(const Title& name);

template <class Property>
Property& CheckPropertyValidity(Property* property, const Title& name) {
  if (property == nullptr)
    ThrowPropertyNotFound(name);
  return *property;
}

const View::Property& GetProperty(const View::CompositeValue& value, const Title& name);
Construction::Property& GetProperty(Construction::Unit& unit, const Title& name);
bool PropertyHasTrait(const View::CompositeValue& value, const Title& propertyName, const Title& traitName);
void AddNilTraitToProperty(Construction::CompositeValue& value, const Title& propertyName, const Title& traitName,
                           Construction::UnitFactory& factory);

// A property of the same name is replaced.
void AddProperty(Construction::Unit& unit, Construction::PropertyPtr property);
void AddProperty(Construction::CompositeValue& value, Construction::PropertyPtr property);
void AddProperty(Construction::Unit& unit, const Title& name, Construction::UnitPtr content,
                 Construction::UnitFactory& factory);
void AddProperty(Construction::CompositeValue& value, const Title& name, Construction::UnitPtr content,
                 Construction::UnitFactory& factory);
void AddNilProperty(Construction::CompositeValue& value, const Title& name, Construction::UnitFactory& factory);

// A missing property is no error.
void DeleteProperty(Construction::Unit& unit, const Title& name);

}  // namespace Ryn::Util
