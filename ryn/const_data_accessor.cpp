/*
 * Steps through a unit tree key by key, and puts off the error for a missing element until the
 * unit itself is asked for. An accessor holds the current unit or, after a failed lookup, null and
 * the key that failed. Further steps pass such an accessor on unchanged, so the final error names
 * the first missing key. Keys are looked up among a composite's properties, or in an array of
 * pairs used as a map.
 */
#include "ryn/util/const_data_accessor.h"

#include "common/error_builder.h"
#include "common/text.h"
#include "ryn/name_message.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/value_getter.h"

namespace Ryn {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/const_data_accessor.cpp", 0xA472747888EECD86};

// A "first" that is no string counts as the empty key.
bool PairHasKey(const View::CompositeValue& pair, const Title& key) {
  // Stays false if the pair has no "first" at all, even for an empty key.
  bool matched = false;
  Util::WithProperty(pair, Title::FromLiteral("first"), [&](const View::Property& first) {
    const Kind::String none;
    matched = Util::ReadValueOr(first.GetValue(), none, [&](const Kind::String& text) {
      return Common::Utf16ToUtf8String(text.c_str()) == key.GetText();
    });
  });
  return matched;
}

// For the key "b", the array [{first: "a", second: 1}, {first: "b", second: 2}] gives the unit
// that holds 2.
class MapElementFinder final : public View::NullVisitor {
 public:
  MapElementFinder(const Title& key, ItemProcessor<const View::Unit>& processor) : key_(key), processor_(processor) {}

  void Visit(const View::CompositeValue& composite) override {
    found_ = Util::WithPropertyUnit(composite, key_, processor_);
  }

  // The first pair with the key ends the search, even if it has no "second".
  void Visit(const View::ArrayValue& array) override {
    // An element that is no composite leaves this as it was, which is false: a match ends the walk
    // at once.
    bool matched = false;
    Util::ForEachElement(array, [&](const View::Unit& element) {
      Util::WithValue<Kind::Composite>(element, [&](const View::CompositeValue& pair) {
        matched = PairHasKey(pair, key_);
        if (matched)
          found_ = Util::WithPropertyUnit(pair, Title::FromLiteral("second"), processor_);
      });
      return matched;
    });
  }

  bool Found() const { return found_; }

 private:
  const Title& key_;
  ItemProcessor<const View::Unit>& processor_;
  bool found_ = false;
};

}  // namespace

// The unit is borrowed, so it must outlive this accessor and those stepped from it.
ConstDataAccessor InitDataAccessor(const View::Unit& unit) { return {nullptr, &unit, Title()}; }

void StepDataAccessor(const ConstDataAccessor& accessor, const Title& key,
                      ItemProcessor<const ConstDataAccessor>& processor) {
  if (accessor.current == nullptr) {
    processor.Process(accessor);
    return;
  }
  // `next` lives only while `Process` runs, so a processor must not keep its address.
  auto found = MakeProcessor<const View::Unit>([&](const View::Unit& child) {
    const ConstDataAccessor next{accessor.rootOwner, &child, Title()};
    processor.Process(next);
  });
  if (!FindElementByKey(accessor.current, key, found)) {
    const ConstDataAccessor lost{accessor.rootOwner, nullptr, key};
    processor.Process(lost);
  }
}

void EnsureUnitIsValid(const ConstDataAccessor& accessor) {
  if (accessor.current == nullptr)
    throw ModuleError(MakeErrorWide(Common::ErrorCode::ElementNotFound,
                                    FormatNameMessage(Common::MessageKey::ElementNotFound, accessor.pendingName),
                                    ThisFile.At("EnsureUnitIsValid", 108)));
}

const View::Unit& GetDataAccessorUnit(const ConstDataAccessor& accessor) {
  EnsureUnitIsValid(accessor);
  return *accessor.current;
}

bool FindElementByKey(const View::Unit* unit, const Title& key, ItemProcessor<const View::Unit>& processor) {
  MapElementFinder finder(key, processor);
  if (unit != nullptr)
    unit->Accept(finder);
  return finder.Found();
}

}  // namespace Ryn
