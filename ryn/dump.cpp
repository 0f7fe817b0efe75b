/*
 * Prints a unit and all below it as indented text. Dump writes the root's line, and
 * PrintUnitRecord then recurses through ValuePrinter into traits, elements and properties. Each
 * Layout in that walk refers to the same DumpText, which gathers the text and counts its final
 * length as it goes. Indentation is put in at the end by Expand, so a result that is too long
 * fails during the walk. Whoever calls PrintUnitRecord must have begun the line and written the
 * name.
 */
#include "ryn/util/dump.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/stack_guard.h"
#include "common/text.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {
namespace {

// The C interface reports the length as a signed 32-bit number.
constexpr std::uint64_t LengthLimit = std::uint64_t{1} << 31;
constexpr std::size_t SpacesPerLevel = 2;

// EntryOfKind picks the entry by kind, so the order matters. Entries that end in an equals sign
// are followed directly by the data.
constexpr std::tuple KindTexts{u" (NIL)",
                               u" (b) = ",
                               u" (h) = ",
                               u" (a) = ",
                               u" (t) = ",
                               u" (s) = ",
                               u" (j) = ",
                               u" (i) = ",
                               u" (y) = ",
                               u" (x) = ",
                               u" (d) = ",
                               u" (Blob) Size = ",
                               u" (Common::Guid) = ",
                               u" (Common::String) = ",
                               u" (Common::Error)",
                               u" (Array)",
                               u" (Composite)"};

// The text of a dump. Indentation grows with the square of the depth, so it is only noted until the end: a dump that
// turns out too long has then cost no more memory than its tree.
class DumpText {
 public:
  explicit DumpText(std::string_view rootIndent) { Common::Utf8ToUtf16(rootIndent_, rootIndent); }

  // Up to the first zero.
  void Write(std::u16string_view text) {
    // Without a zero, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    Count(text.size());
    text_ += text;
  }

  // `to_chars` knows no locale.
  template <class Number, class... Format>
  void WriteNumber(Number number, Format... format) {
    // The longest 64-bit integer takes 20 characters and a double with six digits fewer, so the
    // buffer suffices and the error code of to_chars needs no check.
    std::array<char, 32> digits{};
    char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number, format...).ptr;
    Count(end - digits.data());
    std::copy(digits.data(), end, std::back_inserter(text_));
  }

  // The root indent is written as ordinary text, and the gap is noted right after it. Its spaces
  // count towards the length at once: level 3 adds 6.
  void Indent(std::size_t level) {
    Write(rootIndent_);
    Count(level * SpacesPerLevel);
    gaps_.push_back({text_.size(), level * SpacesPerLevel});
  }

  // The gaps are in order of position because text_ only grows. With the text "ab" and a gap of 2
  // spaces at position 1, the result is "a", two spaces, "b".
  Common::String Expand() const {
    Common::String whole;
    whole.reserve(length_);
    std::size_t copied = 0;
    for (const Gap& gap : gaps_) {
      whole.append(text_, copied, gap.position - copied).append(gap.spaces, u' ');
      copied = gap.position;
    }
    whole.append(text_, copied);
    return whole;
  }

 private:
  struct Gap {
    std::size_t position;
    std::size_t spaces;
  };

  // Write and WriteNumber call this before they append, so text beyond the limit is never stored.
  void Count(std::size_t units) {
    length_ += units;
    CheckOutOfRange(length_, LengthLimit);
  }

  Common::String rootIndent_;
  Common::String text_;
  std::vector<Gap> gaps_;
  std::uint64_t length_ = 0;
};

// Where a record goes. A trait and all that lies below it share one line, so they go without line ends.
struct Layout {
  Layout Deeper() const { return {out, level + 1, lineEnds}; }

  void BeginLine() const { out.Indent(level); }

  void EndLine() const {
    if (lineEnds)
      out.Write(u"\n");
  }

  DumpText& out;
  std::size_t level;
  bool lineEnds;
};

void PrintUnitRecord(const View::Unit& unit, const Layout& layout);

void PrintName(const Title& name, DumpText& out) { out.Write(Common::Utf8ToUtf16String(name.GetText())); }

void PrintErrorFields(const Common::Error& error, DumpText& out) {
  out.Write(u" Code = ");
  out.WriteNumber(error.GetCode());
  out.Write(u" LineTag = ");
  out.WriteNumber(error.GetPayload() != nullptr ? error.GetPayload()->lineTag : 0, 16);
  if (const Common::String message = error.GetMessage(); !message.empty()) {
    out.Write(u" Message = ");
    out.Write(message);
  }
}

// The layout is taken by value, so the level can rise without touching the caller's. Each inner
// error stands one level below the one that holds it, and code 0 ends the chain.
void PrintErrorChain(const Common::Error& error, Layout layout) {
  for (Common::Error inner = error.GetInner(); inner.GetCode() != 0; inner = inner.GetInner()) {
    ++layout.level;
    layout.BeginLine();
    layout.out.Write(u"(SubError)");
    PrintErrorFields(inner, layout.out);
    layout.EndLine();
  }
}

void PrintTraits(const View::Unit& unit, const Layout& layout) {
  ForEachTrait(unit, [&](const View::Trait& trait) {
    layout.BeginLine();
    layout.out.Write(u"[");
    PrintName(trait.GetName(), layout.out);
    // Line ends are switched off for the value, and Deeper passes that on to everything below it.
    PrintUnitRecord(trait.GetValue(), {layout.out, layout.level, false});
    // The nested records of a container also begin with indents on this shared line, so the
    // closing bracket gets one too.
    if (IsContainer(trait.GetValue()))
      layout.out.Indent(layout.level);
    layout.out.Write(u"]");
    layout.EndLine();
  });
}

template <DataKind T>
void PrintData(const T& data, DumpText& out) {
  // Six significant digits: 3.14159265 is printed as 3.14159.
  if constexpr (std::is_same_v<T, Kind::Double>)
    out.WriteNumber(data, std::chars_format::general, 6);
  else if constexpr (ScalarKind<T>)
    out.WriteNumber(+data);  // Promoted, as there is no `to_chars` for a bool.
  else if constexpr (std::is_same_v<T, Kind::Blob>)
    out.WriteNumber(data.size());
  else if constexpr (std::is_same_v<T, Kind::Guid>)
    out.Write(Common::Utf8ToUtf16String(Common::GuidToString(data).c_str()));
  else if constexpr (std::is_same_v<T, Kind::String>)
    out.Write(data);
  else
    PrintErrorFields(data, out);
}

// Elements have no name, so their position, counted from 0, stands in its place.
void PrintChildren(const View::ArrayValue& array, const Layout& layout) {
  std::uint64_t index = 0;
  ForEachElement(array, [&](const View::Unit& element) {
    layout.BeginLine();
    layout.out.WriteNumber(index++);
    PrintUnitRecord(element, layout);
  });
}

void PrintChildren(const View::CompositeValue& composite, const Layout& layout) {
  ForEachProperty(composite, [&](const View::Property& property) {
    layout.BeginLine();
    PrintName(property.GetName(), layout.out);
    PrintUnitRecord(property.GetValue(), layout);
  });
}

// Finishes the record's own line before any nested one begins. Inner errors come next, then
// traits, then children.
struct ValuePrinter {
  template <class Value>
  void operator()(const Value& value) const {
    using K = KindOf<Value>;
    layout.out.Write(EntryOfKind<K>(KindTexts));
    if constexpr (DataKind<K>)
      PrintData(value.GetValue(), layout.out);
    layout.EndLine();

    if constexpr (std::is_same_v<K, Kind::Error>)
      PrintErrorChain(value.GetValue(), layout);
    PrintTraits(unit, layout.Deeper());
    if constexpr (ContainerKind<K>)
      PrintChildren(value, layout.Deeper());
  }

  const View::Unit& unit;
  const Layout& layout;
};

// The caller has begun the line and written the record's name.
void PrintUnitRecord(const View::Unit& unit, const Layout& layout) {
  // The recursion is as deep as the tree, so the stack is checked at each record.
  Common::CheckStackDepth();
  View::VisitValue(unit, ValuePrinter{unit, layout});
}

Common::String Dump(const View::Unit& unit, std::string_view indent, bool lineEnds) {
  DumpText out(indent);
  const Layout layout{out, 0, lineEnds};
  layout.BeginLine();
  out.Write(u"Root");
  PrintUnitRecord(unit, layout);
  return out.Expand();
}

}  // namespace

Common::String DumpUnit(const View::Unit& unit) { return Dump(unit, " ", true); }

void DumpUnitToStream(const View::Unit& unit, std::string_view indent, std::ostream& stream, bool lineEnds) {
  std::string text;
  // The whole dump exists before the stream is touched, so one that fails while it is built writes
  // nothing.
  Common::Utf16ToUtf8(text, Dump(unit, indent, lineEnds));
  stream.write(text.data(), std::ssize(text));
}

}  // namespace Ryn::Util
