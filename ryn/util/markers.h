// The names by which a diff tree says what changed. A marker is a trait, and only its name counts unless noted.
// The names are not reserved: a caller's own trait of such a name is read as the marker.
#pragma once

#include "ryn/view/title.h"

namespace Ryn::Util::Marker {

// On the top unit of every packed diff.
inline const Title PackedDiff = Title::FromLiteral("PackedDiff");

// How a diff unit applies: not at all; as a whole replacement, which may bring its complete traits; to traits alone.
inline const Title EmptyDiff = Title::FromLiteral("EmptyDiff");
inline const Title FullElementCopy = Title::FromLiteral("FullElementCopy");
inline const Title FixedTraitedFullCopy = Title::FromLiteral("FixedTraitedFullCopy");
inline const Title TraitsOnlyDiff = Title::FromLiteral("TraitsOnlyDiff");

// On a property, an element or a trait.
inline const Title Added = Title::FromLiteral("Added");
inline const Title Removed = Title::FromLiteral("Removed");

// On a composite that records the change of one trait, and the names of that record's two properties.
inline const Title FullDiff = Title::FromLiteral("FullDiff");
inline const Title PreviousValue = Title::FromLiteral("PreviousValue");
inline const Title NewValue = Title::FromLiteral("NewValue");

// On the properties of hand-made updates; the library never writes these. The last four hold the operand.
inline const Title AddOrUpdate = Title::FromLiteral("AddOrUpdate");
inline const Title StateDeclaration = Title::FromLiteral("StateDeclaration");
inline const Title IncrementState = Title::FromLiteral("IncrementState");
inline const Title DecrementState = Title::FromLiteral("DecrementState");
inline const Title BitwiseAndState = Title::FromLiteral("BitwiseAndState");
inline const Title BitwiseOrState = Title::FromLiteral("BitwiseOrState");

}  // namespace Ryn::Util::Marker
