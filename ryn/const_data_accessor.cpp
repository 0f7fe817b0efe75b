#include "ryn/util/const_data_accessor.h"

#include "common/error_builder.h"
#include "common/text.h"
#include "ryn/name_message.h"
#include "ryn/util/enumerate.h"
#include "ryn/util/property_utils.h"
#include "ryn/util/value_getter.h"

namespace Ryn {
namespace {

constexpr Common::SourceFile ThisFile{"ryn/const_data_accessor.cpp", 0xA472747888EECD86};

const View::Unit* FindUnit(const View::CompositeValue& composite, const Title& name) {
  const View::Property* property = Util::FindPropertyInValue(composite, name);
  return property != nullptr ? &property->GetValue() : nullptr;
}

// A "first" that is no string counts as the empty key.
bool PairHasKey(const View::CompositeValue& pair, const Title& key) {
  const View::Unit* first = FindUnit(pair, Title::FromLiteral("first"));
  const Kind::String none;
  return first != nullptr && Common::Utf16ToUtf8String(Util::GetValueOr(*first, none).c_str()) == key.GetText();
}

class MapElementFinder final : public View::NullVisitor {
 public:
  explicit MapElementFinder(const Title& key) : key_(key) {}

  void Visit(const View::CompositeValue& composite) override { result_ = FindUnit(composite, key_); }

  // The first pair with the key ends the search, even if it has no "second".
  void Visit(const View::ArrayValue& array) override {
    bool matched = false;
    Util::ForEachElement(array, [&](const View::Unit& element) {
      Util::WithValue<Kind::Composite>(element, [&](const View::CompositeValue& pair) {
        matched = PairHasKey(pair, key_);
        if (matched)
          result_ = FindUnit(pair, Title::FromLiteral("second"));
      });
      return matched;
    });
  }

  const View::Unit* GetResult() const { return result_; }

 private:
  const Title& key_;
  const View::Unit* result_ = nullptr;
};

}  // namespace

ConstDataAccessor InitDataAccessor(const View::Unit& unit) { return {nullptr, &unit, Title()}; }

ConstDataAccessor StepDataAccessor(const ConstDataAccessor& accessor, const Title& key) {
  if (accessor.current == nullptr)
    return accessor;
  const View::Unit* child = FindElementByKey(accessor.current, key);
  return {accessor.rootOwner, child, child != nullptr ? Title() : key};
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

const View::Unit* FindElementByKey(const View::Unit* unit, const Title& key) {
  MapElementFinder finder(key);
  if (unit != nullptr)
    unit->Accept(finder);
  return finder.GetResult();
}

}  // namespace Ryn
