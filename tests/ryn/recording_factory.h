// A factory that notes each unit, trait and property that it makes, for the tests of the order in which an algorithm
// asks for them. A caller's own factory sees that order.
#pragma once

#include <string>

#include "ryn/in_memory_unit_factory.h"

namespace Ryn::Testing {

class RecordingFactory final : public Construction::InMemoryUnitFactory {
 public:
  Construction::UnitPtr CreateNil() override { return Note("nil", InMemoryUnitFactory::CreateNil()); }
  Construction::UnitPtr CreateDWord(Kind::DWord value) override {
    return Note(std::to_string(value), InMemoryUnitFactory::CreateDWord(value));
  }
  Construction::UnitPtr CreateArray() override { return Note("[]", InMemoryUnitFactory::CreateArray()); }
  Construction::UnitPtr CreateComposite() override { return Note("{}", InMemoryUnitFactory::CreateComposite()); }

  Construction::TraitPtr CreateTrait(const Title& name, Construction::UnitPtr unit) override {
    return Note("<" + std::string(name.GetText()) + ">", InMemoryUnitFactory::CreateTrait(name, std::move(unit)));
  }
  Construction::PropertyPtr CreateProperty(const Title& name, Construction::UnitPtr unit) override {
    return Note(std::string(name.GetText()) + ":", InMemoryUnitFactory::CreateProperty(name, std::move(unit)));
  }

  // The calls so far, separated by blanks.
  std::string calls;

 private:
  template <class Made>
  Made Note(const std::string& what, Made made) {
    calls += calls.empty() ? what : " " + what;
    return made;
  }
};

}  // namespace Ryn::Testing
