// The factory of outside callers. It differs from the in-memory factory in three operations: the names of traits and
// properties are interned, and a string that is one of the built-in values is shared.
#include <memory>
#include <typeinfo>
#include <utility>

#include "ryn/construction/factories.h"
#include "ryn/heap.h"
#include "ryn/in_memory_unit_factory.h"
#include "ryn/null_unit.h"
#include "ryn/object.h"
#include "ryn/string_vocabulary.h"

namespace Ryn::Construction {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/vocabulary_unit_factory.cpp", 0xFA82108CBF14908D};

class VocabularyPropertyHolder final : public Property, public Heap::Allocated {
 public:
  VocabularyPropertyHolder(SharedTitle name, UnitPtr value) : name_(std::move(name)), value_(std::move(value)) {
    if (!value_)
      ThrowNullUnit(ThisFile.At("VocabularyPropertyHolder", 601));
  }

  const Title& GetName() const override { return *name_; }
  const View::Unit& GetValue() const override { return *value_; }
  Unit& GetValue() override { return *value_; }

 private:
  SharedTitle name_;
  UnitPtr value_;
};

class VocabularyTraitHolder final : public View::Trait, public Heap::Allocated {
 public:
  VocabularyTraitHolder(SharedTitle name, UnitPtr value) : name_(std::move(name)), value_(std::move(value)) {
    if (!value_)
      ThrowNullUnit(ThisFile.At("VocabularyTraitHolder", 630));
  }

  const Title& GetName() const override { return *name_; }
  const View::Unit& GetValue() const override { return *value_; }

 private:
  SharedTitle name_;
  UnitPtr value_;
};

class VocabularyStringValue final : public ComplexValue<Kind::String> {
 public:
  explicit VocabularyStringValue(SharedString value) : value_(std::move(value)) {}

  const Kind::String& GetValue() const override { return *value_; }

  // Other units share the old text, so this one gets a string of its own.
  void SetValue(const Kind::String& value) override { value_ = std::make_shared<const Kind::String>(value); }

 private:
  SharedString value_;
};

class VocabularyUnitFactory final : public InMemoryUnitFactory {
 public:
  UnitPtr CreateString(const Kind::String& value) override {
    if (SharedString builtin = vocabulary_.FindBuiltinStringValue(value))
      return MakeObject<VocabularyStringValue>(std::move(builtin));
    return InMemoryUnitFactory::CreateString(value);
  }

  TraitPtr CreateTrait(const Title& name, UnitPtr unit) override {
    return std::make_unique<VocabularyTraitHolder>(vocabulary_.InternTitle(name), std::move(unit));
  }

  PropertyPtr CreateProperty(const Title& name, UnitPtr unit) override {
    return std::make_unique<VocabularyPropertyHolder>(vocabulary_.InternTitle(name), std::move(unit));
  }

 private:
  StringVocabulary vocabulary_;
};

}  // namespace

std::unique_ptr<UnitFactory> CreateVocabularyFactory() { return std::make_unique<VocabularyUnitFactory>(); }

bool IsVocabularyTrait(const View::Trait& trait) noexcept { return &typeid(trait) == &typeid(VocabularyTraitHolder); }

bool IsVocabularyProperty(const View::Property& property) noexcept {
  return &typeid(property) == &typeid(VocabularyPropertyHolder);
}

}  // namespace Ryn::Construction
