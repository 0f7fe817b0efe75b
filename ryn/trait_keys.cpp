#include "ryn/trait_keys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "common/stack_guard.h"
#include "ryn/in_memory_unit_factory.h"
#include "ryn/own_holders.h"
#include "ryn/property_holder.h"
#include "ryn/trait_holder.h"
#include "ryn/util/unit_hash.h"

namespace Ryn {
namespace {

// Whether the unit holds a K, and if so whether it is plain: without traits and not a NaN. Only its class is looked at
// to tell, so a unit of another implementation sees no call.
template <class K>
bool IsPlainOfKind(const View::Unit& unit, bool& plain) {
  const auto* own = AsOwn<Object<typename HolderOf<K>::Type>>(unit);
  if (own == nullptr)
    return false;
  if constexpr (std::is_same_v<K, Kind::Double>)
    plain = own->IsBare() && !std::isnan(own->GetHolder().GetValue());
  else
    plain = own->IsBare();
  return true;
}

// Sets the kind of a unit of ours that holds a K, and the word of a scalar, nil or truth value that is not a NaN.
template <class K>
bool KindOfUnit(const View::Unit& unit, std::uint8_t& kind, std::uint64_t& word, bool& worded) {
  const auto* own = AsOwn<Object<typename HolderOf<K>::Type>>(unit);
  if (own == nullptr)
    return false;
  kind = static_cast<std::uint8_t>(IndexOfKind<K>);
  if constexpr (std::is_same_v<K, Kind::Nil>) {
    worded = true;
  } else if constexpr (ScalarKind<K>) {
    const auto value = own->GetHolder().GetValue();
    if constexpr (std::is_same_v<K, Kind::Double>) {
      if (std::isnan(value))
        return true;
    }
    word = OrderWord(value);
    worded = true;
  }
  return true;
}

// The names of composites with the same sequence hash alike. Each name's hash is keyed afresh in each process, so a
// sender can't choose sequences that share a bucket.
std::uint64_t HashOfNames(CompositeValueHolder::Items items) {
  std::uint64_t hash = items.size();
  for (const Construction::Property* property : items)
    hash = (hash ^ Util::HashNameKeyed(property->GetName().GetText())) * 0x9E3779B97F4A7C15;
  return hash;
}

// Traits and properties that either of our factories made, which can be read without calling anybody else's code.
bool IsOurs(const View::Trait& trait) {
  return AsOwn<TraitHolder>(trait) != nullptr || Construction::IsVocabularyTrait(trait);
}

bool IsOurs(const Construction::Property& property) {
  return AsOwn<PropertyHolder>(property) != nullptr || Construction::IsVocabularyProperty(property);
}

// The word of a name, and its number where it is longer than that and there are tables to know it by.
void KeyOfName(const char* text, std::uint64_t& word, bool& whole, std::uint32_t& number, KeyTables* tables) {
  const Prefix prefix = PrefixOf(text);
  word = prefix.bytes;
  whole = prefix.whole;
  if (!whole && tables != nullptr)
    number = tables->NumberOfName(text);
}

void KeyOfComposite(const CompositeValueHolder& composite, TraitKey& key, KeyTables* tables) {
  const CompositeValueHolder::Items items = composite.GetItems();
  if (!std::ranges::all_of(items, [](const Construction::Property* property) { return IsOurs(*property); }))
    return;
  key.composite = true;
  key.size = static_cast<std::uint32_t>(items.size());
  if (items.empty())
    return;
  bool whole = false;
  KeyOfName(items.front()->GetName().GetText(), key.firstName, whole, key.firstNameNumber, tables);
  key.firstNameWhole = whole;
  bool worded = false;
  KindAndWordOf(items.front()->GetValue(), key.firstKind, key.word, worded);
  key.worded = worded;
  key.plainValues = std::ranges::all_of(
      items, [](const Construction::Property* property) { return IsPlainScalar(property->GetValue()); });
  // A composite of one property has the sequence of its first name, which the key tells already.
  if (tables != nullptr && items.size() > 1)
    key.shape = tables->NumberOfSequence(composite);
}

// Whether the keys tell that two names are the same, given that their first eight bytes are.
bool SameNames(bool leftWhole, std::uint32_t leftNumber, bool rightWhole, std::uint32_t rightNumber) {
  if (leftWhole || rightWhole)
    return leftWhole && rightWhole;
  return leftNumber != 0 && leftNumber == rightNumber;
}

// Two composites of ours, with all their properties ours, compared as `Util::CompareUnits` compares them. Their names
// are compared place by place; where they part, the side with the lesser name is the lesser unless the other side's
// names from there on all lie among its own later ones, which can't be where the other side has at least as many
// names. Comparing the names reads values only as the names pair up, and nobody else's code where those are plain.
// Where the names are the same throughout, the first values that differ decide.
std::optional<std::weak_ordering> OrderComposites(const TraitKey& left, const TraitKey& right, StackGuard guard) {
  if (guard == StackGuard::AsTheComparison)
    Common::CheckStackDepth();
  if (left.size == 0 || right.size == 0) {
    if (left.size == right.size)
      return std::nullopt;
    return left.size <=> right.size;
  }
  if (left.firstName < right.firstName) {
    if (right.size >= left.size)
      return std::weak_ordering::less;
    return std::nullopt;
  }
  if (left.firstName > right.firstName) {
    if (left.size >= right.size && (right.size == 1 || (left.plainValues && right.plainValues)))
      return std::weak_ordering::greater;
    return std::nullopt;
  }
  if (!SameNames(left.firstNameWhole, left.firstNameNumber, right.firstNameWhole, right.firstNameNumber))
    return std::nullopt;
  const bool oneName = left.size == 1 && right.size == 1;
  if (!oneName && (left.shape == 0 || left.shape != right.shape))
    return std::nullopt;
  if (left.firstKind == TraitKey::NoKind || right.firstKind == TraitKey::NoKind)
    return std::nullopt;
  if (left.firstKind != right.firstKind)
    return left.firstKind <=> right.firstKind;
  if (left.worded && right.worded && left.word != right.word)
    return left.word <=> right.word;
  return std::nullopt;
}

}  // namespace

// Texts compare by their bytes, unsigned, as `strcmp` does. Where the first eight differ, the words order the texts;
// where they are equal and both texts end within them, the texts are equal. A text of exactly eight bytes has the
// word of every longer one that begins with it.
Prefix PrefixOf(const char* text) {
  Prefix prefix;
  for (int place = 0; place < 8; ++place) {
    if (text[place] == '\0') {
      prefix.whole = true;
      return prefix;
    }
    prefix.bytes |= std::uint64_t{static_cast<unsigned char>(text[place])} << (56 - 8 * place);
  }
  prefix.whole = text[8] == '\0';
  return prefix;
}

bool SameSequences(CompositeValueHolder::Items left, CompositeValueHolder::Items right) {
  return std::ranges::equal(left, right, [](const Construction::Property* one, const Construction::Property* other) {
    return one->GetName() == other->GetName();
  });
}

void KindAndWordOf(const View::Unit& unit, std::uint8_t& kind, std::uint64_t& word, bool& worded) {
  const auto tryEach = [&]<class... K>(std::tuple<K...>*) {
    static_cast<void>((KindOfUnit<K>(unit, kind, word, worded) || ...));
  };
  tryEach(static_cast<AllKinds*>(nullptr));
}

bool IsPlainScalar(const View::Unit& unit) {
  bool plain = false;
  static_cast<void>(IsPlainOfKind<Kind::Nil>(unit, plain) || IsPlainOfKind<Kind::Bool>(unit, plain) ||
                    IsPlainOfKind<Kind::Byte>(unit, plain) || IsPlainOfKind<Kind::SByte>(unit, plain) ||
                    IsPlainOfKind<Kind::Word>(unit, plain) || IsPlainOfKind<Kind::SWord>(unit, plain) ||
                    IsPlainOfKind<Kind::DWord>(unit, plain) || IsPlainOfKind<Kind::SDWord>(unit, plain) ||
                    IsPlainOfKind<Kind::QWord>(unit, plain) || IsPlainOfKind<Kind::SQWord>(unit, plain) ||
                    IsPlainOfKind<Kind::Double>(unit, plain) || IsPlainOfKind<Kind::Blob>(unit, plain) ||
                    IsPlainOfKind<Kind::Guid>(unit, plain) || IsPlainOfKind<Kind::String>(unit, plain));
  return plain;
}

std::uint32_t KeyTables::NumberOfName(const char* text) {
  if (lastName_ != nullptr && std::strcmp(lastName_->text, text) == 0)
    return lastName_->number;
  const std::uint64_t hash = Util::HashNameKeyed(text);
  const auto [known, added] = names_.try_emplace(hash, FirstName{text, lastNumber_ + 1});
  if (added) {
    newNames_[newNameCount_++] = hash;
    return ++lastNumber_;
  }
  if (std::strcmp(known->second.text, text) != 0)
    return 0;
  lastName_ = &known->second;
  return known->second.number;
}

std::uint32_t KeyTables::NumberOfSequence(const CompositeValueHolder& composite) {
  const std::uint64_t hash = HashOfNames(composite.GetItems());
  const auto [known, added] = sequences_.try_emplace(hash, FirstSequence{&composite, lastNumber_ + 1});
  if (added) {
    newSequence_ = hash;
    return ++lastNumber_;
  }
  return SameSequences(known->second.composite->GetItems(), composite.GetItems()) ? known->second.number : 0;
}

void KeyTables::Keep() noexcept {
  newNameCount_ = 0;
  newSequence_.reset();
}

void KeyTables::Withdraw() noexcept {
  for (std::size_t place = 0; place < newNameCount_; ++place)
    names_.erase(newNames_[place]);
  if (newSequence_)
    sequences_.erase(*newSequence_);
  // It may be one of those that went; a later look-up finds it again anyway.
  lastName_ = nullptr;
  Keep();
}

void KeyTables::Forget() noexcept {
  names_.clear();
  sequences_.clear();
  lastNumber_ = 0;
  lastName_ = nullptr;
  Keep();
}

TraitKey KeyOfTrait(const View::Trait& trait, KeyTables* tables) {
  TraitKey key;
  if (!IsOurs(trait))
    return key;
  key.ours = true;
  try {
    bool whole = false;
    KeyOfName(trait.GetName().GetText(), key.name, whole, key.nameNumber, tables);
    key.nameWhole = whole;
    const View::Unit& unit = trait.GetValue();
    bool worded = false;
    KindAndWordOf(unit, key.kind, key.word, worded);
    key.worded = worded;
    if (const auto* composite = OwnValueOf<CompositeValueHolder>(unit))
      KeyOfComposite(*composite, key, tables);
  } catch (...) {
    if (tables != nullptr)
      tables->Withdraw();
    throw;
  }
  return key;
}

// The comparison of `Add` compares the names, then the values of the units, and reads their traits only where the
// values tie. Values of different kinds are ordered by their kinds alone.
std::optional<std::weak_ordering> OrderByKeys(const TraitKey& left, const TraitKey& right, StackGuard guard) {
  if (!left.ours || !right.ours)
    return std::nullopt;
  if (left.name != right.name)
    return left.name <=> right.name;
  if (!SameNames(left.nameWhole, left.nameNumber, right.nameWhole, right.nameNumber) || left.kind == TraitKey::NoKind ||
      right.kind == TraitKey::NoKind)
    return std::nullopt;
  if (left.kind != right.kind)
    return left.kind <=> right.kind;
  if (left.composite && right.composite)
    return OrderComposites(left, right, guard);
  if (!left.composite && !right.composite && left.worded && right.worded && left.word != right.word)
    return left.word <=> right.word;
  return std::nullopt;
}

}  // namespace Ryn
