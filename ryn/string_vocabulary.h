// The names and strings that the units of the vocabulary factory share. Any number of threads may use it.
#pragma once

#include <boost/unordered_set.hpp>
#include <cstddef>
#include <memory>
#include <vector>

#include "common/non_copyable.h"
#include "common/string.h"
#include "common/unix/mutex_unix.h"
#include "ryn/util/unit_hash.h"
#include "ryn/view/title.h"

namespace Ryn::Construction {

using SharedTitle = std::shared_ptr<const Title>;
using SharedString = std::shared_ptr<const Common::String>;

// What it hands out may outlive it.
class StringVocabulary : public Common::NonCopyable {
 public:
  StringVocabulary();

  // Equal texts give the same title. A name that is not built in takes the lock, and stays as long as the vocabulary.
  SharedTitle InternTitle(const Title& name);

  // Null unless the text is one of the built-in values.
  SharedString FindBuiltinStringValue(const Common::String& value) const;

 private:
  // Both also take a plain title, so that a look-up allocates nothing. Names come from anyone, so their buckets go by
  // a keyed hash.
  struct Hash {
    std::size_t operator()(const Title& title) const { return Util::HashNameKeyed(title.GetText()); }
    std::size_t operator()(const SharedTitle& title) const { return Util::HashNameKeyed(title->GetText()); }
  };
  struct Equal {
    bool operator()(const Title& left, const SharedTitle& right) const { return left == *right; }
    bool operator()(const SharedTitle& left, const SharedTitle& right) const { return *left == *right; }
  };
  using TitleSet = boost::unordered_set<SharedTitle, Hash, Equal>;

  static SharedTitle Find(const TitleSet& titles, const Title& name);

  void LoadBuiltinTitles();
  void LoadBuiltinStringValues();

  Common::RecursiveMutex mutex_;  // Guards `runTimeTitles_`. The other two never change, and are read without it.
  TitleSet builtinTitles_;
  TitleSet runTimeTitles_;
  std::vector<SharedString> builtinValues_;
};

}  // namespace Ryn::Construction
