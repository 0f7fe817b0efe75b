// A catalogue message whose one placeholder is the name of a trait or a property.
#pragma once

#include "common/catalogue.h"
#include "common/message_format.h"
#include "common/text.h"
#include "ryn/view/title.h"

namespace Ryn {

inline Common::String FormatNameMessage(Common::MessageKey key, const Title& name) {
  return Common::FormatCatalogueMessage(Common::GetCatalogueText(key), Common::Utf8ToUtf16String(name.GetText()));
}

}  // namespace Ryn
