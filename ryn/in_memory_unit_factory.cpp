#include "ryn/in_memory_unit_factory.h"

#include <cstddef>
#include <new>
#include <utility>

#include "common/flat_error.h"
#include "common/recursive_lock.h"
#include "common/scoped_lock.h"
#include "ryn/array_value_holder.h"
#include "ryn/composite_value_holder.h"
#include "ryn/construction/factories.h"
#include "ryn/object.h"
#include "ryn/property_holder.h"
#include "ryn/trait_holder.h"

namespace Ryn::Construction {
namespace {

template <DataKind T>
UnitPtr MakeUnit(const T& value) {
  if constexpr (ScalarKind<T>)
    return MakeObject<ScalarValueHolder<T>>(value);
  else
    return MakeObject<ComplexValueHolder<T>>(value);
}

// The caller's records may point into a module that is unloaded before the unit dies, so the unit gets records of its
// own. The flat form can't carry code 0; such an error is shared.
Common::Error Adopt(const Common::Error& error) {
  return error.GetCode() == 0 ? error : Common::DeserializeErrorChain(Common::SerializeErrorChain(error));
}

}  // namespace

UnitPtr InMemoryUnitFactory::CreateNil() { return MakeObject<NilValueHolder>(); }
UnitPtr InMemoryUnitFactory::CreateBool(Kind::Bool value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateByte(Kind::Byte value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateSByte(Kind::SByte value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateWord(Kind::Word value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateSWord(Kind::SWord value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateDWord(Kind::DWord value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateSDWord(Kind::SDWord value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateQWord(Kind::QWord value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateSQWord(Kind::SQWord value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateDouble(Kind::Double value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateBlob(const Kind::Blob& value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateGuid(const Kind::Guid& value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateString(const Kind::String& value) { return MakeUnit(value); }
UnitPtr InMemoryUnitFactory::CreateError(const Kind::Error& value) { return MakeUnit(Adopt(value)); }
UnitPtr InMemoryUnitFactory::CreateArray() { return MakeObject<ArrayValueHolder>(); }
UnitPtr InMemoryUnitFactory::CreateComposite() { return MakeObject<CompositeValueHolder>(); }

TraitPtr InMemoryUnitFactory::CreateTrait(const Title& name, UnitPtr unit) {
  return std::make_unique<TraitHolder>(name, std::move(unit));
}

PropertyPtr InMemoryUnitFactory::CreateProperty(const Title& name, UnitPtr unit) {
  return std::make_unique<PropertyHolder>(name, std::move(unit));
}

std::unique_ptr<UnitFactory> CreateInMemoryUnitFactory() { return std::make_unique<InMemoryUnitFactory>(); }

UnitFactory* GetInMemoryUnitFactory() {
  // Not on the heap and never destroyed: there is nothing to free at unload, and a host's exit handlers can still call
  // the library after ours have run.
  alignas(InMemoryUnitFactory) static std::byte storage[sizeof(InMemoryUnitFactory)];
  static UnitFactory* instance = nullptr;

  const Common::ScopedLock lock(Common::ProcessLock);
  if (instance == nullptr)
    instance = new (storage) InMemoryUnitFactory;
  return instance;
}

}  // namespace Ryn::Construction
