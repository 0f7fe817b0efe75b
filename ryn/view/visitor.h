// The shape that the visitors of all three levels share. Use them by their names at a level: `View::UnitReader`,
// `Modification::UnitWriter` and `Construction::UnitBuilder`, each with its `UnitVisitorAdaptor`.
#pragma once

#include "common/non_copyable.h"
#include "ryn/view/kinds.h"

namespace Ryn::Detail {

template <template <class> class ValueOf>
class UnitVisitor : public Common::NonCopyable {
 public:
  template <class K>
  using Value = ValueOf<K>;

  virtual ~UnitVisitor() = default;

  virtual void Visit(Value<Kind::Nil>& value) = 0;
  virtual void Visit(Value<Kind::Bool>& value) = 0;
  virtual void Visit(Value<Kind::Byte>& value) = 0;
  virtual void Visit(Value<Kind::SByte>& value) = 0;
  virtual void Visit(Value<Kind::Word>& value) = 0;
  virtual void Visit(Value<Kind::SWord>& value) = 0;
  virtual void Visit(Value<Kind::DWord>& value) = 0;
  virtual void Visit(Value<Kind::SDWord>& value) = 0;
  virtual void Visit(Value<Kind::QWord>& value) = 0;
  virtual void Visit(Value<Kind::SQWord>& value) = 0;
  virtual void Visit(Value<Kind::Double>& value) = 0;
  virtual void Visit(Value<Kind::Blob>& value) = 0;
  virtual void Visit(Value<Kind::Guid>& value) = 0;
  virtual void Visit(Value<Kind::String>& value) = 0;
  virtual void Visit(Value<Kind::Error>& value) = 0;
  virtual void Visit(Value<Kind::Array>& value) = 0;
  virtual void Visit(Value<Kind::Composite>& value) = 0;
};

// Implements a visitor interface by handing every value to `Derived::Handle`. No other class spells out all kinds.
template <class Visitor, class Derived>
class UniformVisitor : public Visitor {
  template <class K>
  using Value = typename Visitor::template Value<K>;

 public:
  void Visit(Value<Kind::Nil>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Bool>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Byte>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::SByte>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Word>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::SWord>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::DWord>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::SDWord>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::QWord>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::SQWord>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Double>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Blob>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Guid>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::String>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Error>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Array>& value) override { Self().Handle(value); }
  void Visit(Value<Kind::Composite>& value) override { Self().Handle(value); }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

// Makes a visitor of a borrowed operation object that can be called with a value of every kind.
template <class Visitor, class Op>
class UnitVisitorAdaptor : public UniformVisitor<Visitor, UnitVisitorAdaptor<Visitor, Op>> {
 public:
  explicit UnitVisitorAdaptor(Op& op) : op_(op) {}

  template <class Value>
  void Handle(Value& value) {
    op_(value);
  }

 private:
  Op& op_;
};

// Ignores every kind. A subclass overrides `Visit` for the kinds that it wants.
template <class Visitor>
class NullVisitor : public UniformVisitor<Visitor, NullVisitor<Visitor>> {
 public:
  template <class Value>
  void Handle(Value& /*value*/) {}
};

}  // namespace Ryn::Detail
