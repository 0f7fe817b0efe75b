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

#include <boost/container/small_vector.hpp>

#include "common/error.h"
#include "common/error_builder.h"
#include "common/error_code.h"
#include "common/error_parameters.h"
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

// A unit's hash, or that it has none, as it is not ours throughout.
struct Known {
  std::uint64_t hash;
  bool hashed;
};

// What units inside others left with the open scopes, for as long as one of those is open.
struct Memo {
  AddressMap<View::Unit, Known> hashes;
  std::size_t openScopes = 0;
  LastingHashScope* lasting = nullptr;  // The innermost that is open.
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
// The units on the way down wait on lists of the hasher's own rather than on the stack, so that a unit is hashed
// however deep it is, and wherever in the stack the search that asks for it stands. The units are read in the order of
// a walk down each in turn, and a collection is cut into runs only once the units before it are encoded, so that a
// unit of another implementation further on sees no call that a walk that stops at the first unit not ours wouldn't
// make. Each hasher serves one hash.
//
// The hashes of trait units are left with the scope, where a search nested in this one finds them, and so are those of
// the units asked for whose hashes the scope keeps. Where a hash meets a unit that is not ours, each of those units on
// the way down to it is left as having none, so that the searches of the levels inside don't each walk down to it
// again.
class UnitHasher {
 public:
  // An index's scope keeps the hashes of its own units too, as the searches after it often ask for them again.
  UnitHasher(HashScope* scope, bool keepsTops) : scope_(scope), keepsTops_(keepsTops) {}

  // False for a unit that is not ours throughout, so that the search tests each unit, as it would without hashes, and
  // comes to the same end.
  bool Whole(const View::Unit& unit, std::uint64_t& hash) { return Hash(unit, Role::Top, hash); }
  bool ValueAlone(const View::Unit& unit, std::uint64_t& hash) { return Hash(unit, Role::ValueOfTop, hash); }

 private:
  // Where a unit's encoding goes: hashed as the answer, with or without the unit's own traits; hashed for the run of
  // traits whose unit it is; or into the encoding of the unit or property around it.
  enum class Role : std::uint8_t { Top, ValueOfTop, OfTrait, Inside };
  // What of a unit is left to encode: its elements or properties, then its traits, run by run.
  enum class Phase : std::uint8_t { Elements, Properties, Traits, Runs, Done };
  // What came of encoding a unit, or the rest of a unit's items: done, or left to a step for a unit inside, which is to
  // be encoded first, or not ours. A step may move once another is left, so none is used after `Deeper`.
  enum class Went : std::uint8_t { Done, Deeper, NotOurs };

  // A unit on the way down, and how far its encoding has come.
  struct Step {
    const View::Unit* unit = nullptr;
    const TraitsHolder* traits = nullptr;    // Null where they are left out, or there are none.
    ArrayValueHolder::Items elements;        // Those not encoded yet.
    CompositeValueHolder::Items properties;  // Those not encoded yet.
    std::uint64_t sum = 0;                   // Of the hashes of the properties encoded.
    std::size_t propertyCount = 0;
    std::size_t into = 0;  // Of `hashers_`, the one that takes its encoding: its own, if it is hashed alone.
    Role role = Role::Inside;
    Phase phase = Phase::Done;
    bool recalls = false;          // It is one whose hash a scope may keep.
    bool propertyPending = false;  // The last of `hashers_` encodes one of its properties, whose value is below.
  };

  // The traits of a step in its runs: those of the runs not begun yet, the run being hashed, and where the run's
  // hashes begin in `runHashes_`.
  struct Runs {
    TraitSpan rest;
    TraitSpan run;
    std::size_t opened = 0;  // Of the run's traits, those whose units have been begun.
    std::size_t hashesFrom = 0;
  };

  // Cutting the runs compares units of traits, which may raise the stack guard's error where the stack is nearly used
  // up: the hash fails then, as a search without hashes would come to the same end.
  bool Hash(const View::Unit& unit, Role role, std::uint64_t& hash) {
    try {
      if (Encode(unit, role) == Went::NotOurs) {
        NoteNotOurs();
        return false;
      }
    } catch (const Common::Error& error) {
      if (error.GetCode() != Common::ErrorCode::General)
        throw;
      return false;
    }
    hash = answer_;
    return true;
  }

  Went Encode(const View::Unit& top, Role role) {
    Went went = Begin(top, role, 0);
    while (went != Went::NotOurs && !path_.empty()) {
      Step& step = path_.back();
      switch (step.phase) {
        case Phase::Elements:
          went = EncodeElements(step);
          if (went == Went::Done)
            step.phase = AfterValue(step);
          break;
        case Phase::Properties:
          went = EncodeProperties(step);
          if (went == Went::Done)
            step.phase = AfterValue(step);
          break;
        case Phase::Traits:
          went = BeginRuns(step);
          break;
        case Phase::Runs:
          went = EncodeRuns(step);
          break;
        case Phase::Done:
          Close();
          break;
      }
    }
    return went;
  }

  // Reads the unit, encodes what it can of it at once, and leaves a step for what lies inside it. `into` is where the
  // encoding of a unit inside another goes; a unit hashed alone begins a hasher of its own.
  Went Begin(const View::Unit& unit, Role role, std::size_t into) {
    Went went = Went::NotOurs;
    ReadOwn(unit, [&]<class Value>(const Value& value, const TraitsHolder& traits) {
      went = Begin(unit, value, traits, role, into);
      return true;
    });
    return went;
  }

  template <class Value>
  Went Begin(const View::Unit& unit, const Value& value, const TraitsHolder& traits, Role role, std::size_t into) {
    using K = KindOf<Value>;
    const bool alone = role != Role::Inside;
    const bool withTraits = role != Role::ValueOfTop && !traits.GetItems().empty();
    if constexpr (!ContainerKind<K>) {
      if (!withTraits)
        return EncodeLeaf(value, role, into);
    }
    // Leaves without traits, which are hashed again sooner than looked up, have gone above.
    const bool recalls = (role == Role::Top || role == Role::OfTrait) && memo != nullptr;
    if (recalls) {
      if (const Known* found = memo->hashes.Find(&unit)) {
        if (!found->hashed)
          return Went::NotOurs;
        Answer(role, found->hash);
        return Went::Done;
      }
    }

    Hasher& out = alone ? PushHasher() : hashers_[into];
    const std::uint64_t flags = withTraits ? TraitsFollow : 0;
    Step& step = PushStep();
    step.unit = &unit;
    step.traits = withTraits ? &traits : nullptr;
    step.into = alone ? hashers_.size() - 1 : into;
    step.role = role;
    step.recalls = recalls;
    step.phase = withTraits ? Phase::Traits : Phase::Done;
    if constexpr (std::is_same_v<K, Kind::Array>) {
      const auto* own = AsOwn<ArrayValueHolder>(value);
      if (own == nullptr)
        return Went::NotOurs;
      out.Add(FirstWord(value, flags));
      out.Add(own->GetItems().size());
      step.elements = own->GetItems();
      step.phase = Phase::Elements;
    } else if constexpr (std::is_same_v<K, Kind::Composite>) {
      // Summed, so that the hash doesn't depend on the order of the properties.
      const auto* own = AsOwn<CompositeValueHolder>(value);
      if (own == nullptr)
        return Went::NotOurs;
      out.Add(FirstWord(value, flags));
      step.properties = own->GetItems();
      step.propertyCount = own->GetItems().size();
      step.phase = Phase::Properties;
    } else if (!AddValue(out, value, flags)) {
      return Went::NotOurs;
    }
    return Went::Deeper;
  }

  // A leaf without traits, which most units are, needs no step: it goes into the encoding around it, or is hashed at
  // once.
  template <class Value>
  Went EncodeLeaf(const Value& value, Role role, std::size_t into) {
    if (role == Role::Inside)
      return AddValue(hashers_[into], value, 0) ? Went::Done : Went::NotOurs;
    if constexpr (InFirstWord<KindOf<Value>>) {
      Answer(role, Permute(FirstWord(value, 0)));
    } else {
      Hasher out(key_);
      if (!AddValue(out, value, 0))
        return Went::NotOurs;
      Answer(role, out.Finish());
    }
    return Went::Done;
  }

  Went EncodeElements(Step& step) {
    Went went = Went::Done;
    while (went == Went::Done && !step.elements.empty()) {
      const View::Unit& element = *step.elements.front();
      step.elements = step.elements.subspan(1);
      went = Begin(element, Role::Inside, step.into);
    }
    return went;
  }

  // A property is hashed on a hasher of its own, whose hash joins the sum once its value, and whatever lies below it,
  // is encoded: at once for a leaf without traits, or when the steps below have closed.
  Went EncodeProperties(Step& step) {
    while (true) {
      if (step.propertyPending) {
        step.sum += hashers_.back().Finish();
        hashers_.pop_back();
        step.propertyPending = false;
      }
      if (step.properties.empty())
        break;
      const Construction::Property& property = *step.properties.front();
      step.properties = step.properties.subspan(1);
      if (!IsOwnProperty(property))
        return Went::NotOurs;
      Hasher& out = PushHasher();
      step.propertyPending = true;
      out.Add(PropertyHeader);
      AddText(out, property.GetName().GetText());
      if (const Went went = Begin(property.GetValue(), Role::Inside, hashers_.size() - 1); went != Went::Done)
        return went;
    }
    Hasher& out = hashers_[step.into];
    out.Add(step.propertyCount);
    out.Add(step.sum);
    return Went::Done;
  }

  // Cutting the runs compares the traits' units, which have to be ours for that.
  Went BeginRuns(Step& step) {
    const TraitSpan traits = step.traits->GetItems();
    if (!std::ranges::all_of(traits, [](const View::Trait* trait) { return IsOwnUnit(OwnUnitOf(*trait)); }))
      return Went::NotOurs;
    Grow(runs_);
    runs_.push_back({traits, {}, 0, runHashes_.size()});
    step.phase = Phase::Runs;
    return Went::Done;
  }

  // The traits of the step's runs are the last of `runs_`, as those of the steps above it have closed.
  Went EncodeRuns(Step& step) {
    Runs& runs = runs_.back();
    while (true) {
      if (runs.opened < runs.run.size()) {
        const View::Trait& trait = *runs.run[runs.opened++];
        if (const Went went = Begin(trait.GetValue(), Role::OfTrait, 0); went != Went::Done)
          return went;
        continue;
      }
      if (!runs.run.empty())
        AddRun(hashers_[step.into], runs);
      if (runs.rest.empty())
        break;
      runs.run = TakeRun(runs.rest);
      runs.opened = 0;
    }
    hashers_[step.into].Add(NoMoreRuns);
    runs_.pop_back();
    step.phase = Phase::Done;
    return Went::Done;
  }

  // The run's traits are hashed: it gives its name and the set of their hashes.
  void AddRun(Hasher& out, const Runs& runs) {
    const auto hashes = runHashes_.begin() + static_cast<std::ptrdiff_t>(runs.hashesFrom);
    std::sort(hashes, runHashes_.end());
    const auto end = std::unique(hashes, runHashes_.end());
    out.Add(NextRun);
    AddText(out, runs.run.front()->GetName().GetText());
    out.Add(static_cast<std::size_t>(end - hashes));
    for (auto hash = hashes; hash != end; ++hash)
      out.Add(*hash);
    runHashes_.resize(runs.hashesFrom);
  }

  // The last step's unit is encoded whole.
  void Close() {
    const Step& step = path_.back();
    if (step.role == Role::Inside) {
      path_.pop_back();
      return;
    }
    const std::uint64_t hash = hashers_.back().Finish();
    hashers_.pop_back();
    const View::Unit& unit = *step.unit;
    const Role role = step.role;
    const bool keeps = Keeps(step);
    path_.pop_back();
    if (keeps)
      Remember(unit, Known{hash, true});
    Answer(role, hash);
  }

  // The hash of a unit hashed alone is the answer, or one of a run's.
  void Answer(Role role, std::uint64_t hash) {
    if (role != Role::OfTrait) {
      answer_ = hash;
      return;
    }
    Grow(runHashes_);
    runHashes_.push_back(hash);
  }

  bool Keeps(const Step& step) const { return step.recalls && (step.role == Role::OfTrait || keepsTops_); }

  // Every unit that is still on the way down holds the one that is not ours. Without the memory to note one, it is
  // walked again next time.
  void NoteNotOurs() noexcept {
    for (const Step& step : path_) {
      if (!Keeps(step))
        continue;
      try {
        Remember(*step.unit, Known{0, false});
      } catch (const std::bad_alloc&) {
        return;
      }
    }
  }

  void Remember(const View::Unit& unit, Known known) {
    if (scope_ == nullptr)
      return;
    const auto [place, added] = memo->hashes.TryEmplace(&unit, known);
    if (!added) {
      *place = known;
      return;
    }
    try {
      scope_->remembered_.push_back(&unit);
    } catch (...) {
      memo->hashes.Erase(&unit);
      throw;
    }
  }

  static Phase AfterValue(const Step& step) { return step.traits != nullptr ? Phase::Traits : Phase::Done; }

  // The lists that grow with the depth double their room when it runs out, as a deep unit fills them one level at a
  // time and the containers' own growth would copy each level more often.
  template <class List>
  static void Grow(List& list) {
    if (list.size() == list.capacity()) [[unlikely]]
      list.reserve(2 * list.capacity());
  }

  Step& PushStep() {
    Grow(path_);
    return path_.emplace_back();
  }

  Hasher& PushHasher() {
    Grow(hashers_);
    return hashers_.emplace_back(key_);
  }

  // With the flag that tells whether traits follow.
  template <class Value>
  static bool AddValue(Hasher& out, const Value& value, std::uint64_t flags) {
    using K = KindOf<Value>;
    if constexpr (std::is_same_v<K, Kind::Double>) {
      AddDouble(out, value, FirstWord(value, flags));
      return true;
    } else {
      out.Add(FirstWord(value, flags));
      if constexpr (std::is_same_v<K, Kind::Error>)
        return AddError(out, value.GetValue());
      else if constexpr (DataKind<K> && !InFirstWord<K>)
        AddData(out, value.GetValue());
      return true;
    }
  }

  HashScope* scope_;
  bool keepsTops_;
  const Hasher::Key& key_ = ProcessKeys().sip;
  // The first few of each lie in the hasher itself, as most units hashed are shallow.
  boost::container::small_vector<Step, 8> path_;
  // The encodings under way: of each unit on the way that is hashed alone, and of each property whose value is below.
  boost::container::small_vector<Hasher, 8> hashers_;
  boost::container::small_vector<Runs, 4> runs_;
  boost::container::small_vector<std::uint64_t, 16> runHashes_;  // Of the traits of the runs being hashed.
  std::uint64_t answer_ = 0;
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
  }
}

LastingHashScope::LastingHashScope() : outer_(memo->lasting) { memo->lasting = this; }

// Its own units are vouched for only until it closes, so what it keeps goes, rather than to a scope around it.
LastingHashScope::~LastingHashScope() {
  for (const View::Unit* unit : scope_.remembered_)
    memo->hashes.Erase(unit);
  scope_.remembered_.clear();
  memo->lasting = outer_;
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

// A unit that is not ours leaves no index: the search tests each unit, as one of another implementation is to see the
// calls of the plain search. The scope stays while the index lives, as it knows which units on the way down to that
// one are not ours either, and the searches nested in the plain one ask for them again.
bool UnitIndex::Add(const View::Unit& unit, std::size_t place) {
  std::uint64_t hash = 0;
  if (HashOf(unit, *scope_, hash)) {
    entries_.emplace_back(hash, place);
    return true;
  }
  entries_ = {};
  return false;
}

void UnitIndex::Finish() {
  std::ranges::sort(entries_);
  indexed_ = true;
}

// The index's own units are kept with its scope, and so is a wanted unit where a lasting scope will take it over.
bool UnitIndex::HashOf(const View::Unit& unit, HashScope& scope, std::uint64_t& hash) const {
  UnitHasher hasher(&scope, (scope_ && &scope == &*scope_) || memo->lasting != nullptr);
  return hashing_ == Hashing::WholeUnits ? hasher.Whole(unit, hash) : hasher.ValueAlone(unit, hash);
}

std::span<const UnitIndex::Entry> UnitIndex::Bucket(std::uint64_t hash) const {
  const auto byHash = [](const Entry& left, const Entry& right) { return left.first < right.first; };
  const auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), Entry{hash, 0}, byHash);
  return {first, last};
}

}  // namespace Ryn::Util
