// `ForeignUnit` shows a tree unchanged, but through none of our own holders, for which the algorithms have shortcuts;
// `CountedTrait` is a trait of another implementation that counts its reads.
#pragma once

#include <utility>

#include "ryn/construction/unit.h"
#include "ryn/view/recursive_decoration.h"

namespace Ryn::Testing {

// A trait of another implementation that counts how often it is read.
class CountedTrait final : public View::Trait {
 public:
  CountedTrait(Construction::TraitPtr inner, int& reads) : inner_(std::move(inner)), reads_(reads) {}
  const Title& GetName() const override {
    ++reads_;
    return inner_->GetName();
  }
  const View::Unit& GetValue() const override {
    ++reads_;
    return inner_->GetValue();
  }

 private:
  Construction::TraitPtr inner_;
  int& reads_;
};

struct SieveOfNothing : View::SieveTraitsUnit {
  explicit SieveOfNothing(const View::Unit& inner)
      : SieveTraitsUnit(inner, Title::FromLiteral("no such trait"), View::SieveTraits::Mode::DropNamed) {}
};

using ForeignUnit = View::RecursiveDecoration::UnitDecorator<SieveOfNothing>;

}  // namespace Ryn::Testing
