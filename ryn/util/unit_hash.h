// Hashes that equal units share, for looking up a unit among many without testing it against each one.
//
//   HashUnitValue, HashUnit   the hash of a whole unit, keyed afresh in each process
//   HashNameKeyed             the hash of a name's text, with the same key
//   UnitIndex                 the places of some units by their hashes, and the one choice between scanning and asking
//   HashScope                 what lets the searches nested in one another share the hashes that they compute
//   SipHash                   the keyed function under it all
//
// Equal units hash alike: by `UnitValuesEqual` for the first function, by `UnitsEqual` for the second. The converse
// doesn't hold, so a look-up still tests every unit of its bucket with the equality itself. A hash covers the whole
// unit, down to its deepest leaf, and its key is drawn at random when the process first hashes, so a sender who can't
// see the key can't make distinct units share a bucket.
//
// Only our own units are hashed. Reading any other unit, or a decorator, would show it calls that the plain test of
// each against each doesn't make, so a unit that is not ours, or that holds one anywhere inside, has no hash.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/non_copyable.h"
#include "ryn/util/address_map.h"
#include "ryn/view/unit.h"

namespace Ryn::Util {

// The first leaves out the unit's own traits, but not those of the units inside it. Nothing for a unit that is not
// ours throughout.
std::optional<std::uint64_t> HashUnitValue(const View::Unit& unit);
std::optional<std::uint64_t> HashUnit(const View::Unit& unit);

// For a table of names that anyone may choose: the plain hash of a title is the same in every process, so a sender can
// pick many names that share a bucket.
std::uint64_t HashNameKeyed(const char* text);

// Whether the unit, or the trait, is one of our own, which hashing may read unseen. Nothing of it is called to find
// out.
bool IsOwnUnit(const View::Unit& unit);
bool IsOwnTrait(const View::Trait& trait);
bool IsOwnProperty(const View::Property& property);

// What is known of which units are ours throughout, as hashing reads them: each unit, trait, property and error
// record, down to the deepest leaf. The units must stay as they are, at their addresses, while it is kept.
using OwnershipKnown = AddressMap<View::Unit, bool>;

// Whether the unit is ours throughout. It goes by `known`, and adds what it learns of the unit and those inside it, so
// that each unit is looked at once however often it is asked about. Nothing of any unit is called to find out, and no
// depth of units wants more stack.
bool IsOursThroughout(const View::Unit& unit, OwnershipKnown& known);

// The unit of a trait of ours. For any other trait, a stand-in that has no hash, so that nothing of the trait is read
// for an index or a look-up.
const View::Unit& OwnUnitOf(const View::Trait& trait);

// While one is open on a thread, the units hashed on its behalf leave the hashes of the trait units inside them with
// it, or that they have none, for the searches nested in the equality of two units: each would otherwise hash again
// what the search around it has just hashed, level after level. Those units must stay as they are until the scope
// closes, which forgets their hashes; nothing is kept once the thread's last scope has closed.
class HashScope : public Common::NonCopyable {
 public:
  HashScope();
  ~HashScope();

  HashScope(HashScope&&) = delete;
  HashScope& operator=(HashScope&&) = delete;

 private:
  friend class UnitHasher;
  friend class LastingHashScope;

  std::vector<const View::Unit*> remembered_;
};

// While one is open on a thread, what the scopes opened inside it remember, and what units hashed on their own leave,
// stays until it closes, for searches that follow one another rather than nest: the equality of nested traits, level
// after level, hashes each level's units after the searches of the levels inside them have closed. Whoever opens one
// vouches that the units hashed meanwhile stay as they are until it closes, or go; whoever frees one tells it.
class LastingHashScope : public Common::NonCopyable {
 public:
  LastingHashScope();
  ~LastingHashScope();

  LastingHashScope(LastingHashScope&&) = delete;
  LastingHashScope& operator=(LastingHashScope&&) = delete;

  // Before another unit can come to lie where this one lay.
  void Forget(const View::Unit& unit) noexcept;

 private:
  friend class HashScope;
  friend std::optional<std::uint64_t> HashUnit(const View::Unit& unit);

  // Takes over what an inner scope remembered. False, with nothing taken, where there is no memory for it.
  bool TakeOver(const View::Unit& unit) noexcept;

  HashScope scope_;  // What it keeps.
  LastingHashScope* outer_;
};

// Which of the two hashes an index goes by.
enum class Hashing : bool { WholeUnits, ValuesAlone };

// Where, among the units at some places, one equal to a given unit may be. This is the one place that decides between
// testing each unit, which is cheaper for few of them, and testing only those that share the given unit's hash.
class UnitIndex : public Common::NonCopyable {
 public:
  static constexpr std::size_t FewUnits = 8;

  // `unitAt(place)` gives the unit at each place below `count`, or null for a place that no look-up is to match. It
  // is asked only if the places are many, in their order, and not after a unit that is not ours, as there is then no
  // index. The units must stay as they are while the index lives.
  template <class UnitAt>
  UnitIndex(std::size_t count, Hashing hashing, UnitAt unitAt) : count_(count), hashing_(hashing) {
    if (count > FewUnits)
      Build(unitAt);
  }

  UnitIndex(UnitIndex&&) = delete;
  UnitIndex& operator=(UnitIndex&&) = delete;

  // Whether the places are many and all their units ours, so that a look-up of a unit of ours goes by its hash.
  bool HasHashes() const { return indexed_; }

  // Calls `visit` with the places whose units share the wanted unit's hash, in their order, until it returns true, and
  // tells whether it did. Nothing, and no call, if the index can't tell: the places are few, or some unit of theirs is
  // not ours, or the wanted one is not ours.
  template <class Visit>
  std::optional<bool> FindByHash(const View::Unit& wanted, Visit visit) const {
    if (!indexed_)
      return std::nullopt;
    // The wanted unit's inner hashes serve the searches inside the equality tests that follow.
    HashScope lookUp;
    return FindByHash(wanted, lookUp, visit);
  }

  // As above, leaving the wanted unit's inner hashes with `lookUp`, which the caller keeps open for as long as they
  // serve it, and the units inside the wanted one stay as they are.
  template <class Visit>
  std::optional<bool> FindByHash(const View::Unit& wanted, HashScope& lookUp, Visit visit) const {
    if (!indexed_)
      return std::nullopt;
    std::uint64_t hash = 0;
    if (!HashOf(wanted, lookUp, hash))
      return std::nullopt;
    for (const auto& [unused, place] : Bucket(hash))
      if (visit(place))
        return true;
    return false;
  }

  // As `FindByHash`, and where that can't tell, with every place in its order.
  template <class Visit>
  bool Find(const View::Unit& wanted, Visit visit) const {
    if (const std::optional<bool> found = FindByHash(wanted, visit))
      return *found;
    for (std::size_t place = 0; place < count_; ++place)
      if (visit(place))
        return true;
    return false;
  }

 private:
  using Entry = std::pair<std::uint64_t, std::size_t>;  // A hash, and the place of the unit that has it.

  // Out of line, so that what it needs is not held in the frame of a caller that recurses while the index lives.
  template <class UnitAt>
  [[gnu::noinline]] void Build(UnitAt& unitAt) {
    scope_.emplace();
    entries_.reserve(count_);
    for (std::size_t place = 0; place < count_; ++place) {
      if (const View::Unit* unit = unitAt(place); unit != nullptr && !Add(*unit, place))
        return;
    }
    Finish();
  }

  // False, and no index, if the unit is not ours.
  bool Add(const View::Unit& unit, std::size_t place);
  void Finish();
  bool HashOf(const View::Unit& unit, HashScope& scope, std::uint64_t& hash) const;
  std::span<const Entry> Bucket(std::uint64_t hash) const;

  std::size_t count_;
  Hashing hashing_;
  bool indexed_ = false;
  std::optional<HashScope> scope_;  // Of the units at the places, while the index lives.
  std::vector<Entry> entries_;
};

// SipHash with `C` rounds for each eight bytes and `D` to finish, over bytes that come in any pieces. Eight bytes
// added as one word go in least significant first.
template <int C, int D>
class SipHash {
  static_assert(std::endian::native == std::endian::little, "a word's bytes in memory are the bytes it adds");

 public:
  using Key = std::array<std::uint64_t, 2>;

  explicit SipHash(const Key& key)
      : state_{key[0] ^ 0x736F6D6570736575, key[1] ^ 0x646F72616E646F6D, key[0] ^ 0x6C7967656E657261,
               key[1] ^ 0x7465646279746573} {}

  [[gnu::always_inline]] void Add(std::uint64_t word) {
    if (pending_ == 0) [[likely]] {
      Absorb(word);
      length_ += 8;
      return;
    }
    for (int shift = 0; shift < 64; shift += 8)
      AddByte(static_cast<std::uint8_t>(word >> shift));
  }

  void Add(std::span<const std::uint8_t> bytes) {
    while (pending_ != 0 && !bytes.empty()) {
      AddByte(bytes.front());
      bytes = bytes.subspan(1);
    }
    for (; bytes.size() >= 8; bytes = bytes.subspan(8)) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data(), sizeof word);
      Add(word);
    }
    for (const std::uint8_t byte : bytes)
      AddByte(byte);
  }

  [[gnu::always_inline]] std::uint64_t Finish() const {
    SipHash last = *this;
    last.Absorb(last.tail_ | (std::uint64_t{last.length_} << 56));
    last.state_[2] ^= 0xFF;
    for (int round = 0; round < D; ++round)
      last.Round();
    return last.state_[0] ^ last.state_[1] ^ last.state_[2] ^ last.state_[3];
  }

 private:
  // Inlined, as a hash of a leaf is a few of them, and every call would cost about as much again.
  [[gnu::always_inline]] static std::uint64_t Rotate(std::uint64_t word, int bits) { return std::rotl(word, bits); }

  [[gnu::always_inline]] void Round() {
    auto& [v0, v1, v2, v3] = state_;
    v0 += v1;
    v1 = Rotate(v1, 13) ^ v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16) ^ v2;
    v0 += v3;
    v3 = Rotate(v3, 21) ^ v0;
    v2 += v1;
    v1 = Rotate(v1, 17) ^ v2;
    v2 = Rotate(v2, 32);
  }

  [[gnu::always_inline]] void Absorb(std::uint64_t word) {
    state_[3] ^= word;
    for (int round = 0; round < C; ++round)
      Round();
    state_[0] ^= word;
  }

  void AddByte(std::uint8_t byte) {
    tail_ |= std::uint64_t{byte} << (8 * pending_);
    ++length_;
    if (++pending_ == 8) {
      Absorb(tail_);
      tail_ = 0;
      pending_ = 0;
    }
  }

  std::array<std::uint64_t, 4> state_;
  std::uint64_t tail_ = 0;  // The bytes that don't fill a word yet.
  int pending_ = 0;
  std::uint8_t length_ = 0;  // Of all the bytes, modulo 256, as the last word carries it.
};

}  // namespace Ryn::Util
