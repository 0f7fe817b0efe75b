// `RaisedBy`, which runs a call and tells everything about the error that it raised.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace Ryn::Testing {

enum class Thrown { Nothing, PlainError, ModuleError };

struct Raised {
  bool operator==(const Raised&) const = default;

  std::uint32_t code = 0;
  Thrown thrown = Thrown::Nothing;
  std::string message;  // UTF-8.
  std::string function;
  std::uint32_t line = 0;
  std::uint64_t lineTag = 0;
  bool traced = false;
};

// Gives `Raised{}` if the call returns. Exceptions of other classes pass through.
Raised RaisedBy(const std::function<void()>& call);

inline std::uint32_t CodeRaisedBy(const std::function<void()>& call) { return RaisedBy(call).code; }

void PrintTo(const Raised& raised, std::ostream* stream);

}  // namespace Ryn::Testing
