// The plain factory: names and texts are held by value, and nothing is shared. It has no state.
#pragma once

#include "ryn/construction/unit_factory.h"

namespace Ryn::Construction {

class InMemoryUnitFactory : public UnitFactory {
 public:
  UnitPtr CreateNil() override;
  UnitPtr CreateBool(Kind::Bool value) override;
  UnitPtr CreateByte(Kind::Byte value) override;
  UnitPtr CreateSByte(Kind::SByte value) override;
  UnitPtr CreateWord(Kind::Word value) override;
  UnitPtr CreateSWord(Kind::SWord value) override;
  UnitPtr CreateDWord(Kind::DWord value) override;
  UnitPtr CreateSDWord(Kind::SDWord value) override;
  UnitPtr CreateQWord(Kind::QWord value) override;
  UnitPtr CreateSQWord(Kind::SQWord value) override;
  UnitPtr CreateDouble(Kind::Double value) override;
  UnitPtr CreateBlob(const Kind::Blob& value) override;
  UnitPtr CreateGuid(const Kind::Guid& value) override;
  UnitPtr CreateString(const Kind::String& value) override;
  UnitPtr CreateError(const Kind::Error& value) override;
  UnitPtr CreateArray() override;
  UnitPtr CreateComposite() override;
  TraitPtr CreateTrait(const Title& name, UnitPtr unit) override;
  PropertyPtr CreateProperty(const Title& name, UnitPtr unit) override;
};

// Whether the vocabulary factory, which builds on this one, made the trait or the property. Only the class is looked
// at.
bool IsVocabularyTrait(const View::Trait& trait) noexcept;
bool IsVocabularyProperty(const View::Property& property) noexcept;

}  // namespace Ryn::Construction
