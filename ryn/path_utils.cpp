#include "ryn/util/path_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/message_format.h"
#include "common/stack_guard.h"
#include "common/text.h"
#include "ryn/own_holders.h"
#include "ryn/util/array_utils.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/trait_utils.h"
#include "ryn/util/types_mismatch.h"
#include "ryn/util/value_type.h"

namespace Ryn::Util {

using Common::ErrorCode;
using Common::MessageKey;
using Construction::UnitFactory;
using Construction::UnitPtr;

namespace {

constexpr Common::SourceFile ThisFile{"ryn/path_utils.cpp", 0xBDB15D965E4D5C97};

// Element indexes have 32 bits wherever a caller meets them.
constexpr std::uint64_t IndexLimit = std::uint64_t{1} << 32;

[[noreturn]] void ThrowPathError(ErrorCode code, MessageKey key, const UnitPath& path,
                                 const Common::ErrorLocation& location) {
  throw ModuleError(
      MakeTracedError(code, Common::FormatCatalogueMessage(GetCatalogueText(key), path.ToUtf16()), location));
}

// Tokens

bool IsPathSeparator(char character) { return character == '.' || character == '^'; }

void ReplaceAll(std::string& text, std::string_view escape, char character) {
  std::size_t kept = 0;
  for (std::size_t next = 0; next < text.size();) {
    const bool escaped = std::string_view(text).substr(next).starts_with(escape);
    text[kept++] = escaped ? character : text[next];
    next += escaped ? escape.size() : 1;
  }
  text.resize(kept);
}

std::string UnescapePathToken(std::string_view token) {
  std::string name(token);
  ReplaceAll(name, "&d;", '.');
  ReplaceAll(name, "&c;", '^');
  return name;
}

// The token is the name as it stands: it has no escape, and no zero that would end the name early.
bool IsPlainToken(std::string_view token) {
  for (const char character : token) {
    if (character == '&' || character == '\0')
      return false;
  }
  return true;
}

bool NamesNothing(std::string_view token) { return token.empty() || token.front() == '\0'; }

Title MakePathTitle(std::string_view token) {
  return IsPlainToken(token) ? Title(token) : Title(UnescapePathToken(token));
}

// A token's first character never ends it, and neither does a doubled separator.
std::size_t FindPathTokenEnd(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!IsPathSeparator(text[i]))
      continue;
    if (i + 1 == text.size() || text[i + 1] != text[i])
      return i;
    ++i;
  }
  return text.size();
}

struct LookupStep {
  std::string_view token;
  bool intoTrait;
};

// Cuts the first step off a lookup path. A trailing separator is none.
std::optional<LookupStep> TakeLookupStep(std::string_view& rest) {
  const bool intoTrait = rest.starts_with('^');
  if (intoTrait || rest.starts_with('.'))
    rest.remove_prefix(1);
  if (rest.empty())
    return std::nullopt;
  const std::string_view token = rest.substr(0, FindPathTokenEnd(rest));
  rest.remove_prefix(token.size());
  return LookupStep{token, intoTrait};
}

// Cuts the first '.' and the token after it off a put path that is not empty.
std::string_view TakePutToken(std::string_view& rest) {
  const std::string_view token(rest.begin() + 1, std::ranges::find(rest.substr(1), '.'));
  rest.remove_prefix(1 + token.size());
  return token;
}

// For a put path that is not empty. The end is checked when the walk gets there, because the names before it are
// reported first.
void CheckPutPathStart(const UnitPath& path) {
  const std::string_view text = path.GetText();
  if (text.front() != '.')
    ThrowPathError(ErrorCode::General, MessageKey::BadPathStart, path, ThisFile.At("WalkPath", 463));
  if (text.size() == 1)
    ThrowPathError(ErrorCode::General, MessageKey::EmptyPathToken, path, ThisFile.At("WalkPath", 465));
}

[[noreturn]] void ThrowTrailingSeparator(const UnitPath& path) {
  ThrowPathError(ErrorCode::General, MessageKey::TrailingPathSeparator, path, ThisFile.At("AdvanceAndUnescape", 445));
}

// The whole of it, before anything is changed.
void CheckPutPath(const UnitPath& path) {
  CheckPutPathStart(path);
  if (path.GetText().back() == '.')
    ThrowTrailingSeparator(path);
}

// Steps. `Unit` is `const View::Unit` or `Construction::Unit`.

// A token that is no number names no element.
std::optional<std::uint64_t> ParseIndex(std::string_view token) {
  Common::String digits;
  Common::Utf8ToUtf16(digits, token);
  std::uint64_t index = 0;
  if (!Common::StringToUInt64(index, digits.c_str(), 10))
    return std::nullopt;
  CheckOutOfRange(index, IndexLimit);
  return index;
}

template <class Unit>
Unit* ResolveIndex(std::string_view token, Unit& array) {
  const std::optional<std::uint64_t> index = ParseIndex(token);
  return index ? GetArrayElement(array, *index) : nullptr;
}

bool HoldsComposite(const View::Unit& unit) {
  return OwnValueOf<CompositeValueHolder>(unit) != nullptr || IsComposite(unit);
}

template <class Unit>
Unit* ResolvePathStep(std::string_view token, Unit& unit) {
  const auto unitOf = [](auto* property) -> Unit* { return property != nullptr ? &property->GetValue() : nullptr; };
  if (auto* own = OwnValueOf<CompositeValueHolder>(unit); own != nullptr && IsPlainToken(token))
    return unitOf(own->FindItem(token));
  if (IsArray(unit))
    return ResolveIndex(token, unit);
  return IsComposite(unit) ? unitOf(FindProperty(unit, MakePathTitle(token))) : nullptr;
}

// Our own units keep what they hand out, so a step out of one may end in a pointer.
bool KeepsWhatItHandsOut(const View::Unit& unit, bool intoTrait) {
  if (intoTrait)
    return AsOwn<TraitsHolder>(unit.GetTraits()) != nullptr;
  return OwnValueOf<CompositeValueHolder>(unit) != nullptr || OwnValueOf<ArrayValueHolder>(unit) != nullptr;
}

const View::Unit* ResolveViewStep(const LookupStep& step, const View::Unit& unit) {
  return step.intoTrait ? &GetUniqueTraitByName(unit, MakePathTitle(step.token)) : ResolvePathStep(step.token, unit);
}

// Hands the processor the unit that the step reaches, if there is one.
void LendPathStep(const LookupStep& step, const View::Unit& unit, ItemProcessor<const View::Unit>& processor) {
  if (step.intoTrait)
    return WithUniqueTrait(unit, MakePathTitle(step.token), processor);
  View::VisitValue(unit, [&]<class Value>(const Value& value) {
    if constexpr (std::is_same_v<KindOf<Value>, Kind::Array>) {
      if (const std::optional<std::uint64_t> index = ParseIndex(step.token))
        value.GetAt(*index, processor);
    } else if constexpr (std::is_same_v<KindOf<Value>, Kind::Composite>) {
      WithPropertyUnit(value, MakePathTitle(step.token), processor);
    }
  });
}

// Steps out of our own units are taken in a loop. A step out of any other unit goes on within the call that hands the
// next unit over, which may be all that it lives for.
bool LendUnitAtPath(std::string_view rest, const View::Unit& start, ItemProcessor<const View::Unit>& processor) {
  for (const View::Unit* unit = &start; unit != nullptr;) {
    std::string_view after = rest;
    const std::optional<LookupStep> step = TakeLookupStep(after);
    if (!step) {
      processor.Process(*unit);
      return true;
    }
    if (!KeepsWhatItHandsOut(*unit, step->intoTrait)) {
      Common::CheckStackDepth();
      bool found = false;
      auto onward = MakeProcessor<const View::Unit>(
          [&](const View::Unit& next) { found = LendUnitAtPath(after, next, processor); });
      LendPathStep(*step, *unit, onward);
      return found;
    }
    unit = ResolveViewStep(*step, *unit);
    rest = after;
  }
  return false;
}

template <class Unit, class Step>
Unit* WalkPathSteps(const UnitPath& path, Unit* unit, Step resolve) {
  for (std::string_view rest = path.GetText(); unit != nullptr;) {
    const std::optional<LookupStep> step = TakeLookupStep(rest);
    if (!step)
      break;
    unit = resolve(step->token, *unit, step->intoTrait);
  }
  return unit;
}

// Follows a put path one name behind the parser, since only the last name takes the unit. Whatever is missing on the
// way is built aside, as a branch that joins the tree in the very last step.
class PutUnitInLocationEx {
 public:
  PutUnitInLocationEx(Construction::Unit& root, UnitFactory& factory)
      : root_(root), factory_(factory), current_(&root), blocked_(!HoldsComposite(root)) {}

  void OnProperty(std::string_view token) {
    if (!NamesNothing(pending_))
      Descend();
    pending_ = token;
  }

  void Finish(UnitPtr unit) {
    if (blocked_)
      Refuse();
    Extend(std::move(unit));
    AddProperty(*anchor_, std::move(branch_));
  }

 private:
  void Descend() {
    if (current_ == nullptr)
      return;
    Construction::Unit* next = ResolvePathStep(pending_, *current_);
    if (next == nullptr && !blocked_) {
      UnitPtr composite = factory_.CreateComposite();
      next = composite.get();
      Extend(std::move(composite));
    }
    current_ = next;
    blocked_ = blocked_ || !HoldsComposite(*next);
  }

  void Extend(UnitPtr unit) {
    Construction::PropertyPtr property = factory_.CreateProperty(MakePathTitle(pending_), std::move(unit));
    if (branch_) {
      AddProperty(*current_, std::move(property));
    } else {
      anchor_ = current_;
      branch_ = std::move(property);
    }
  }

  [[noreturn]] void Refuse() const {
    const bool namesElement = current_ != nullptr && IsArray(*current_) && ResolveIndex(pending_, *current_) != nullptr;
    if (namesElement)
      throw Detail::MakeTypeMismatchError(ValueTypeIndex::Composite, ValueTypeIndex::Array);
    if (!IsComposite(root_))
      throw Detail::MakeTypeMismatchError(ValueTypeIndex::Composite, GetValueTypeIndex(root_));
    throw MakeErrorWide(ErrorCode::General, GetCatalogueText(MessageKey::InternalError),
                        ThisFile.At("OnProperty", 734));
  }

  Construction::Unit& root_;
  UnitFactory& factory_;
  Construction::Unit* current_;
  std::string_view pending_;

  // The path has met a unit that is no composite. The store is lost, but the rest of the path decides the error, so
  // `current_` goes on as in a lookup and may become null.
  bool blocked_;

  Construction::Unit* anchor_ = nullptr;  // The composite of the tree that takes the branch.
  Construction::PropertyPtr branch_;
};

Construction::Unit* CheckBranchValidity(Construction::Unit* unit, const UnitPath& path) {
  if (unit == nullptr)
    ThrowPathError(ErrorCode::BranchNotFound, MessageKey::BranchNotFound, path,
                   ThisFile.At("CheckBranchValidity", 332));
  return unit;
}

}  // namespace

UnitPath::UnitPath(const char* text) : text_(text != nullptr ? text : "") {
  unsigned char allBits = 0;
  for (const char character : text_)
    allBits |= static_cast<unsigned char>(character);
  if (allBits >= 0x80)
    Encode(Common::Utf8ToUtf16String(text));
}

// A zero ends the name that it stands in, but not the path, so it has to survive a conversion that stops there.
void UnitPath::Encode(std::u16string_view text) {
  // Each name is converted on its own, as a conversion of the whole rest would cost the rest's length at every zero.
  for (std::string piece;;) {
    const std::size_t zero = text.find(u'\0');
    Common::Utf16ToUtf8(piece, text.substr(0, zero));
    storage_ += piece;
    if (zero == std::u16string_view::npos)
      break;
    storage_ += '\0';
    text.remove_prefix(zero + 1);
  }
  text_ = storage_;
}

Common::String UnitPath::ToUtf16() const {
  Common::String text;
  Common::Utf8ToUtf16(text, text_);
  return text;
}

Construction::Unit* GetUnitAtPath(const UnitPath& path, Construction::Unit* root) {
  return WalkPathSteps(path, root, [](std::string_view token, Construction::Unit& unit, bool /*intoTrait*/) {
    return ResolvePathStep(token, unit);
  });
}

Construction::Unit* GetBranch(const UnitPath& path, Construction::Unit* root) {
  return CheckBranchValidity(GetUnitAtPath(path, root), path);
}

const View::Unit* FindUnitAtPath(const UnitPath& path, const View::Unit* root) {
  return WalkPathSteps(path, root, [](std::string_view token, const View::Unit& unit, bool intoTrait) {
    return ResolveViewStep({token, intoTrait}, unit);
  });
}

bool WithUnitAtPath(const UnitPath& path, const View::Unit* root, ItemProcessor<const View::Unit>& processor) {
  return root != nullptr && LendUnitAtPath(path.GetText(), *root, processor);
}

bool HasUnitAtPath(const UnitPath& path, const View::Unit* root) {
  auto ignore = MakeProcessor<const View::Unit>([](const View::Unit& /*unit*/) {});
  return WithUnitAtPath(path, root, ignore);
}

void DeletePropertyAtPath(Construction::Unit* root, const UnitPath& path) {
  Construction::Unit* parent = nullptr;
  std::string_view name;
  const auto step = [&](std::string_view token, Construction::Unit& unit, bool /*intoTrait*/) {
    parent = &unit;
    name = token;
    return ResolvePathStep(token, unit);
  };
  if (WalkPathSteps(path, root, step) != nullptr && parent != nullptr)
    DeleteProperty(*parent, MakePathTitle(name));
}

bool PathNamesRoot(const UnitPath& path) {
  std::string_view rest = path.GetText();
  return !TakeLookupStep(rest);
}

bool PathHasTraitStep(const UnitPath& path) {
  std::string_view rest = path.GetText();
  while (const std::optional<LookupStep> step = TakeLookupStep(rest)) {
    if (step->intoTrait)
      return true;
  }
  return false;
}

bool PathReadsAlikeInBothForms(const UnitPath& path) {
  if (!path.IsEmpty())
    CheckPutPath(path);
  std::string_view asLookup = path.GetText();
  std::string_view asPut = path.GetText();
  while (asPut.starts_with('.')) {
    const std::string_view token = TakePutToken(asPut);
    const std::optional<LookupStep> step = TakeLookupStep(asLookup);
    if (!step || step->token != token)
      return false;

    // A store passes over an empty name unless it is the last, while a lookup takes it for a name.
    if (NamesNothing(token) && !asPut.empty())
      return false;
  }
  return asPut.empty();
}

void WalkPath(const UnitPath& path, PathWalker& walker) {
  if (path.IsEmpty())
    return walker.OnEmptyPath();
  CheckPutPathStart(path);
  for (std::string_view rest = path.GetText(); !rest.empty();) {
    if (rest.size() == 1)  // Nothing follows this '.'.
      ThrowTrailingSeparator(path);
    walker.OnProperty(MakePathTitle(TakePutToken(rest)));
  }
}

std::shared_ptr<Construction::Unit> PutUnitInLocation(const std::shared_ptr<Construction::Unit>& root, UnitPtr unit,
                                                      const UnitPath& path, UnitFactory& factory) {
  if (path.IsEmpty())
    return unit;

  CheckPutPath(path);
  std::shared_ptr<Construction::Unit> result = root ? root : std::shared_ptr(factory.CreateComposite());
  PutUnitInLocationEx walker(*result, factory);
  for (std::string_view rest = path.GetText(); !rest.empty();)
    walker.OnProperty(TakePutToken(rest));
  walker.Finish(std::move(unit));
  return result;
}

}  // namespace Ryn::Util
