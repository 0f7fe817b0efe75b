#include "ryn/util/unit_hash.h"

#include <algorithm>
#include <boost/container_hash/hash.hpp>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_parameters.h"
#include "common/stack_guard.h"
#include "ryn/own_holders.h"
#include "ryn/trait_list.h"
#include "ryn/util/enumerate.h"

namespace Ryn::Util {
namespace {

std::size_t Mix(std::size_t seed, std::size_t value) {
  boost::hash_combine(seed, value);
  return seed;
}

template <class T>
std::size_t HashData(const T& value) {
  return boost::hash<T>{}(value);
}

// +0 and -0 are equal.
std::size_t HashData(double value) { return value == 0 ? 0 : boost::hash<double>{}(value); }

std::size_t HashData(const Kind::Guid& guid) {
  std::size_t seed = Mix(guid.data1, guid.data2);
  seed = Mix(seed, guid.data3);
  return boost::hash_range(guid.data4.begin(), guid.data4.end()) ^ seed;
}

// Of a parameter's values, the first form that either side has decides.
std::size_t HashParameter(const Common::ErrorParameter& parameter) {
  const std::size_t name = boost::hash<std::string>{}(parameter.name);
  if (parameter.wideText != nullptr)
    return Mix(Mix(name, 1), boost::hash<std::u16string_view>{}(parameter.wideText));
  if (parameter.text != nullptr)
    return Mix(Mix(name, 2), boost::hash<std::string_view>{}(parameter.text));
  return Mix(Mix(name, 3), static_cast<std::size_t>(parameter.integer));
}

// Errors are equal if their records have the same codes, down to the first without one, and equal parameters.
std::size_t HashData(const Kind::Error& error) {
  std::size_t seed = 0;
  for (const Common::ErrorPayload* record = error.GetPayload(); record != nullptr && record->code != 0;
       record = record->next) {
    seed = Mix(seed, record->code);
    for (const Common::ErrorParameter& parameter : Common::ReadErrorParameters(*record))
      seed = Mix(seed, HashParameter(parameter));
  }
  return seed;
}

std::size_t HashTraits(const View::Traits& traits, unsigned levels);

class ValueHasher {
 public:
  explicit ValueHasher(unsigned levels) : levels_(levels) {}

  template <class Value>
  void operator()(const Value& value) {
    hash = Mix(static_cast<std::size_t>(IndexOfKind<KindOf<Value>>), HashOf(value));
  }

  std::size_t hash = 0;

 private:
  static std::size_t HashOf(const View::NilValue& /*value*/) { return 0; }

  template <class Value>
  requires DataKind<KindOf<Value>>
  static std::size_t HashOf(const Value& value) { return HashData(value.GetValue()); }

  // A NaN equals nothing but the very unit that holds it, so it may hash by where its value lives. Then units with NaNs
  // in them seldom share a bucket, where they would all be tested against each other in vain.
  static std::size_t HashOf(const View::ScalarValue<double>& value) {
    const double number = value.GetValue();
    return std::isnan(number) ? boost::hash<const void*>{}(&value) : HashData(number);
  }

  std::size_t HashOf(const View::ArrayValue& array) const {
    std::size_t seed = array.GetSize();
    if (levels_ == 0)
      return seed;
    Common::CheckStackDepth();
    ForEachElement(array, [&](const View::Unit& element) { seed = Mix(seed, HashUnit(element, levels_ - 1)); });
    return seed;
  }

  // Properties are summed, so that the hash doesn't depend on the order in which a composite enumerates them.
  std::size_t HashOf(const View::CompositeValue& composite) const {
    std::size_t sum = 0;
    if (levels_ == 0)
      return sum;
    Common::CheckStackDepth();
    ForEachProperty(composite, [&](const View::Property& property) {
      sum += Mix(HashTitle(property.GetName()), HashUnit(property.GetValue(), levels_ - 1));
    });
    return sum;
  }

  unsigned levels_;
};

// Traits are equal as sets, run by run: the runs that a collection falls into pair in their order, have the same
// leading name, and each trait has an equal one in the run that it pairs with. So a run contributes its leading name
// and the set of its traits' hashes, in ascending order and each once.
std::size_t HashTraits(const View::Traits& traits, unsigned levels) {
  if (IsKnownEmpty(traits))
    return 0;
  Common::CheckStackDepth();
  const TraitList list(traits);
  TraitSpan rest = list.GetItems();
  std::size_t seed = 0;
  std::vector<std::size_t> hashes;
  while (!rest.empty()) {
    const TraitSpan run = TakeRun(rest);
    hashes.clear();
    for (const View::Trait* trait : run)
      hashes.push_back(HashUnit(trait->GetValue(), levels));
    std::ranges::sort(hashes);
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());

    seed = Mix(seed, HashTitle(run.front()->GetName()));
    for (const std::size_t hash : hashes)
      seed = Mix(seed, hash);
  }
  return seed;
}

}  // namespace

std::size_t HashUnitValue(const View::Unit& unit, unsigned levels) {
  ValueHasher hasher(levels);
  View::Detail::UnitVisitorAdaptor<ValueHasher> reader(hasher);
  unit.Accept(reader);
  return hasher.hash;
}

std::size_t HashUnit(const View::Unit& unit, unsigned levels) {
  const std::size_t value = HashUnitValue(unit, levels);
  return levels == 0 ? value : Mix(value, HashTraits(unit.GetTraits(), levels - 1));
}

void HashIndex::Sort() { std::ranges::sort(entries_); }

std::span<const HashIndex::Entry> HashIndex::Bucket(std::size_t hash) const {
  const auto byHash = [](const Entry& left, const Entry& right) { return left.first < right.first; };
  const auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), Entry{hash, 0}, byHash);
  return {first, last};
}

}  // namespace Ryn::Util
