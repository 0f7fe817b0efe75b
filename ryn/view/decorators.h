// Views that show a unit with fewer traits than it has, without copying anything:
//
//   ExcludeTraitUnit                                     the top unit without its traits of one name
//   HideTraitsUnit                                       the top unit without traits
//   RecursiveDecoration::UnitDecorator<HideTraitsUnit>   no traits at any depth (recursive_decoration.h)
//
// A decorator borrows the unit that it shows.
#pragma once

#include "ryn/view/unit.h"

namespace Ryn::View {

// Shows the value of another unit. The traits are up to the subclass.
class DelegatingUnit : public Unit {
 public:
  explicit DelegatingUnit(const Unit& inner) : inner_(inner) {}

  void Accept(UnitReader& reader) const override { inner_.Accept(reader); }

  const Unit& GetInner() const { return inner_; }

 private:
  const Unit& inner_;
};

class SieveTraits final : public Traits {
 public:
  enum class Mode : bool { KeepNamed, DropNamed };

  // Where the one who makes it knows that every trait inside is ours, so that nobody sees which of them are read, a
  // sieve over our own collection hands out the traits that it shows without looking at those that it hides, as they
  // lie together.
  SieveTraits(const Traits& inner, Title name, Mode mode, bool oursAlone = false);

  void ForEach(ItemProcessor<const Trait>& processor) const override;
  void ForEachNamed(const Title& name, ItemProcessor<const Trait>& processor) const override;

  // For a reader that walks the inner collection itself.
  const Traits& GetInner() const { return inner_; }
  bool Shows(const Trait& trait) const { return (trait.GetName() == name_) == (mode_ == Mode::KeepNamed); }
  const Title& GetName() const { return name_; }

 private:
  class FilteringTraitProcessor;

  const Traits& inner_;
  Title name_;
  Mode mode_;
  bool oursAlone_;
};

class SieveTraitsUnit : public DelegatingUnit {
 public:
  SieveTraitsUnit(const Unit& inner, const Title& name, SieveTraits::Mode mode, bool oursAlone = false)
      : DelegatingUnit(inner), sieve_(inner.GetTraits(), name, mode, oursAlone) {}

  const Traits& GetTraits() const override { return sieve_; }

 private:
  SieveTraits sieve_;
};

class ExcludeTraitUnit final : public SieveTraitsUnit {
 public:
  ExcludeTraitUnit(const Unit& inner, const Title& name, bool oursAlone = false)
      : SieveTraitsUnit(inner, name, SieveTraits::Mode::DropNamed, oursAlone) {}
};

class HideTraitsUnit final : public DelegatingUnit {
 public:
  explicit HideTraitsUnit(const Unit& inner) : DelegatingUnit(inner) {}

  const Traits& GetTraits() const override;
};

// Passes every visit on to another reader. A subclass overrides the kinds that it wants to change.
class DelegatingUnitReader : public Ryn::Detail::UniformVisitor<UnitReader, DelegatingUnitReader> {
 public:
  explicit DelegatingUnitReader(UnitReader& inner) : inner_(inner) {}

  template <class Value>
  void Handle(const Value& value) {
    inner_.Visit(value);
  }

 private:
  UnitReader& inner_;
};

}  // namespace Ryn::View
