// `Object<H>`, the one concrete unit, and the holders H of the kinds that have no children.
#pragma once

#include <memory>
#include <utility>

#include "ryn/construction/unit.h"
#include "ryn/heap.h"
#include "ryn/traits_holder.h"
#include "ryn/unit_watcher.h"

namespace Ryn {

// The holders' move constructors take over another's value, so that a unit can move to a new place (see
// ryn/relocation.h). Their interfaces can't be copied, and have nothing to copy.
class NilValueHolder final : public Construction::NilValue {
 public:
  NilValueHolder() = default;
  NilValueHolder(NilValueHolder&& /*other*/) noexcept {}
};

template <ScalarKind T>
class ScalarValueHolder final : public Construction::ScalarValue<T> {
 public:
  explicit ScalarValueHolder(T value) : value_(value) {}
  ScalarValueHolder(ScalarValueHolder&& other) noexcept : value_(other.value_) {}

  T GetValue() const override { return value_; }
  void SetValue(T value) override { value_ = value; }

 private:
  T value_;
};

// An error value shares its records with the error that it was set from.
template <ComplexKind T>
class ComplexValueHolder final : public Construction::ComplexValue<T> {
 public:
  explicit ComplexValueHolder(const T& value) : value_(value) {}
  ComplexValueHolder(ComplexValueHolder&& other) noexcept : value_(std::move(other.value_)) {}

  const T& GetValue() const override { return value_; }
  void SetValue(const T& value) override { value_ = value; }

 private:
  T value_;
};

// Value and traits lie inside the object, so a scalar unit without traits is a single allocation.
template <class H>
class Object final : public Construction::Unit, public Heap::Allocated {
 public:
  template <class... Args>
  explicit Object(std::in_place_t /*tag*/, Args&&... args) : value_(std::forward<Args>(args)...) {}

  // Leaves `other` fit only to be destroyed.
  Object(Object&& other) noexcept : value_(std::move(other.value_)), traits_(std::move(other.traits_)) {}

  ~Object() override {
    if (UnitWatcher* const watcher = UnitWatcher::current; watcher != nullptr) [[unlikely]]
      watcher->OnGone(*this);
  }

  void Accept(View::UnitReader& reader) const override { reader.Visit(value_); }
  const View::Traits& GetTraits() const override { return traits_; }
  void Accept(Modification::UnitWriter& writer) override { writer.Visit(value_); }
  void Accept(Construction::UnitBuilder& builder) override { builder.Visit(value_); }
  Construction::Traits& GetTraits() override { return traits_; }

  // For those who reach the object through own_holders.h.
  bool IsBare() const { return traits_.GetItems().empty(); }
  H& GetHolder() { return value_; }
  const H& GetHolder() const { return value_; }

 private:
  H value_;
  TraitsHolder traits_;
};

template <class H, class... Args>
Construction::UnitPtr MakeObject(Args&&... args) {
  return std::make_unique<Object<H>>(std::in_place, std::forward<Args>(args)...);
}

}  // namespace Ryn
