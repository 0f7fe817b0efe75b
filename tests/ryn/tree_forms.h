// Runs a test on its trees in each form that an algorithm may meet: made by either factory, recursively decorated, or
// shown by a view whose items live only for the call that hands them out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <variant>
#include <vector>

#include "ryn/view/recursive_decoration.h"
#include "tests/ryn/fleeting_unit.h"
#include "tests/ryn/foreign_unit.h"
#include "tests/support/trees.h"

namespace Ryn::Testing {

// A decoration that changes nothing. It lives on the heap, so that a sanitizer sees any use of an item after its call.
class Transparent final : public View::Unit {
 public:
  explicit Transparent(const View::Unit& inner) : shown_(std::make_unique<SieveOfNothing>(inner)) {}

  void Accept(View::UnitReader& reader) const override { shown_->Accept(reader); }
  const View::Traits& GetTraits() const override { return shown_->GetTraits(); }

 private:
  std::unique_ptr<View::Unit> shown_;
};

class Form {
 public:
  enum class Shown { Plainly, Decorated, Fleeting };

  Form(Construction::UnitFactory& factory, Shown shown) : factory_(factory), shown_(shown) {}

  Construction::UnitFactory& GetFactory() const { return factory_; }

  // The unit lives as long as the form.
  const View::Unit& Show(const Tree& tree) {
    units_.push_back(tree.Copy(factory_));
    if (shown_ == Shown::Decorated)
      units_.push_back(std::make_unique<View::RecursiveDecoration::UnitDecorator<Transparent>>(*units_.back()));
    else if (shown_ == Shown::Fleeting)
      units_.push_back(std::make_unique<FleetingUnit>(*units_.back()));
    return *units_.back();
  }

 private:
  Construction::UnitFactory& factory_;
  Shown shown_;
  std::vector<std::unique_ptr<View::Unit>> units_;
};

template <class Test>
void InEachForm(Test test) {
  static const auto vocabulary = Construction::CreateVocabularyFactory();
  const auto run = [&](const char* name, Form form) {
    SCOPED_TRACE(name);
    test(form);
  };
  run("in memory", {Factory(), Form::Shown::Plainly});
  run("vocabulary", {*vocabulary, Form::Shown::Plainly});
  run("decorated", {Factory(), Form::Shown::Decorated});
  run("fleeting", {Factory(), Form::Shown::Fleeting});
}

struct Fails {
  bool operator==(const Fails&) const = default;
  friend void PrintTo(const Fails& fails, std::ostream* stream) { *stream << "error " << std::hex << fails.code; }

  std::uint32_t code;
};

struct NoUnit {
  bool operator==(const NoUnit&) const = default;
  friend void PrintTo(const NoUnit& /*nothing*/, std::ostream* stream) { *stream << "no unit"; }
};

using Outcome = std::variant<NoUnit, Tree, Fails>;

template <class Call>
Outcome OutcomeOf(Call call) {
  try {
    if (Construction::UnitPtr unit = call())
      return Tree(std::move(unit));
    return NoUnit{};
  } catch (const Common::Error& error) {
    return Fails{error.GetCode()};
  }
}

struct PairCase {
  const char* name;
  Tree left;
  Tree right;
  Outcome expected;
};

// For an operation that makes a unit from two trees and a factory.
template <class Operation>
void ExpectOutcomes(Operation operation, const std::vector<PairCase>& cases) {
  InEachForm([&](Form& form) {
    for (const PairCase& c : cases) {
      const auto call = [&] { return operation(form.Show(c.left), form.Show(c.right), form.GetFactory()); };
      EXPECT_EQ(OutcomeOf(call), c.expected) << c.name;
    }
  });
}

}  // namespace Ryn::Testing
