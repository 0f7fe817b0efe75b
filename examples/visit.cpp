// A tour of the object interface: build a tree with the library's factory, visit it, and catch an error.
//
//   c++ -std=c++20 visit.cpp $(pkg-config --cflags --libs ryn)
#include <ryn/construction/unit_factory.h>
#include <ryn/dll/api.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

namespace {

using namespace Ryn;

std::string ToAscii(const Common::String& text) { return {text.begin(), text.end()}; }

// A unit shows its value to a visitor. A `NullVisitor` ignores the kinds that we don't override.
class Printer : public View::NullVisitor {
 public:
  void Visit(const View::ScalarValue<Kind::DWord>& number) override { std::cout << number.GetValue(); }
  void Visit(const View::ComplexValue<Kind::String>& text) override { std::cout << ToAscii(text.GetValue()); }

  void Visit(const View::CompositeValue& composite) override {
    auto print = MakeProcessor<const View::Property>([&](const View::Property& property) {
      std::cout << property.GetName().GetText() << " = ";
      property.GetValue().Accept(*this);
      std::cout << '\n';
    });
    composite.ForEach(print);
  }
};

// A generic lambda makes a visitor too.
void SetProperty(Construction::Unit& unit, Construction::PropertyPtr property) {
  Construction::VisitValue(unit, [&]<class Value>(Value& value) {
    if constexpr (std::same_as<Value, Construction::CompositeValue>)
      value.Set(std::move(property));
  });
}

}  // namespace

int main() {
  Construction::UnitFactory* factory = nullptr;
  GetRynViewUnitFactory(&factory);

  const Construction::UnitPtr record = factory->CreateComposite();
  SetProperty(*record, factory->CreateProperty(Title("port"), factory->CreateDWord(443)));
  SetProperty(*record, factory->CreateProperty(Title("name"), factory->CreateString(u"gateway")));

  Printer printer;
  record->Accept(printer);

  try {
    factory->CreateProperty(Title("nothing"), nullptr);
  } catch (const Common::Error& error) {
    std::cout << "Error 0x" << std::hex << std::uppercase << error.GetCode() << ": " << ToAscii(error.GetMessage())
              << '\n';
    return error.GetCode() == Common::ErrorCode::NullUnit ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  return EXIT_FAILURE;
}
