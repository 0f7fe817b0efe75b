/*
 * Builds random unit trees, and copies with one edit, from a single random engine. Make picks a
 * shape and calls itself with one level less until only leaves are left. Mutate unpacks a unit
 * into Member lists, has Edit change one entry and rebuilds the unit; Edit in turn calls Make for
 * new parts and Mutate for changed ones. As they all draw from the same engine, a draw that is
 * added or moved can change every later tree of a seed.
 */
#include "tests/support/random_trees.h"

#include <limits>
#include <utility>

#include "ryn/util/copy.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/value_getter.h"

namespace Ryn::Testing {
namespace {

// Arrays travel as Member lists too, so that Edit serves both containers; their names are dropped
// here.
Tree ArrayOfValues(const std::vector<Member>& members) {
  std::vector<Tree> elements;
  for (const Member& member : members)
    elements.push_back(member.value);
  return ArrayOf(elements);
}

Tree WithTraits(Tree tree, const std::vector<Member>& traits) {
  for (const Member& trait : traits)
    tree = tree.With(trait.name, trait.value);
  return tree;
}

}  // namespace

RandomTrees::RandomTrees(std::uint32_t seed, TreeOptions options) : engine_(seed), options_(std::move(options)) {}

// Half the time the kind's index comes from 0, 6 and 6, otherwise from 0 to 14, which leaves out
// the two containers. A dword thus makes up about 1/3 + 1/30, or 11 in 30, of the leaves.
Tree RandomTrees::MakeLeaf() {
  // Cast to a narrower kind, the last one is that kind's greatest value, or -1.
  const auto number = Pick<Kind::QWord>({0, 1, 2, ~0ULL});
  // Dwords and nil come up most often, or two leaves would hardly ever be equal.
  switch (static_cast<ValueTypeIndex>(Below(2) == 0 ? Pick<std::size_t>({0, 6, 6}) : Below(15))) {
    case ValueTypeIndex::Bool:
      return number != 0;
    case ValueTypeIndex::Byte:
      return Value(static_cast<Kind::Byte>(number));
    case ValueTypeIndex::SByte:
      return Value(static_cast<Kind::SByte>(number));
    case ValueTypeIndex::Word:
      return Value(static_cast<Kind::Word>(number));
    case ValueTypeIndex::SWord:
      return Value(static_cast<Kind::SWord>(number));
    case ValueTypeIndex::DWord:
      return Value(static_cast<Kind::DWord>(number));
    case ValueTypeIndex::SDWord:
      return Value(static_cast<Kind::SDWord>(number));
    case ValueTypeIndex::QWord:
      return Value(number);
    case ValueTypeIndex::SQWord:
      return Value(static_cast<Kind::SQWord>(number));
    case ValueTypeIndex::Double:
      // NaN is left to Make, under `withNaN`, because a tree that holds one doesn't even equal its
      // own copy.
      return Pick<double>({0.0, 1.5, -2.0, std::numeric_limits<double>::infinity()});
    case ValueTypeIndex::Blob:
      return Blob(Pick<Kind::Blob>({{}, {0}, {0, 1}, {0xFF}}));
    case ValueTypeIndex::Guid:
      return Guid(static_cast<unsigned char>(number));
    case ValueTypeIndex::String:
      return Pick<const char16_t*>({u"", u"a", u"ab", u"\u00E9\U0001F600"});
    case ValueTypeIndex::Error:
      return Error(static_cast<std::uint32_t>(number));
    default:
      return Nil();
  }
}

Tree RandomTrees::Make(int depth) {
  const auto makeMembers = [&](const std::vector<std::string>& names) {
    std::vector<Member> members;
    // The braces matter: they fix the order of the two draws, name before value, where function
    // arguments would leave it to the compiler. The count runs from 0 to `width`, and names can
    // repeat.
    for (std::size_t count = Below(options_.width + 1); count > 0; --count)
      members.push_back({Pick(names), Make(depth - 1)});
    return members;
  };

  // Shape 0 is an array, 1 and 2 are composites, 3 and 4 leaves. From depth 0 down, no shape is
  // drawn and a leaf ends the recursion.
  const std::size_t shape = depth > 0 ? Below(5) : 4;
  Tree tree = Nil();
  if (shape == 0)
    tree = ArrayOfValues(makeMembers({""}));
  else if (shape <= 2)
    tree = CompositeOf(makeMembers(options_.propertyNames));
  else if (options_.withNaN && Below(8) == 0)
    tree = Pick<double>({std::numeric_limits<double>::quiet_NaN(), 1.5});
  else
    tree = MakeLeaf();

  if (depth > 0 && Below(100) < options_.traitPercent)
    return WithTraits(tree, makeMembers(options_.traitNames));
  return tree;
}

void RandomTrees::Edit(std::vector<Member>& members, const std::vector<std::string>& names, int depth) {
  // An empty list can only gain a member. Otherwise one edit in five inserts, one erases and three
  // go on into a member's value.
  const std::size_t edit = members.empty() ? 0 : Below(5);
  if (edit == 0) {
    // The extra place is the end of the list, where an insertion is valid but an erasure is not.
    const auto place = members.begin() + static_cast<std::ptrdiff_t>(Below(members.size() + 1));
    members.insert(place, {Pick(names), Make(depth - 1)});
    return;
  }
  const auto place = members.begin() + static_cast<std::ptrdiff_t>(Below(members.size()));
  if (edit == 1)
    members.erase(place);
  else
    place->value = Mutate(*place->value, depth - 1);
}

Tree RandomTrees::Mutate(const View::Unit& unit, int depth) {
  std::vector<Member> traits;
  Util::ForEachTrait(unit, [&](const View::Trait& trait) {
    traits.push_back({trait.GetName().GetText(), trait.GetValue()});
  });
  // A unit with traits gets its edit there one time in three, one without them one time in eight.
  // With a `traitPercent` of 0, trees without traits stay so.
  if (options_.traitPercent > 0 && Below(traits.empty() ? 8 : 3) == 0) {
    Edit(traits, options_.traitNames, depth);
    return WithTraits(Util::CopyUnitValue(unit, Factory()), traits);
  }

  std::vector<Member> members;
  const bool isArray = Util::WithValue<Kind::Array>(unit, [&](const View::ArrayValue& array) {
    Util::ForEachElement(array, [&](const View::Unit& element) { members.push_back({"", element}); });
  });
  const bool isComposite = Util::WithValue<Kind::Composite>(unit, [&](const View::CompositeValue& composite) {
    Util::ForEachProperty(composite, [&](const View::Property& property) {
      members.push_back({property.GetName().GetText(), property.GetValue()});
    });
  });
  // A leaf has no members to edit, so it is replaced; a container is replaced one time in ten.
  // Three in four replacements are leaves by depth alone. The old traits are put back on the new
  // unit.
  if (!(isArray || isComposite) || Below(10) == 0)
    return WithTraits(Make(Below(4) == 0 ? depth : 0), traits);

  Edit(members, options_.propertyNames, depth);
  return WithTraits(isArray ? ArrayOfValues(members) : CompositeOf(members), traits);
}

}  // namespace Ryn::Testing
