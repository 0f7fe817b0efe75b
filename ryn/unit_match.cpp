/*
 * Tests a unit against a pattern that is itself a unit, whose traits act as operators and whose
 * properties are patterns for the properties of the same names. MatchesPattern compares types
 * first, then runs the operators, then descends into composites, and all of these must hold.
 * Operators are found by name in one table, and those for negation and alternatives call
 * MatchesPattern again, so recursion follows the depth of the pattern. A unit that doesn't fit
 * gives false, while a malformed operand or an unknown operator throws a BadPattern error.
 */
#include "ryn/util/unit_match.h"

#include <map>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/stack_guard.h"
#include "common/text.h"
#include "ryn/name_message.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/compare.h"
#include "ryn/util/const_data_accessor.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/equality.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/value_getter.h"
#include "ryn/util/value_type.h"

namespace Ryn {

using Common::ErrorCode;
using Common::MessageKey;
using View::Unit;

namespace {

constexpr Common::SourceFile ThisFile{"ryn/unit_match.cpp", 0x7579DF73E32DA0C3};

void Require(bool condition, MessageKey key, const Common::ErrorLocation& location) {
  if (!condition)
    throw ModuleError(MakeErrorWide(ErrorCode::BadPattern, GetCatalogueText(key), location));
}

bool IsString(const Unit& unit) { return Util::GetValueTypeIndex(unit) == ValueTypeIndex::String; }

// Whether the test holds for the texts of two strings. A unit that is no string has no text, and so none passes.
template <class Test>
bool TextsPass(const Unit& unit, const Unit& operand, Test test) {
  using Text = View::ComplexValue<Kind::String>;
  // Stays false unless both callbacks run, which takes two strings.
  bool passes = false;
  Util::WithValue<Kind::String>(unit, [&](const Text& text) {
    Util::WithValue<Kind::String>(operand,
                                  [&](const Text& wanted) { passes = test(text.GetValue(), wanted.GetValue()); });
  });
  return passes;
}

template <class Test>
bool AnyElement(const Unit& array, Test test) {
  bool found = false;
  // The result of the test is both kept and returned, and true ends the walk; if it went on, a
  // later element would overwrite the hit. An empty array leaves false.
  auto processor = MakeProcessor<const Unit>([&](const Unit& element) { return found = test(element); });
  ForEachArrayElement(array, processor);
  return found;
}

// Values and their order. Traits break ties in the order, so a unit with traits can miss a bound of its own value.

bool AnyValuePattern(const Unit& /*actual*/, const Unit& /*operand*/) { return true; }

bool EqualValuePattern(const Unit& actual, const Unit& operand) { return Util::UnitValuesEqual(actual, operand); }

bool GreaterPattern(const Unit& actual, const Unit& operand) {
  // The type test comes first, so units of different types are neither greater nor less than each
  // other, and all four order operators give false for them.
  return Util::SameValueType(actual, operand) && Util::CompareUnits(actual, operand) > 0;
}

bool GreaterEqualPattern(const Unit& actual, const Unit& operand) {
  return Util::SameValueType(actual, operand) && Util::CompareUnits(actual, operand) >= 0;
}

bool LessPattern(const Unit& actual, const Unit& operand) {
  return Util::SameValueType(actual, operand) && Util::CompareUnits(actual, operand) < 0;
}

bool LessEqualPattern(const Unit& actual, const Unit& operand) {
  return Util::SameValueType(actual, operand) && Util::CompareUnits(actual, operand) <= 0;
}

// The bounds are looked up "To" first, so a missing "To" is the one that is reported.
bool BetweenPattern(const Unit& actual, const Unit& operand) {
  bool inside = false;
  const ConstDataAccessor range = InitDataAccessor(operand);
  StepDataAccessor(range, Title::FromLiteral("To"), [&](const ConstDataAccessor& upper) {
    const Unit& to = GetDataAccessorUnit(upper);
    StepDataAccessor(range, Title::FromLiteral("From"), [&](const ConstDataAccessor& lower) {
      const Unit& from = GetDataAccessorUnit(lower);
      // Bounds of two types are an error in the pattern and throw, whereas an actual unit of
      // another type than the bounds is merely outside.
      Require(Util::SameValueType(from, to), MessageKey::RangeCheckFailed, ThisFile.At("ValidateBetweenPattern", 60));
      // Both ends are inclusive: with From 3 and To 7, a plain 7 passes as 7 >= 3 and 7 <= 7. With
      // From 7 and To 3 nothing passes.
      inside = GreaterEqualPattern(actual, from) && LessEqualPattern(actual, to);
    });
  });
  return inside;
}

// Arrays

bool IncludedInArrayPattern(const Unit& actual, const Unit& operand) { return ArrayIncludes(actual, operand); }

bool ValueIncludedInArrayPattern(const Unit& actual, const Unit& operand) {
  return ArrayIncludesValue(actual, operand);
}

// The arguments swap places: here the operand is the array and the actual unit is what is sought
// in it.
bool InPattern(const Unit& actual, const Unit& operand) { return ArrayIncludes(operand, actual); }

bool ValueInPattern(const Unit& actual, const Unit& operand) { return ArrayIncludesValue(operand, actual); }

bool HasIntersectionPattern(const Unit& actual, const Unit& operand) {
  Require(Util::IsArray(actual), MessageKey::StructureMismatch, ThisFile.At("HasIntersectionPattern", 264));
  Require(Util::IsArray(operand), MessageKey::StructureMismatch, ThisFile.At("HasIntersectionPattern", 267));
  // Looks up each actual element in the operand until one is found, so the cost can grow with the
  // product of both sizes. For [1, 2] and [2, 3], 1 is missing and 2 ends the search with true.
  return AnyElement(actual, [&](const Unit& element) { return ArrayIncludesValue(operand, element); });
}

// Traits of the actual unit

bool IsPattern(const Unit& actual, const Unit& operand) {
  return Util::HasTraitWithValue(actual, Title::FromLiteral("Is"), operand);
}

bool PrimaryKeyPattern(const Unit& actual, const Unit& operand) {
  return Util::HasTraitWithValue(actual, Title::FromLiteral("PrimaryKey"), operand);
}

bool ForeignKeyPattern(const Unit& actual, const Unit& operand) {
  return Util::HasTraitWithValue(actual, Title::FromLiteral("ForeignKey"), operand);
}

bool SourcePattern(const Unit& actual, const Unit& operand) {
  const Title source = Title::FromLiteral("Source");
  // An operand that bears "AnyValue" asks only that the trait be there, whatever its value. The
  // operand is not run as a pattern, so other operators on it are not evaluated.
  return Util::HasTrait(operand, Title::FromLiteral("AnyValue")) ? Util::HasTrait(actual, source)
                                                                 : Util::HasTraitWithValue(actual, source, operand);
}

// Text

bool LikePattern(const Unit& actual, const Unit& operand) {
  Require(IsString(operand), MessageKey::StructureMismatch, ThisFile.At("ValidateLikePattern", 144));
  const auto isLike = [&](const Unit& unit) {
    return TextsPass(unit, operand, [](const Kind::String& text, const Kind::String& pattern) {
      return Common::LikeMatch(text, pattern, u'%', u'_');
    });
  };
  // For a searchable array one fitting element is enough, and elements that are no strings are
  // passed over. Any other unit is tested as a whole.
  return Util::IsSearchableArray(actual) ? AnyElement(actual, isLike) : isLike(actual);
}

bool DirectRelativePattern(const Unit& actual, const Unit& operand) {
  Require(IsString(operand), MessageKey::StructureMismatch, ThisFile.At("DirectRelativePattern", 201));
  // A plain prefix test: a text equal to the operand passes, and so does every string when the
  // operand is empty.
  return TextsPass(actual, operand,
                   [](const Kind::String& text, const Kind::String& start) { return text.starts_with(start); });
}

// Logic

bool NotPattern(const Unit& actual, const Unit& operand) { return !MatchesPattern(actual, operand); }

// Without alternatives it sets no condition, and so it holds.
bool OrPattern(const Unit& actual, const Unit& operand) {
  return GetArraySize(operand) == 0 ||
         AnyElement(operand, [&](const Unit& alternative) { return MatchesPattern(actual, alternative); });
}

const std::map<Title, Predicate> PatternOperatorTable = {
    {Title::FromLiteral("AnyValue"), AnyValuePattern},
    {Title::FromLiteral("Between"), BetweenPattern},
    {Title::FromLiteral("EqualValue"), EqualValuePattern},
    {Title::FromLiteral("Greater"), GreaterPattern},
    {Title::FromLiteral("GreaterEqual"), GreaterEqualPattern},
    {Title::FromLiteral("IncludedInArray"), IncludedInArrayPattern},
    {Title::FromLiteral("ValueIncludedInArray"), ValueIncludedInArrayPattern},
    {Title::FromLiteral("In"), InPattern},
    {Title::FromLiteral("ValueIn"), ValueInPattern},
    {Title::FromLiteral("Is"), IsPattern},
    {Title::FromLiteral("Less"), LessPattern},
    {Title::FromLiteral("LessEqual"), LessEqualPattern},
    {Title::FromLiteral("Like"), LikePattern},
    {Title::FromLiteral("Not"), NotPattern},
    {Title::FromLiteral("Or"), OrPattern},
    {Title::FromLiteral("Source"), SourcePattern},
    {Title::FromLiteral("PrimaryKey"), PrimaryKeyPattern},
    {Title::FromLiteral("ForeignKey"), ForeignKeyPattern},
    {Title::FromLiteral("DirectRelative"), DirectRelativePattern},
    {Title::FromLiteral("HasIntersection"), HasIntersectionPattern},
};

// Stops at the first operator that fails, so the names after it are not even looked up.
bool OperatorsHold(const Unit& actual, const Unit& pattern) {
  bool hold = true;
  Util::ForEachTrait(pattern, [&](const View::Trait& trait) {
    // Several operators on one pattern are joined by "and": with Greater 3 and Less 7, a plain 7
    // passes the first and fails the second. The look-up throws rather than return nothing, so its
    // result is called unchecked.
    hold = GetPatternByName(trait.GetName())(actual, trait.GetValue());
    return !hold;
  });
  return hold;
}

bool PropertiesMatch(const View::CompositeValue& actual, const View::CompositeValue& pattern) {
  bool match = true;
  Util::ForEachProperty(pattern, [&](const View::Property& wanted) {
    // Reset for each wanted property, so that one the actual unit lacks fails, even where its
    // pattern is a nil that would accept any value. Properties that only the actual unit has are
    // never looked at.
    match = false;
    Util::WithProperty(actual, wanted.GetName(), [&](const View::Property& found) {
      match = MatchesPattern(found.GetValue(), wanted.GetValue());
    });
    return !match;
  });
  return match;
}

}  // namespace

bool MatchesPattern(const Unit& actual, const Unit& pattern) {
  // Must precede the recursion below, as nested properties and operators each add a level.
  Common::CheckStackDepth();
  const bool hasOperators = Util::HasAnyTrait(pattern);
  // A bare nil accepts any unit; a nil with traits goes on to its operators.
  if (!hasOperators && Util::IsNil(pattern))
    return true;
  // Holds for patterns with operators too, so on a mismatch no operator runs and an unknown name
  // isn't reported.
  if (!Util::SameValueType(actual, pattern))
    return false;
  // A plain value or array is compared as a whole; patterns inside an array's elements are not
  // evaluated here.
  if (!hasOperators && !Util::IsComposite(pattern))
    return Util::UnitValuesEqual(actual, pattern);
  if (!OperatorsHold(actual, pattern))
    return false;

  // Stays true for a pattern that is no composite: its operators have decided, and its own value
  // is not compared.
  bool match = true;
  Util::WithValue<Kind::Composite>(pattern, [&](const View::CompositeValue& wanted) {
    Util::WithValue<Kind::Composite>(
        actual, [&](const View::CompositeValue& found) { match = PropertiesMatch(found, wanted); });
  });
  return match;
}

Predicate GetPatternByName(const Title& name) {
  // The table is filled during static initialization, so initializers in other source files can't
  // rely on this look-up.
  const auto entry = PatternOperatorTable.find(name);
  if (entry == PatternOperatorTable.end())
    throw ModuleError(MakeErrorWide(ErrorCode::BadPattern, FormatNameMessage(MessageKey::UnknownPatternOperator, name),
                                    ThisFile.At("GetPatternByName", 312)));
  return entry->second;
}

}  // namespace Ryn
