/*
 * Makes the heap copies of texts, errors and units that callers receive, each held by a unique_ptr
 * until WriteOutput releases it.
 */
#include "ryn/dll/values.h"

#include "common/flat_error.h"
#include "ryn/util/serialize.h"

namespace Ryn::Dll {
namespace {

// The array starts uninitialized, so a size beyond the text leaves units that the caller must
// fill.
TextPtr CopyToNewArray(std::u16string_view text, std::size_t size) {
  auto copy = std::make_unique_for_overwrite<char16_t[]>(size);
  text.copy(copy.get(), text.size());
  return copy;
}

}  // namespace

Common::Error DecodeErrorBlob(const DataBlob* blob) {
  return Common::DeserializeErrorChain(CheckReference(blob)->bytes);
}

TextPtr CopyToNewString(std::u16string_view text) {
  TextPtr copy = CopyToNewArray(text, text.size() + 1);
  copy[text.size()] = u'\0';
  return copy;
}

// The length is checked first, so a text that is too long fails before anything is handed out.
void CopyToNewText(std::u16string_view text, char16_t** out, int* length) {
  const int size = CheckLength(text.size());
  WriteOutput(out, CopyToNewArray(text, text.size()));
  WriteOutput(length, size);
}

BlobPtr EncodeErrorBlob(const Common::Error& error) {
  return std::make_unique<DataBlob>(DataBlob{Common::SerializeErrorChain(error)});
}

BlobPtr SerializeToBlob(const View::Unit& unit) {
  auto blob = std::make_unique<DataBlob>();
  Util::SerializeUnit(unit, blob->bytes);
  return blob;
}

}  // namespace Ryn::Dll
