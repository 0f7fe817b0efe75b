// `Tree`, a unit tree as a plain value, and builders that let a table of cases read as data:
//
//   Composite({{"port", 80}, {"hosts", Array("a", "b").With("Searchable")}, {"level", Byte(3)}})
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ryn/construction/factories.h"

namespace Ryn::Testing {

inline Construction::UnitFactory& Factory() { return *Construction::GetInMemoryUnitFactory(); }

// Never changes, so its copies share one unit. `Copy` gives a unit of one's own.
class Tree {
 public:
  // NOLINTBEGIN(google-explicit-constructor): the conversions are what keeps the tables short.
  Tree(Construction::UnitPtr unit);
  Tree(const View::Unit& unit);  // A deep copy.
  Tree(int value);               // A dword, the everyday number.
  Tree(unsigned value);
  Tree(bool value);
  Tree(double value);
  Tree(const char* text);
  Tree(const char16_t* text);
  Tree(const void*) = delete;  // Or any pointer would pass for a bool.

  operator const View::Unit&() const { return *unit_; }
  // NOLINTEND(google-explicit-constructor)

  const View::Unit& operator*() const { return *unit_; }
  const View::Unit* Get() const { return unit_.get(); }

  // The same tree with one more trait on its top unit. Without a value the trait holds nil.
  Tree With(std::string_view name) const;
  Tree With(std::string_view name, const Tree& value) const;

  Construction::UnitPtr Copy(Construction::UnitFactory& factory = Factory()) const;

  // The library's own equality: traits count, error messages don't, and a NaN equals no other.
  friend bool operator==(const Tree& left, const Tree& right);
  friend void PrintTo(const Tree& tree, std::ostream* stream);

 private:
  std::shared_ptr<const View::Unit> unit_;
};

template <class K>
Tree Value(const K& value) {
  return Construction::CreateUnit(Factory(), value);
}

inline Tree Nil() { return Value(Kind::Nil{}); }
inline Tree Byte(Kind::Byte value) { return Value(value); }
inline Tree SByte(Kind::SByte value) { return Value(value); }
inline Tree Word(Kind::Word value) { return Value(value); }
inline Tree SWord(Kind::SWord value) { return Value(value); }
inline Tree SDWord(Kind::SDWord value) { return Value(value); }
inline Tree QWord(Kind::QWord value) { return Value(value); }
inline Tree SQWord(Kind::SQWord value) { return Value(value); }
inline Tree Blob(const Kind::Blob& bytes = {}) { return Value(bytes); }

// A guid whose sixteen bytes are all `fill`.
Tree Guid(unsigned char fill);

// An error without record for code 0.
Kind::Error MakeError(std::uint32_t code, const char16_t* message = u"failure");
inline Tree Error(std::uint32_t code, const char16_t* message = u"failure") { return Value(MakeError(code, message)); }

Tree ArrayOf(const std::vector<Tree>& elements);

template <class... Elements>
Tree Array(const Elements&... elements) {
  return ArrayOf({Tree(elements)...});
}

struct Member {
  std::string name;
  Tree value;
};

Tree CompositeOf(const std::vector<Member>& members);
inline Tree Composite(std::initializer_list<Member> members = {}) { return CompositeOf(members); }

// One tree of each kind, in kind order. None holds its kind's zero value.
std::vector<Tree> OneOfEachKind();

enum class Nesting { Arrays, Composites, Traits };

// Wraps `leaf` in `depth` levels, without recursion. The properties and the traits are all named "n".
Construction::UnitPtr Nest(Nesting nesting, std::size_t depth, const Tree& leaf = Nil());

}  // namespace Ryn::Testing
