#include "ryn/string_vocabulary.h"

#include <algorithm>
#include <boost/assert.hpp>
#include <cstring>

#include "common/assertion.h"
#include "common/scoped_lock.h"
#include "common/text.h"
#include "ryn/builtin_vocabulary.h"

// The build defines BOOST_ENABLE_ASSERT_HANDLER, which sends the checks of the hash sets here.
namespace boost {

void assertion_failed(const char* expr, const char* /*function*/, const char* file, long line) {
  Common::AssertionFailed(expr, file, static_cast<unsigned>(line));
}

void assertion_failed_msg(const char* expr, const char* /*msg*/, const char* function, const char* file, long line) {
  assertion_failed(expr, function, file, line);
}

}  // namespace boost

namespace Ryn::Construction {
namespace {

// Any consistent order would do. With lengths first, most probes never look at the text.
bool ValueLess(const Common::String& left, const Common::String& right) {
  if (left.size() != right.size())
    return left.size() < right.size();
  return std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) < 0;
}

const Common::String& TextOf(const SharedString& value) { return *value; }

}  // namespace

StringVocabulary::StringVocabulary() {
  LoadBuiltinTitles();
  LoadBuiltinStringValues();
}

SharedTitle StringVocabulary::InternTitle(const Title& name) {
  if (SharedTitle builtin = Find(builtinTitles_, name))
    return builtin;

  const Common::ScopedLock lock(mutex_);
  if (SharedTitle known = Find(runTimeTitles_, name))
    return known;
  return *runTimeTitles_.insert(std::make_shared<const Title>(name)).first;
}

SharedString StringVocabulary::FindBuiltinStringValue(const Common::String& value) const {
  const auto found = std::ranges::lower_bound(builtinValues_, value, ValueLess, TextOf);
  return found != builtinValues_.end() && **found == value ? *found : nullptr;
}

SharedTitle StringVocabulary::Find(const TitleSet& titles, const Title& name) {
  const auto found = titles.find(name, Hash(), Equal());
  return found != titles.end() ? *found : nullptr;
}

void StringVocabulary::LoadBuiltinTitles() {
  builtinTitles_.reserve(BuiltinNames.size());
  for (const char* name : BuiltinNames)
    builtinTitles_.insert(std::make_shared<const Title>(Title::FromLiteral(name)));
}

void StringVocabulary::LoadBuiltinStringValues() {
  builtinValues_.reserve(BuiltinValues.size());
  for (const char* value : BuiltinValues)
    builtinValues_.push_back(std::make_shared<const Common::String>(Common::Utf8ToUtf16String(value)));
  std::ranges::sort(builtinValues_, ValueLess, TextOf);
}

}  // namespace Ryn::Construction
