// `FleetingUnit` shows a tree as another implementation may: every value, element, property and trait that it hands
// out, with the name and the data inside, is a copy made for that one call and destroyed when the call returns. Only
// the top unit lasts. An algorithm that keeps anything it was handed, and uses it later, reads freed memory, which a
// sanitizer reports; a plain build mostly crashes.
//
// Each temporary is a small object on the stack whose state lives on the heap, so even a use of the object itself,
// after its frame is gone, ends in freed memory.
//
// While a `CallLog` is open, the fleeting units and traits note every call that reads them, by the unit that they
// show, for the tests of which units an algorithm reads and in which order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "ryn/view/recursive_decoration.h"

namespace Ryn::Testing {

class FleetingUnit;

class CallLog {
 public:
  struct Call {
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& call, std::ostream* stream) { *stream << call.what << " of " << call.shown; }

    const View::Unit* shown;
    std::string_view what;
  };

  CallLog() : outer_(std::exchange(open_, this)) {}
  ~CallLog() { open_ = outer_; }

  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  static void Note(const View::Unit& shown, std::string_view what) {
    if (open_ != nullptr)
      open_->calls.push_back({&shown, what});
  }

  std::vector<Call> calls;

 private:
  static inline thread_local CallLog* open_ = nullptr;  // Each thread notes the calls that it makes.
  CallLog* outer_;
};

namespace Fleeting {

template <class Item, class Shown>
using Handing = View::RecursiveDecoration::ProcessorDecorator<Item, Shown>;

// A trait or a property.
template <class Item>
class Named final : public Item {
 public:
  explicit Named(const Item& inner);

  const Title& GetName() const override;
  const View::Unit& GetValue() const override;

 private:
  struct State;
  std::unique_ptr<const State> state_;
};

class Traits final : public View::Traits {
 public:
  Traits(const View::Traits& inner, const View::Unit& shown)
      : inner_(std::make_unique<const View::Traits*>(&inner)), shown_(shown) {}

  void ForEach(ItemProcessor<const View::Trait>& processor) const override {
    CallLog::Note(shown_, "traits ForEach");
    Handing<View::Trait, Named<View::Trait>> handing(processor);
    (*inner_)->ForEach(handing);
  }

  void ForEachNamed(const Title& name, ItemProcessor<const View::Trait>& processor) const override {
    CallLog::Note(shown_, "traits ForEachNamed");
    Handing<View::Trait, Named<View::Trait>> handing(processor);
    (*inner_)->ForEachNamed(name, handing);
  }

 private:
  std::unique_ptr<const View::Traits* const> inner_;
  const View::Unit& shown_;
};

// Holds a copy of some data, so that deleting it needs no virtual destructor of the data's class.
template <class T>
struct Held {
  explicit Held(const T& copied) : data(copied) {}

  T data;
};

class Nil final : public View::NilValue {
 public:
  explicit Nil(const View::NilValue& /*inner*/) {}
};

template <class T>
class Scalar final : public View::ScalarValue<T> {
 public:
  explicit Scalar(const View::ScalarValue<T>& inner) : held_(std::make_unique<const Held<T>>(inner.GetValue())) {}

  T GetValue() const override { return held_->data; }

 private:
  std::unique_ptr<const Held<T>> held_;
};

template <class T>
class Complex final : public View::ComplexValue<T> {
 public:
  explicit Complex(const View::ComplexValue<T>& inner) : held_(std::make_unique<const Held<T>>(inner.GetValue())) {}

  const T& GetValue() const override { return held_->data; }

 private:
  std::unique_ptr<const Held<T>> held_;
};

class Array final : public View::ArrayValue {
 public:
  explicit Array(const View::ArrayValue& inner) : inner_(std::make_unique<const View::ArrayValue*>(&inner)) {}

  bool IsEmpty() const override { return (*inner_)->IsEmpty(); }
  std::uint64_t GetSize() const override { return (*inner_)->GetSize(); }

  void GetFront(ItemProcessor<const View::Unit>& processor) const override {
    Handing<View::Unit, FleetingUnit> handing(processor);
    (*inner_)->GetFront(handing);
  }

  void GetBack(ItemProcessor<const View::Unit>& processor) const override {
    Handing<View::Unit, FleetingUnit> handing(processor);
    (*inner_)->GetBack(handing);
  }

  void GetAt(std::uint64_t index, ItemProcessor<const View::Unit>& processor) const override {
    Handing<View::Unit, FleetingUnit> handing(processor);
    (*inner_)->GetAt(index, handing);
  }

  void ForEach(ItemProcessor<const View::Unit>& processor) const override {
    Handing<View::Unit, FleetingUnit> handing(processor);
    (*inner_)->ForEach(handing);
  }

 private:
  std::unique_ptr<const View::ArrayValue* const> inner_;
};

class Composite final : public View::CompositeValue {
 public:
  explicit Composite(const View::CompositeValue& inner)
      : inner_(std::make_unique<const View::CompositeValue*>(&inner)) {}

  void ForEach(ItemProcessor<const View::Property>& processor) const override {
    Handing<View::Property, Named<View::Property>> handing(processor);
    (*inner_)->ForEach(handing);
  }

  bool Find(const Title& name, ItemProcessor<const View::Property>& processor) const override {
    Handing<View::Property, Named<View::Property>> handing(processor);
    return (*inner_)->Find(name, handing);
  }

  // An enumerator hands out properties that must last until it moves on, which these don't. Like a decorated
  // composite, this one offers none, and since the library promises to work on those, no algorithm may ask.
  View::PropertyEnumerator GetEnumerator() const override {
    ADD_FAILURE() << "an algorithm asked a composite for its enumerator";
    return {};
  }

 private:
  std::unique_ptr<const View::CompositeValue* const> inner_;
};

template <class K>
using CopyOf = Ryn::Detail::SelectByKind<K, Nil, Scalar, Complex, Array, Composite>;

// Hands the reader a copy of each value in place of the value itself.
class Reader final : public Ryn::Detail::UniformVisitor<View::UnitReader, Reader> {
 public:
  explicit Reader(View::UnitReader& outer) : outer_(outer) {}

  template <class Shown>
  void Handle(const Shown& value) {
    outer_.Visit(CopyOf<KindOf<Shown>>(value));
  }

 private:
  View::UnitReader& outer_;
};

}  // namespace Fleeting

class FleetingUnit final : public View::Unit {
 public:
  explicit FleetingUnit(const View::Unit& inner) : state_(std::make_unique<const State>(inner)) {}

  void Accept(View::UnitReader& reader) const override {
    CallLog::Note(state_->inner, "Accept");
    Fleeting::Reader fleeting(reader);
    state_->inner.Accept(fleeting);
  }

  const View::Traits& GetTraits() const override {
    CallLog::Note(state_->inner, "GetTraits");
    return state_->traits;
  }

  const View::Unit& GetShown() const { return state_->inner; }

 private:
  struct State {
    explicit State(const View::Unit& inner) : inner(inner), traits(inner.GetTraits(), inner) {}

    const View::Unit& inner;
    Fleeting::Traits traits;
  };

  std::unique_ptr<const State> state_;
};

namespace Fleeting {

template <class Item>
struct Named<Item>::State {
  explicit State(const Item& inner) : name(std::string_view(inner.GetName().GetText())), unit(inner.GetValue()) {}

  Title name;
  FleetingUnit unit;
};

template <class Item>
Named<Item>::Named(const Item& inner) : state_(std::make_unique<const State>(inner)) {}

template <class Item>
const Title& Named<Item>::GetName() const {
  CallLog::Note(state_->unit.GetShown(), "item GetName");
  return state_->name;
}

template <class Item>
const View::Unit& Named<Item>::GetValue() const {
  CallLog::Note(state_->unit.GetShown(), "item GetValue");
  return state_->unit;
}

}  // namespace Fleeting
}  // namespace Ryn::Testing
