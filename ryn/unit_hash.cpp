#include "ryn/util/unit_hash.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>

#include "common/error.h"
#include "common/error_builder.h"
#include "common/error_code.h"
#include "common/error_parameters.h"
#include "common/stack_guard.h"
#include "ryn/heap.h"
#include "ryn/own_holders.h"
#include "ryn/property_holder.h"
#include "ryn/trait_holder.h"
#include "ryn/trait_list.h"

namespace Ryn::Util {
namespace {

using Hasher = SipHash<1, 3>;

struct Keys {
  Hasher::Key sip;
  std::array<std::uint64_t, 2> permutation;
};

// Drawn when the process first hashes, so that no earlier run, and no other process, tells a sender what they are.
const Keys& ProcessKeys() {
  static const Keys keys = [] {
    std::array<std::uint64_t, 4> drawn{};
    ssize_t read = 0;
    do {
      read = getrandom(drawn.data(), sizeof drawn, GRND_NONBLOCK);
    } while (read < 0 && errno == EINTR);
    if (read != static_cast<ssize_t>(sizeof drawn)) {
      // Only early in boot is the pool not ready. The clock and the places of this library and this stack still
      // differ from one process to the next.
      static const int here = 0;
      int local = 0;
      const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      const auto places = reinterpret_cast<std::uintptr_t>(&here) ^ (reinterpret_cast<std::uintptr_t>(&local) << 17);
      drawn = {now, places, now * 0x9E3779B97F4A7C15, places * 0xC2B2AE3D27D4EB4F};
    }
    return Keys{{drawn[0], drawn[1]}, {drawn[2], drawn[3]}};
  }();
  return keys;
}

// A keyed permutation of words, for units whose whole encoding is one word: no two of those can share a hash, and
// one of them shares the hash of a longer unit only by the chance of SipHash's outcome, which the key hides. Each
// step can be undone: an exclusive or, a shift folded in, and a multiplication by an odd number.
std::uint64_t Permute(std::uint64_t word) {
  const Keys& keys = ProcessKeys();
  word ^= keys.permutation[0];
  word = (word ^ (word >> 30)) * 0xBF58476D1CE4E5B9;
  word = (word ^ (word >> 27)) * 0x94D049BB133111EB;
  return (word ^ (word >> 31)) ^ keys.permutation[1];
}

// A unit's encoding opens with a word that holds its kind's index, which is below 32, these flags, and a scalar of
// up to 32 bits itself. Each part that follows tells how long it is before it comes, so no two units that are told
// apart share an encoding.
constexpr std::uint64_t TraitsFollow = 0x20;  // After the value. The hash of a value alone leaves them out.
constexpr std::uint64_t NotANumber = 0x40;    // A double that hashes by the place of its value.
constexpr std::uint64_t PropertyHeader = 0x80;

// The words that open other parts.
constexpr std::uint64_t NoMoreRuns = 0;
constexpr std::uint64_t NextRun = 1;
constexpr std::uint64_t NoMoreRecords = 0;
constexpr std::uint64_t NextRecord = 1;
constexpr std::uint64_t WideText = 1;
constexpr std::uint64_t Text = 2;
constexpr std::uint64_t Integer = 3;

// Nil and the scalars of up to 32 bits lie wholly in the first word.
template <class K>
constexpr bool InFirstWord = std::is_same_v<K, Kind::Nil> ||
                             (ScalarKind<K> && !std::is_same_v<K, Kind::Double> && sizeof(K) <= sizeof(std::uint32_t));

template <class Value>
std::uint64_t FirstWord(const Value& value, std::uint64_t flags) {
  using K = KindOf<Value>;
  std::uint64_t word = flags | static_cast<std::uint64_t>(IndexOfKind<K>);
  if constexpr (InFirstWord<K> && !std::is_same_v<K, Kind::Nil>)
    word |= std::uint64_t{static_cast<std::uint32_t>(value.GetValue())} << 32;
  return word;
}

// A unit's hash, or the frame from which hashing it ran out of stack. Each try walks down the unit as far as the stack
// lets it, so it is tried again only with at least twice the room that it had: the search of each level of a deep
// tree, inside the equality test of the level around it, would otherwise walk the rest of the tree once for each
// level, with a little more or less room each time, only to fail. A hash that is not tried only makes a search test
// each unit, which comes to the same end.
struct Known {
  std::uint64_t hash = 0;
  std::uintptr_t outOfStackFrom = 0;  // Zero where the hash is known.
  bool oursThroughout = false;        // Found out of one that ran out, so that a search may keep it.
};

bool WorthTryingAgain(std::uintptr_t frame, std::uintptr_t failedFrom) {
  const std::uintptr_t before = Common::StackRoomBelow(failedFrom);
  return before > UINTPTR_MAX / 2 || Common::StackRoomBelow(frame) >= 2 * before;
}

// The hashes that units inside others left with the open scopes, for as long as one of those is open.
struct Memo {
  AddressMap<View::Unit, Known> hashes;
  std::size_t openScopes = 0;
  std::size_t lastingScopes = 0;        // Of those open.
  LastingHashScope* lasting = nullptr;  // The innermost that is open.
  // Some hash ran out of stack. Until the last scope closes, or none but lasting ones are left, hashes without a scope
  // are not tried (see `UnitHasher::Guarded`). Those with one go by the notes of the units that ran out: a search
  // that is merely deep in the stack still hashes its small units.
  bool outOfStack = false;
};

// Initial-exec, as the other models may allocate on a thread's first access and end the process if they can't.
[[gnu::tls_model("initial-exec")]] constinit thread_local Memo* memo = nullptr;

// Our own unit, as the holder that the in-memory factory gives its kind. Null for any other.
template <class K>
const Object<typename HolderOf<K>::Type>* AsOwnObject(const std::type_info& type, const View::Unit& unit) {
  using Own = Object<typename HolderOf<K>::Type>;
  return &type == &typeid(Own) ? static_cast<const Own*>(&unit) : nullptr;
}

// Calls `read` with the holder, if the in-memory factory made the unit, and tells whether it did. The containers come
// first, as most units that are hashed on their own are containers.
template <class Read>
bool ReadAsHolder(const View::Unit& unit, Read read) {
  const std::type_info& type = typeid(unit);
  const auto tryKind = [&]<class K>(K*) {
    const auto* own = AsOwnObject<K>(type, unit);
    if (own != nullptr)
      read(*own);
    return own != nullptr;
  };
  const auto tryEach = [&]<class... K>(std::tuple<K...>*) { return (tryKind(static_cast<K*>(nullptr)) || ...); };
  return tryEach(static_cast<std::tuple<Kind::Composite, Kind::Array>*>(nullptr)) ||
         tryEach(static_cast<AllKinds*>(nullptr));
}

// Every unit, trait and property of ours comes from our heap, and nothing else does.
bool IsFromOurHeap(const auto& item) { return dynamic_cast<const Heap::Allocated*>(&item) != nullptr; }

// Shows `read` our own unit's value, through our holder where the in-memory factory made it, and its traits, and
// tells what `read` answers. False for any other unit, of which nothing is called: `typeid` and `dynamic_cast` read
// only the type of the object.
template <class Read>
bool ReadOwn(const View::Unit& unit, Read read) {
  bool answer = false;
  if (ReadAsHolder(unit, [&](const auto& own) {
        answer = read(own.GetHolder(), static_cast<const TraitsHolder&>(own.GetTraits()));
      }))
    return answer;

  // The units of other factories of ours, such as the vocabulary's shared strings, through their interfaces.
  if (!IsFromOurHeap(unit))
    return false;
  const auto* traits = AsOwn<TraitsHolder>(unit.GetTraits());
  if (traits == nullptr)
    return false;
  View::VisitValue(unit, [&](const auto& value) { answer = read(value, *traits); });
  return answer;
}

// The in-memory factory's are known by their types at once, the others by a slower look at their bases.
template <class Held, class Item>
bool IsOwnItem(const Item& item) {
  return &typeid(item) == &typeid(Held) || IsFromOurHeap(item);
}

// Stands for a trait that is not ours. It is never read.
class NotOurs final : public View::Unit {
 public:
  void Accept(View::UnitReader& /*reader*/) const override {}
  const View::Traits& GetTraits() const override { return EmptyTraitsHolder; }
};

const NotOurs notOurs;

// The length first, and zeros after the bytes up to a whole word, so that the words that follow go in whole.
void AddBytes(Hasher& out, const void* bytes, std::size_t size) {
  static constexpr std::array<std::uint8_t, 8> Zeros{};
  out.Add(size);
  out.Add(std::span(static_cast<const std::uint8_t*>(bytes), size));
  out.Add(std::span(Zeros).first((8 - size % 8) % 8));
}

void AddText(Hasher& out, std::string_view text) { AddBytes(out, text.data(), text.size()); }
void AddText(Hasher& out, std::u16string_view text) { AddBytes(out, text.data(), text.size() * sizeof(char16_t)); }

void AddData(Hasher& out, Kind::QWord value) { out.Add(value); }
void AddData(Hasher& out, Kind::SQWord value) { out.Add(static_cast<std::uint64_t>(value)); }
void AddData(Hasher& out, const Kind::Blob& blob) { AddBytes(out, blob.data(), blob.size()); }
void AddData(Hasher& out, const Kind::String& text) { AddText(out, std::u16string_view(text)); }

void AddData(Hasher& out, const Kind::Guid& guid) {
  out.Add(guid.data1 | (std::uint64_t{guid.data2} << 32) | (std::uint64_t{guid.data3} << 48));
  std::uint64_t rest = 0;
  std::memcpy(&rest, guid.data4.data(), sizeof rest);
  out.Add(rest);
}

// Of a parameter's values, the first form that either side has decides.
void AddParameter(Hasher& out, std::string_view name, const Common::ErrorParameter& parameter) {
  AddText(out, name);
  if (parameter.wideText != nullptr) {
    out.Add(WideText);
    AddText(out, std::u16string_view(parameter.wideText));
  } else if (parameter.text != nullptr) {
    out.Add(Text);
    AddText(out, std::string_view(parameter.text));
  } else {
    out.Add(Integer);
    out.Add(static_cast<std::uint64_t>(parameter.integer));
  }
}

// Errors are equal if their records have the same codes, down to the first without one, and equal parameters. A
// record of another module's has functions of its own, which a comparison calls only while the codes agree, so an
// error that holds one has no hash.
bool AddError(Hasher& out, const Kind::Error& error) {
  for (const Common::ErrorPayload* record = error.GetPayload(); record != nullptr && record->code != 0;
       record = record->next) {
    if (!Common::IsOwnErrorPayload(*record))
      return false;
    out.Add(NextRecord);
    out.Add(record->code);
    // The count comes before the parameters, as each length here does, so that where they end is known and what
    // follows can't pass for one of them.
    out.Add(Common::CountParameterNames(record->ops->GetParameterNames(record)));
    Common::ForEachErrorParameter(
        *record, [&](std::string_view name, const Common::ErrorParameter& value) { AddParameter(out, name, value); });
  }
  out.Add(NoMoreRecords);
  return true;
}

// +0 and -0 are equal. A NaN equals nothing but the very unit that holds it, so it may hash by where its value lives;
// then units with NaNs in them seldom share a bucket, where they would all be tested against each other in vain.
void AddDouble(Hasher& out, const View::ScalarValue<double>& value, std::uint64_t header) {
  const double number = value.GetValue();
  if (std::isnan(number)) {
    out.Add(header | NotANumber);
    out.Add(reinterpret_cast<std::uintptr_t>(&value));
    return;
  }
  std::uint64_t bits = 0;
  if (number != 0)
    std::memcpy(&bits, &number, sizeof bits);
  out.Add(header);
  out.Add(bits);
}

}  // namespace

bool IsOwnUnit(const View::Unit& unit) {
  return ReadAsHolder(unit, [](const auto& /*own*/) {}) || IsFromOurHeap(unit);
}

bool IsOwnTrait(const View::Trait& trait) { return IsOwnItem<TraitHolder>(trait); }

bool IsOwnProperty(const View::Property& property) { return IsOwnItem<PropertyHolder>(property); }

const View::Unit& OwnUnitOf(const View::Trait& trait) { return IsOwnTrait(trait) ? trait.GetValue() : notOurs; }

namespace {

// Shows `inner` each unit right inside one of ours, and tells whether the unit itself is ours: its class and collection
// of traits, each trait and property, the array or composite that holds its items, and each record of its error.
template <class Inner>
bool ForEachInner(const View::Unit& unit, Inner inner) {
  return ReadOwn(unit, [&]<class Value>(const Value& value, const TraitsHolder& traits) {
    using K = KindOf<Value>;
    for (const View::Trait* trait : traits.GetItems()) {
      if (!IsOwnTrait(*trait))
        return false;
      inner(trait->GetValue());
    }
    if constexpr (std::is_same_v<K, Kind::Array>) {
      const auto* own = AsOwn<ArrayValueHolder>(value);
      if (own == nullptr)
        return false;
      for (const View::Unit* element : own->GetItems())
        inner(*element);
    } else if constexpr (std::is_same_v<K, Kind::Composite>) {
      const auto* own = AsOwn<CompositeValueHolder>(value);
      if (own == nullptr)
        return false;
      for (const Construction::Property* property : own->GetItems()) {
        if (!IsOwnItem<PropertyHolder>(*property))
          return false;
        inner(property->GetValue());
      }
    } else if constexpr (std::is_same_v<K, Kind::Error>) {
      for (const Common::ErrorPayload* record = value.GetValue().GetPayload(); record != nullptr && record->code != 0;
           record = record->next) {
        if (!Common::IsOwnErrorPayload(*record))
          return false;
      }
    }
    return true;
  });
}

// How many units and records `ForEachInner` would meet right inside one of ours, counting no further than `most`, so
// that a walk can tell what opening it costs before it reads them. Zero for a unit that is not ours.
std::size_t InnerCount(const View::Unit& unit, std::size_t most) {
  std::size_t count = 0;
  ReadOwn(unit, [&]<class Value>(const Value& value, const TraitsHolder& traits) {
    using K = KindOf<Value>;
    count = traits.GetItems().size();
    if constexpr (std::is_same_v<K, Kind::Array>) {
      if (const auto* own = AsOwn<ArrayValueHolder>(value))
        count += own->GetItems().size();
    } else if constexpr (std::is_same_v<K, Kind::Composite>) {
      if (const auto* own = AsOwn<CompositeValueHolder>(value))
        count += own->GetItems().size();
    } else if constexpr (std::is_same_v<K, Kind::Error>) {
      for (const Common::ErrorPayload* record = value.GetValue().GetPayload();
           record != nullptr && record->code != 0 && count <= most; record = record->next) {
        ++count;
        if (!Common::IsOwnErrorPayload(*record))
          break;
      }
    }
    return true;
  });
  return count;
}

// A bare unit of the in-memory factory's that holds neither items nor an error is ours whole. Most units are such
// leaves, and they are answered at once, without being noted.
bool IsOwnLeaf(const View::Unit& unit) {
  bool leaf = false;
  ReadAsHolder(unit, [&](const auto& own) {
    using K = KindOf<std::remove_cvref_t<decltype(own.GetHolder())>>;
    leaf = !ContainerKind<K> && !std::is_same_v<K, Kind::Error> && own.IsBare();
  });
  return leaf;
}

}  // namespace

// A unit is answered once every unit inside it is: the walk opens it, goes through those that are not known yet, and
// comes back to it. Its own list, rather than the stack, holds the units on the way.
bool IsOursThroughout(const View::Unit& unit, OwnershipKnown& known) {
  std::size_t unbounded = SIZE_MAX;
  return *OursThroughoutWithin(unit, known, unbounded);
}

std::optional<bool> OursThroughoutWithin(const View::Unit& unit, OwnershipKnown& known, std::size_t& budget) {
  if (IsOwnLeaf(unit))
    return true;
  if (const bool* found = known.Find(&unit))
    return *found;
  struct Step {
    const View::Unit* unit;
    bool opened;
  };
  std::vector<Step> steps{{&unit, false}};
  while (!steps.empty()) {
    const std::size_t at = steps.size() - 1;
    const View::Unit& current = *steps[at].unit;
    if (known.Find(&current) != nullptr) {
      steps.pop_back();
    } else if (!steps[at].opened) {
      // Opening a unit reads it and what lies right inside it, twice.
      const std::size_t cost = 1 + InnerCount(current, budget);
      if (cost > budget)
        return std::nullopt;
      budget -= cost;
      steps[at].opened = true;
      const bool ours = ForEachInner(current, [&](const View::Unit& inner) {
        if (!IsOwnLeaf(inner) && known.Find(&inner) == nullptr)
          steps.push_back({&inner, false});
      });
      if (!ours) {
        steps.resize(at);
        known.TryEmplace(&current, false);
      }
    } else {
      bool ours = true;
      ForEachInner(current, [&](const View::Unit& inner) { ours = ours && (IsOwnLeaf(inner) || *known.Find(&inner)); });
      known.TryEmplace(&current, ours);
      steps.pop_back();
    }
  }
  return *known.Find(&unit);
}

// Encodes a unit, and hashes the encoding. A unit's value comes first: its kind, then what it holds; an array's
// elements in their order, each encoded whole; a composite's properties as the sum of their own hashes, which no
// order of them changes. Its traits come after, run by run: the runs that a collection falls into pair in their order
// when collections are compared, have the same leading name, and each trait has an equal one in the run that it pairs
// with. So a run gives its leading name and the set of its traits' hashes, in ascending order and each once.
//
// The hashes of trait units are left with the scope, where a search nested in this one finds them.
class UnitHasher {
 public:
  // An index's scope keeps the hashes of its own units too, as the searches after it often ask for them again.
  UnitHasher(HashScope* scope, bool keepsTops) : scope_(scope), keepsTops_(keepsTops) {}

  // False for a unit that is not ours throughout, or one too deep for the stack that is left, so that the search
  // tests each unit, as it would without hashes, and comes to the same end. `RanOutOfStack` tells the two apart.
  bool Whole(const View::Unit& unit, std::uint64_t& hash) {
    top_ = &unit;
    return Guarded([&] { return WholeInside(unit, hash, keepsTops_); });
  }

  bool ValueAlone(const View::Unit& unit, std::uint64_t& hash) {
    return Guarded([&] {
      return ReadOwn(unit, [&]<class Value>(const Value& value, const TraitsHolder& /*traits*/) {
        if constexpr (InFirstWord<KindOf<Value>>) {
          hash = Permute(FirstWord(value, 0));
        } else {
          Hasher out(ProcessKeys().sip);
          if (!AddValue(out, value, 0))
            return false;
          hash = out.Finish();
        }
        return true;
      });
    });
  }

  // Whether the hash failed for the stack that was left, rather than for a unit that is not ours. Such a unit may
  // still hold one that is not ours further down: `KnownOurs` tells that it doesn't, where that was found out before,
  // and `TriedNow` that this hash walked down as far as the stack let it, rather than giving up at once.
  bool RanOutOfStack() const { return ranOutOfStack_; }
  bool KnownOurs() const { return knownOurs_; }
  bool TriedNow() const { return triedNow_; }

 private:
  // A hash without a scope notes no unit that ran out, so it would walk such a unit again each time it is asked for:
  // once any hash has run out, it is not tried until the scopes close.
  template <class Encode>
  bool Guarded(Encode encode) {
    if (scope_ == nullptr && memo != nullptr && memo->outOfStack) {
      ranOutOfStack_ = true;
      return false;
    }
    try {
      return encode();
    } catch (const Common::Error& error) {
      if (error.GetCode() != Common::ErrorCode::General)
        throw;
      if (memo != nullptr)
        memo->outOfStack = true;
      ranOutOfStack_ = true;
      triedNow_ = true;
      return false;
    }
  }

  bool WholeInside(const View::Unit& unit, std::uint64_t& hash, bool keeps) {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return ReadOwn(unit, [&]<class Value>(const Value& value, const TraitsHolder& traits) {
      const bool bare = traits.GetItems().empty();
      if constexpr (InFirstWord<KindOf<Value>>) {
        if (bare) {
          hash = Permute(FirstWord(value, 0));
          return true;
        }
      }
      // A leaf without traits is hashed again sooner than it is looked up.
      const bool recalls = memo != nullptr && (ContainerKind<KindOf<Value>> || !bare);
      if (recalls) {
        if (const Known* found = memo->hashes.Find(&unit)) {
          if (found->outOfStackFrom == 0) {
            hash = found->hash;
            return true;
          }
          if (!WorthTryingAgain(frame, found->outOfStackFrom)) {
            ranOutOfStack_ = true;
            knownOurs_ = &unit == top_ && found->oursThroughout;
            return false;
          }
        }
      }
      Hasher out(ProcessKeys().sip);
      try {
        if (!AddValue(out, value, traits) || !AddTraits(out, traits)) {
          // Stopped at a unit inside, whose hash ran out with about as much room: this one is noted as if it had run
          // out itself, as a unit above it on the way there would be, so that the hashes of the levels around it don't
          // each walk down to that unit again.
          if (recalls && ranOutOfStack_)
            NoteOutOfStack(unit, frame);
          return false;
        }
      } catch (const Common::Error& error) {
        if (recalls && error.GetCode() == Common::ErrorCode::General)
          NoteOutOfStack(unit, frame);
        throw;
      }
      hash = out.Finish();
      if (recalls && keeps)
        Remember(unit, hash);
      return true;
    });
  }

  void Remember(const View::Unit& unit, std::uint64_t hash) {
    if (scope_ == nullptr)
      return;
    const auto [place, added] = memo->hashes.TryEmplace(&unit, Known{hash, 0});
    if (!added) {
      *place = {hash, 0};
      return;
    }
    try {
      scope_->remembered_.push_back(&unit);
    } catch (...) {
      memo->hashes.Erase(&unit);
      throw;
    }
  }

  // Kept as a hash is, and forgotten with it. The frame with the most room that still ran out tells the most. Without
  // the memory to note it, the unit is tried again next time.
  void NoteOutOfStack(const View::Unit& unit, std::uintptr_t frame) noexcept {
    if (scope_ == nullptr)
      return;
    try {
      const auto [place, added] = memo->hashes.TryEmplace(&unit, Known{0, frame});
      if (!added) {
        place->outOfStackFrom = std::max(place->outOfStackFrom, frame);
        return;
      }
      try {
        scope_->remembered_.push_back(&unit);
      } catch (...) {
        memo->hashes.Erase(&unit);
      }
    } catch (...) {
      return;
    }
  }

  bool AddUnit(Hasher& out, const View::Unit& unit) {
    Common::CheckStackDepth();
    return ReadOwn(unit, [&](const auto& value, const TraitsHolder& traits) {
      return AddValue(out, value, traits) && AddTraits(out, traits);
    });
  }

  // With the flag that tells whether traits follow.
  template <class Value>
  bool AddValue(Hasher& out, const Value& value, const TraitsHolder& traits) {
    return AddValue(out, value, traits.GetItems().empty() ? 0 : TraitsFollow);
  }

  template <class Value>
  bool AddValue(Hasher& out, const Value& value, std::uint64_t flags) {
    using K = KindOf<Value>;
    if constexpr (std::is_same_v<K, Kind::Double>) {
      AddDouble(out, value, FirstWord(value, flags));
      return true;
    } else {
      out.Add(FirstWord(value, flags));
      if constexpr (std::is_same_v<K, Kind::Array>)
        return AddElements(out, value);
      else if constexpr (std::is_same_v<K, Kind::Composite>)
        return AddProperties(out, value);
      else if constexpr (std::is_same_v<K, Kind::Error>)
        return AddError(out, value.GetValue());
      else if constexpr (DataKind<K> && !InFirstWord<K>)
        AddData(out, value.GetValue());
      return true;
    }
  }

  bool AddElements(Hasher& out, const View::ArrayValue& array) {
    const auto* own = AsOwn<ArrayValueHolder>(array);
    if (own == nullptr)
      return false;
    out.Add(own->GetItems().size());
    return std::ranges::all_of(own->GetItems(), [&](const View::Unit* element) { return AddUnit(out, *element); });
  }

  // Summed, so that the hash doesn't depend on the order of the properties.
  bool AddProperties(Hasher& out, const View::CompositeValue& composite) {
    const auto* own = AsOwn<CompositeValueHolder>(composite);
    if (own == nullptr)
      return false;
    std::uint64_t sum = 0;
    for (const Construction::Property* property : own->GetItems()) {
      if (!IsOwnItem<PropertyHolder>(*property))
        return false;
      Hasher one(ProcessKeys().sip);
      one.Add(PropertyHeader);
      AddText(one, property->GetName().GetText());
      if (!AddUnit(one, property->GetValue()))
        return false;
      sum += one.Finish();
    }
    out.Add(own->GetItems().size());
    out.Add(sum);
    return true;
  }

  bool AddTraits(Hasher& out, const TraitsHolder& traits) {
    TraitSpan rest = traits.GetItems();
    if (rest.empty())
      return true;
    // Cutting the runs compares the traits' units, which have to be ours for that.
    if (!std::ranges::all_of(rest, [](const View::Trait* trait) { return IsOwnUnit(OwnUnitOf(*trait)); }))
      return false;
    std::vector<std::uint64_t> hashes;
    while (!rest.empty()) {
      const TraitSpan run = TakeRun(rest);
      hashes.clear();
      for (const View::Trait* trait : run) {
        Common::CheckStackDepth();
        std::uint64_t hash = 0;
        if (!WholeInside(trait->GetValue(), hash, true))
          return false;
        hashes.push_back(hash);
      }
      std::ranges::sort(hashes);
      hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());

      out.Add(NextRun);
      AddText(out, run.front()->GetName().GetText());
      out.Add(hashes.size());
      for (const std::uint64_t hash : hashes)
        out.Add(hash);
    }
    out.Add(NoMoreRuns);
    return true;
  }

  HashScope* scope_;
  bool keepsTops_;
  const View::Unit* top_ = nullptr;  // The unit whose whole hash is asked for.
  bool ranOutOfStack_ = false;
  bool knownOurs_ = false;
  bool triedNow_ = false;
};

std::optional<std::uint64_t> HashUnitValue(const View::Unit& unit) {
  std::uint64_t hash = 0;
  return UnitHasher(nullptr, false).ValueAlone(unit, hash) ? std::optional(hash) : std::nullopt;
}

// A unit hashed on its own leaves its hash, and its inner ones, only with a lasting scope, which vouches that it stays
// as it is: the comparisons of a load or a search look the units inside a probe up again and again.
std::optional<std::uint64_t> HashUnit(const View::Unit& unit) {
  std::uint64_t hash = 0;
  LastingHashScope* const lasting = memo != nullptr ? memo->lasting : nullptr;
  return UnitHasher(lasting != nullptr ? &lasting->scope_ : nullptr, lasting != nullptr).Whole(unit, hash)
             ? std::optional(hash)
             : std::nullopt;
}

std::uint64_t HashNameKeyed(const char* text) {
  Hasher hasher(ProcessKeys().sip);
  hasher.Add({reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)});
  return hasher.Finish();
}

HashScope::HashScope() {
  if (memo == nullptr)
    memo = new Memo;
  ++memo->openScopes;
}

// What a scope remembered stays with the innermost lasting scope, which was open around it, if there is one.
HashScope::~HashScope() {
  LastingHashScope* const lasting = memo->lasting;
  for (const View::Unit* unit : remembered_)
    if (lasting == nullptr || !lasting->TakeOver(*unit))
      memo->hashes.Erase(unit);
  if (--memo->openScopes == 0) {
    delete memo;
    memo = nullptr;
  } else if (memo->openScopes == memo->lastingScopes) {
    memo->outOfStack = false;
  }
}

LastingHashScope::LastingHashScope() : outer_(memo->lasting) {
  memo->lasting = this;
  ++memo->lastingScopes;
}

// Its own units are vouched for only until it closes, so what it keeps goes, rather than to a scope around it.
LastingHashScope::~LastingHashScope() {
  for (const View::Unit* unit : scope_.remembered_)
    memo->hashes.Erase(unit);
  scope_.remembered_.clear();
  memo->lasting = outer_;
  --memo->lastingScopes;
}

bool LastingHashScope::TakeOver(const View::Unit& unit) noexcept {
  try {
    scope_.remembered_.push_back(&unit);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// A unit that an open scope, lasting or not, remembered is one that stays until that scope closes; and the hash that a
// unit that goes left with a lasting scope must not answer for another unit at its address. Its address stays on the
// scope's list, where erasing it at the close erases nothing that a scope still open remembered.
void LastingHashScope::Forget(const View::Unit& unit) noexcept { memo->hashes.Erase(&unit); }

// A place whose unit is too deep to hash is kept only once the unit is known to be ours throughout, as one that holds a
// unit of another implementation further down must see the calls of the plain search. That takes a walk of the unit,
// made where its hash has just walked down as far as the stack let it, and noted with its failed hash, so that later
// searches from as little room keep it without walking it again; where the hash was not even tried, the search goes
// without hashes, as it did. The walks of an index together open no more units, counting what lies right inside each,
// than the square of its places, which is what testing every pair, as the search does without hashes, costs: a deep
// tree whose levels each search the rest of it is not walked whole at each.
bool UnitIndex::Add(const View::Unit& unit, std::size_t place, std::size_t& walkBudget) {
  std::uint64_t hash = 0;
  switch (HashOf(unit, *scope_, hash)) {
    case Outcome::Hashed:
      entries_.emplace_back(hash, place);
      return true;
    case Outcome::TooDeep:
      if (KnownOursThroughout(unit, walkBudget)) {
        deep_.push_back(place);
        return true;
      }
      break;
    case Outcome::TooDeepAndOurs:
      deep_.push_back(place);
      return true;
    case Outcome::NotOurs:
      break;
  }
  entries_.clear();
  deep_.clear();
  scope_.reset();
  return false;
}

bool UnitIndex::KnownOursThroughout(const View::Unit& unit, std::size_t& walkBudget) {
  OwnershipKnown known;
  const std::optional<bool> ours = OursThroughoutWithin(unit, known, walkBudget);
  if (!ours || !*ours)
    return false;
  if (Known* noted = memo->hashes.Find(&unit); noted != nullptr && noted->outOfStackFrom != 0)
    noted->oursThroughout = true;
  return true;
}

void UnitIndex::Finish() {
  std::ranges::sort(entries_);
  indexed_ = true;
}

// The index's own units are kept with its scope, and so is a wanted unit where a lasting scope will take it over.
UnitIndex::Outcome UnitIndex::HashOf(const View::Unit& unit, HashScope& scope, std::uint64_t& hash) const {
  UnitHasher hasher(&scope, (scope_ && &scope == &*scope_) || memo->lasting != nullptr);
  if (hashing_ == Hashing::WholeUnits ? hasher.Whole(unit, hash) : hasher.ValueAlone(unit, hash))
    return Outcome::Hashed;
  if (hasher.RanOutOfStack() && hasher.KnownOurs())
    return Outcome::TooDeepAndOurs;
  return hasher.RanOutOfStack() && hasher.TriedNow() ? Outcome::TooDeep : Outcome::NotOurs;
}

std::span<const UnitIndex::Entry> UnitIndex::Bucket(std::uint64_t hash) const {
  const auto byHash = [](const Entry& left, const Entry& right) { return left.first < right.first; };
  const auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), Entry{hash, 0}, byHash);
  return {first, last};
}

}  // namespace Ryn::Util
