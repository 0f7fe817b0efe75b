// `UnitFactory`, the only source of units, traits and properties. What it makes may outlive it.
#pragma once

#include <tuple>

#include "common/non_copyable.h"
#include "ryn/construction/unit.h"

namespace Ryn::Construction {

// A new unit has no traits, and holds its own copy of the value. Any number of threads may share a factory.
class UnitFactory : public Common::NonCopyable {
 public:
  virtual ~UnitFactory() = default;

  virtual UnitPtr CreateNil() = 0;
  virtual UnitPtr CreateBool(Kind::Bool value) = 0;
  virtual UnitPtr CreateByte(Kind::Byte value) = 0;
  virtual UnitPtr CreateSByte(Kind::SByte value) = 0;
  virtual UnitPtr CreateWord(Kind::Word value) = 0;
  virtual UnitPtr CreateSWord(Kind::SWord value) = 0;
  virtual UnitPtr CreateDWord(Kind::DWord value) = 0;
  virtual UnitPtr CreateSDWord(Kind::SDWord value) = 0;
  virtual UnitPtr CreateQWord(Kind::QWord value) = 0;
  virtual UnitPtr CreateSQWord(Kind::SQWord value) = 0;
  virtual UnitPtr CreateDouble(Kind::Double value) = 0;
  virtual UnitPtr CreateBlob(const Kind::Blob& value) = 0;
  virtual UnitPtr CreateGuid(const Kind::Guid& value) = 0;
  virtual UnitPtr CreateString(const Kind::String& value) = 0;
  virtual UnitPtr CreateError(const Kind::Error& value) = 0;
  virtual UnitPtr CreateArray() = 0;
  virtual UnitPtr CreateComposite() = 0;

  // Both refuse an empty pointer with `ErrorCode::NullUnit`.
  virtual TraitPtr CreateTrait(const Title& name, UnitPtr unit) = 0;
  virtual PropertyPtr CreateProperty(const Title& name, UnitPtr unit) = 0;
};

// Calls the creator of kind K, for code that is generic over kinds. `Kind::Array{}` gives an empty array.
template <class K>
UnitPtr CreateUnit(UnitFactory& factory, const K& value) {
  using F = UnitFactory;
  constexpr auto create = EntryOfKind<K>(
      std::tuple{&F::CreateNil, &F::CreateBool, &F::CreateByte, &F::CreateSByte, &F::CreateWord, &F::CreateSWord,
                 &F::CreateDWord, &F::CreateSDWord, &F::CreateQWord, &F::CreateSQWord, &F::CreateDouble, &F::CreateBlob,
                 &F::CreateGuid, &F::CreateString, &F::CreateError, &F::CreateArray, &F::CreateComposite});
  if constexpr (DataKind<K>)
    return (factory.*create)(value);
  else
    return (factory.*create)();
}

}  // namespace Ryn::Construction
