// `ItemProcessor`, the callback of every enumeration and look-up, and `MakeProcessor`, which makes one of a lambda.
#pragma once

#include <type_traits>
#include <utility>

#include "common/non_copyable.h"

namespace Ryn {

template <class T>
class ItemProcessor : public Common::NonCopyable {
 public:
  virtual ~ItemProcessor() = default;

  // True stops the enumeration.
  virtual bool Process(T& item) = 0;
};

namespace Detail {

template <class T, class Function>
class FunctionProcessor final : public ItemProcessor<T> {
 public:
  explicit FunctionProcessor(Function function) : function_(std::move(function)) {}

  bool Process(T& item) override {
    if constexpr (std::is_void_v<decltype(function_(item))>) {
      function_(item);
      return false;
    } else {
      return function_(item);
    }
  }

 private:
  Function function_;
};

}  // namespace Detail

// The function returns true to stop the enumeration, or nothing to see every item.
template <class T, class Function>
Detail::FunctionProcessor<T, Function> MakeProcessor(Function function) {
  return Detail::FunctionProcessor<T, Function>(std::move(function));
}

}  // namespace Ryn
