// Addressing a unit inside a tree. A path is read in one of two ways (docs/paths.md has the details):
//
//   lookup path   "a.0^key"   names and array indexes, separated by '.' or '^'; a leading separator is optional
//   put path      ".a.b"      names only, each after a '.'
//
// In both, the empty path is the root, "&d;" stands for a '.' in a name and "&c;" for a '^'. Paths through our own
// trees may be of any length: nothing recurses there. Only a lookup that lends its unit recurses, and only at the steps
// out of units of another kind than ours.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/non_copyable.h"
#include "common/string.h"
#include "ryn/construction/unit_factory.h"

namespace Ryn::Util {

// A path argument, given as UTF-16 or as UTF-8. It is kept as UTF-8 because names are, so that an ASCII path, the
// usual case, is borrowed from the caller and never converted.
class UnitPath : public Common::NonCopyable {
 public:
  // NOLINTBEGIN(google-explicit-constructor): stands in for the text at call sites, as a string view does.

  // Null is the empty path. Malformed sequences read as they would after a conversion to UTF-16.
  UnitPath(const char* text);
  UnitPath(const char16_t* text) { Encode(text); }
  UnitPath(const Common::String& text) { Encode(text); }
  // NOLINTEND(google-explicit-constructor)

  std::string_view GetText() const { return text_; }
  bool IsEmpty() const { return text_.empty(); }
  Common::String ToUtf16() const;

 private:
  void Encode(std::u16string_view text);

  std::string storage_;
  std::string_view text_;
};

// Lookups give null for a null root and for a step that finds nothing, except that an index past the end of an array
// raises `ErrorCode::OutOfRange`.

// Reads '^' like '.'.
Construction::Unit* GetUnitAtPath(const UnitPath& path, Construction::Unit* root);

// As `GetUnitAtPath`, but raises `ErrorCode::BranchNotFound` in place of giving null.
Construction::Unit* GetBranch(const UnitPath& path, Construction::Unit* root);

// A name after '^' is a trait, which must exist exactly once. The pointer suits a tree that keeps what it hands out, as
// ours do. `WithUnitAtPath` lends the unit to the processor instead, from any tree, and tells whether there was one.
const View::Unit* FindUnitAtPath(const UnitPath& path, const View::Unit* root);
bool WithUnitAtPath(const UnitPath& path, const View::Unit* root, ItemProcessor<const View::Unit>& processor);
bool HasUnitAtPath(const UnitPath& path, const View::Unit* root);

// Does nothing if the path finds nothing, or the root. For an array element it raises the type mismatch.
void DeletePropertyAtPath(Construction::Unit* root, const UnitPath& path);

// As a lookup path: it has no step at all; one of its steps goes into a trait.
bool PathNamesRoot(const UnitPath& path);
bool PathHasTraitStep(const UnitPath& path);

// The steps are the same whether it is read as a lookup path or as a put path. ".a^b" and ".a..b" fail this test. A
// malformed put path raises its own error instead, since that tells the caller more.
bool PathReadsAlikeInBothForms(const UnitPath& path);

// Receives the names of a put path.
class PathWalker : public Common::NonCopyable {
 public:
  virtual ~PathWalker() = default;

  // The name between two adjacent dots is empty.
  virtual void OnProperty(const Title& token) = 0;

  // Holds a place in the order of operations. Nothing calls it.
  virtual void OnReserved() {}
  virtual void OnEmptyPath() {}
};

// A malformed put path raises `ErrorCode::General` before the walker hears of any name.
void WalkPath(const UnitPath& path, PathWalker& walker);

// Stores the unit at a put path, in place of what is there, and creates the composites that are missing on the way.
// Returns the root to keep: the unit itself for the empty path, a new composite for a null root, else the same root.
// If it throws, the tree is as it was.
std::shared_ptr<Construction::Unit> PutUnitInLocation(const std::shared_ptr<Construction::Unit>& root,
                                                      Construction::UnitPtr unit, const UnitPath& path,
                                                      Construction::UnitFactory& factory);

}  // namespace Ryn::Util
