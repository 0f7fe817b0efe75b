/*
 * Lets tests write unit trees as plain values. Constructors from C++ values have the in-memory
 * factory make a unit, which the Tree then owns and shares as const. With and the builders work on
 * copies of their arguments, so a Tree in use elsewhere stays as it was. Comparison and printing
 * are left to the library's UnitsEqual and DumpUnit.
 */
#include "tests/support/trees.h"

#include <array>
#include <bit>
#include <ostream>
#include <utility>

#include "common/error_builder.h"
#include "common/text.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/copy.h"
#include "ryn/util/dump.h"
#include "ryn/util/equality.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"

namespace Ryn::Testing {

Tree::Tree(Construction::UnitPtr unit) : unit_(std::move(unit)) {}
Tree::Tree(const View::Unit& unit) : Tree(Util::CopyUnit(unit, Factory())) {}
// A negative number wraps around: -1 becomes the dword 0xFFFFFFFF.
Tree::Tree(int value) : Tree(static_cast<unsigned>(value)) {}
Tree::Tree(unsigned value) : Tree(Factory().CreateDWord(value)) {}
Tree::Tree(bool value) : Tree(Factory().CreateBool(value)) {}
Tree::Tree(double value) : Tree(Factory().CreateDouble(value)) {}
Tree::Tree(const char* text) : Tree(Factory().CreateString(Common::Utf8ToUtf16String(text))) {}
Tree::Tree(const char16_t* text) : Tree(Factory().CreateString(text)) {}

Tree Tree::With(std::string_view name) const { return With(name, Nil()); }

Tree Tree::With(std::string_view name, const Tree& value) const {
  Construction::UnitPtr unit = Copy();
  Util::AddTraitCopy(*unit, Title(name), value, Factory());
  return unit;
}

Construction::UnitPtr Tree::Copy(Construction::UnitFactory& factory) const { return Util::CopyUnit(*unit_, factory); }

bool operator==(const Tree& left, const Tree& right) { return Util::UnitsEqual(left, right); }

void PrintTo(const Tree& tree, std::ostream* stream) {
  *stream << '\n' << Common::Utf16ToUtf8String(Util::DumpUnit(tree).c_str());
}

Tree Guid(unsigned char fill) {
  std::array<unsigned char, sizeof(Kind::Guid)> bytes{};
  bytes.fill(fill);
  return Value(std::bit_cast<Kind::Guid>(bytes));
}

Kind::Error MakeError(std::uint32_t code, const char16_t* message) { return Common::MakeErrorWide(code, message, {}); }

Tree ArrayOf(const std::vector<Tree>& elements) {
  Construction::UnitPtr array = Factory().CreateArray();
  // The array takes ownership of what is appended, while a Tree may share its unit with others,
  // hence a copy for each element. The same Tree can therefore appear twice.
  for (const Tree& element : elements)
    AppendArrayElement(*array, element.Copy());
  return array;
}

Tree CompositeOf(const std::vector<Member>& members) {
  Construction::UnitPtr composite = Factory().CreateComposite();
  for (const Member& member : members)
    Util::AddProperty(*composite, Title(member.name), member.value.Copy(), Factory());
  return composite;
}

// Values follow the position in the list, negated for signed integers: the Word at 4 holds 4, the
// SWord at 5 holds -5. MakeLeaf counts on the same kind order for its indices.
std::vector<Tree> OneOfEachKind() {
  return {Nil(),
          true,
          Byte(2),
          SByte(-3),
          Word(4),
          SWord(-5),
          6,
          SDWord(-7),
          QWord(8),
          SQWord(-9),
          10.5,
          Blob({1, 1}),
          Guid(12),
          "thirteen",
          Error(14),
          Array(15),
          Composite({{"a", 16}})};
}

// Works from the inside out: each turn moves the finished part into a new outer unit, so nothing
// but the leaf is copied. Two levels of Arrays around 7 give [[7]], and depth 0 gives a bare copy
// of the leaf.
Construction::UnitPtr Nest(Nesting nesting, std::size_t depth, const Tree& leaf) {
  Construction::UnitFactory& factory = Factory();
  const Title name = Title::FromLiteral("n");
  Construction::UnitPtr unit = leaf.Copy();
  for (; depth > 0; --depth) {
    // `unit` must give up its tree before it is assigned the next level, or the assignment would
    // destroy the levels built so far.
    Construction::UnitPtr inner = std::move(unit);
    switch (nesting) {
      case Nesting::Arrays:
        unit = factory.CreateArray();
        AppendArrayElement(*unit, std::move(inner));
        break;
      case Nesting::Composites:
        unit = factory.CreateComposite();
        Util::AddProperty(*unit, name, std::move(inner), factory);
        break;
      case Nesting::Traits:
        // Here each level is a nil whose only content is its trait, and the leaf ends up as the
        // innermost trait's value.
        unit = factory.CreateNil();
        Util::AddTrait(*unit, name, std::move(inner), factory);
        break;
    }
  }
  return unit;
}

}  // namespace Ryn::Testing
