// The English texts of the library's messages. The compiler makes "ryn.msg" from them and embeds it in the module.

#include <algorithm>
#include <string_view>

#include "common/catalogue.h"
#include "common/catalogue_format.h"
#include "platform/tz_pak/embedded_file.h"

namespace Common {
namespace {

struct Message {
  MessageKey key;
  std::u16string_view text;
};

constexpr Message Messages[] = {
    {MessageKey::ArrayIndexAccess, u"RYN: Cannot access array unit at '{0}' by index '{1}'."},
    {MessageKey::BranchNotFound, u"RYN: Branch '{0}' cannot be found."},
    {MessageKey::DifferentProperties, u"RYN: Cannot assign units with different properties."},
    {MessageKey::DifferentTraits, u"RYN: Cannot assign units with different traits."},
    {MessageKey::DifferentTypes, u"RYN: Cannot assign units of different types."},
    {MessageKey::ElementNotFound, u"RYN: Element '{0}' cannot be found."},
    {MessageKey::RangeCheckFailed, u"RYN: Failed to check range inclusion."},
    {MessageKey::InternalError, u"RYN: An internal error has occurred."},
    {MessageKey::MergeFailed, u"RYN: Failed to merge object update."},
    {MessageKey::MergeFailedWithDumps, u"RYN: Failed to merge object update.\nObject is '{0}'.\nDiff is '{1}'."},
    {MessageKey::NullUnit, u"RYN: Null units are forbidden."},
    {MessageKey::OutOfRange, u"RYN: Out of range."},
    {MessageKey::PropertyNotFound, u"RYN: Property '{0}' cannot be found."},
    {MessageKey::UnknownPatternOperator, u"RYN: Name '{0}' of the trait is not registered for pattern."},
    {MessageKey::TraitNotFound, u"RYN: Trait '{0}' cannot be found."},
    {MessageKey::TraitNotUnique, u"RYN: Trait '{0}' is not unique."},
    {MessageKey::DiffOnEmptyUnit, u"RYN: Trying to apply diff to empty unit."},
    {MessageKey::ArrayExpected, u"RYN: Expected that path '{0}' contains an array."},
    {MessageKey::CorruptedStream, u"RYN: Unit object '{0}' is corrupted at position '{1}'."},
    {MessageKey::EmptyPathToken, u"RYN: Unit path '{0}' contains an empty token."},
    {MessageKey::TrailingPathSeparator, u"RYN: There is an invalid separator at the end of path '{0}'."},
    {MessageKey::BadPathStart, u"RYN: Beginning of unit path '{0}' contains an incorrect symbol."},
    {MessageKey::RemoveMissingProperty, u"RYN: Trying to remove missing property '{0}'."},
    {MessageKey::StructureMismatch, u"RYN: Object internal structure mismatch."},
    {MessageKey::TypeMismatch,
     u"RYN: There is a mismatch in object internal structure. "
     u"Expected object type is '{0}', actual object type is '{1}'."},
};

// The texts start with an empty one, which all the unused entries share.
constexpr size_t CountTextUnits() {
  size_t count = 1;
  for (const Message& message : Messages)
    count += message.text.size() + 1;
  return count;
}

struct CatalogueFile {
  MessageCatalogue header;
  std::array<char16_t, CountTextUnits()> texts;
};

constexpr CatalogueFile CompileCatalogue() {
  CatalogueFile file{{sizeof(CatalogueFile), CatalogueEntryCount, {}}, {}};
  const auto point = [&](size_t entry, size_t unit) {
    const size_t textPosition = offsetof(CatalogueFile, texts) + unit * sizeof(char16_t);
    file.header.slots[entry] = static_cast<CatalogueEntry>(textPosition - MessageCatalogue::SlotPosition(entry));
  };
  for (size_t entry = 0; entry < CatalogueEntryCount; ++entry)
    point(entry, 0);
  size_t unit = 1;
  for (const Message& message : Messages) {
    point(static_cast<size_t>(message.key), unit);
    std::ranges::copy(message.text, &file.texts[unit]);
    unit += message.text.size() + 1;
  }
  return file;
}

TZ_EMBEDDED_FILE constexpr ResourceApi::EmbeddedFile<CatalogueFile> Catalogue(CatalogueFileName, CompileCatalogue());

}  // namespace
}  // namespace Common
