#include "common/back_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace Common {
namespace {

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

// The '(', '+' and ')' of a symbol text.
struct SymbolMarks {
  char* name = nullptr;
  char* offset = nullptr;
  char* end = nullptr;
};

SymbolMarks FindMarks(char* symbol) {
  SymbolMarks marks;
  for (char* next = symbol; *next != '\0'; ++next) {
    // A module's path may hold any of the three, so the last '(' starts afresh.
    if (*next == '(')
      marks = {.name = next};
    else if (*next == '+' && marks.name && !marks.end)
      marks.offset = next;
    else if (*next == ')' && marks.name && !marks.end)
      marks.end = next;
  }
  return marks;
}

// Ends the text at the mark and returns what follows it.
const char* CutAt(char* mark) {
  *mark = '\0';
  return mark + 1;
}

}  // namespace

void FormatStackFrame(std::span<char> line, char* symbol) noexcept {
  const SymbolMarks marks = FindMarks(symbol);
  if (!marks.end) {
    std::snprintf(line.data(), line.size(), "%-40s", symbol);
    return;
  }
  const char* const name = CutAt(marks.name);
  const char* const offset = marks.offset ? CutAt(marks.offset) : "";
  const char* const rest = CutAt(marks.end);
  const MallocPtr<char> demangled(abi::__cxa_demangle(name, nullptr, nullptr, nullptr));
  std::snprintf(line.data(), line.size(), "%-30s ( %-40s  %c %-6s) %s", symbol, demangled ? demangled.get() : name,
                marks.offset ? '+' : ' ', offset, rest);
}

// Callers count frames, so this one must not be inlined away.
[[gnu::noinline]] bool CollectBackTrace(const BackTraceState& state) {
  if (state.maxFrames <= 0)
    return false;
  const std::unique_ptr<void*[]> addresses(new (std::nothrow) void*[state.maxFrames]);
  const int count = addresses ? backtrace(addresses.get(), state.maxFrames) : 0;
  const MallocPtr<char*[]> symbols(count > 0 ? backtrace_symbols(addresses.get(), count) : nullptr);
  if (!symbols)
    return false;

  std::array<char, 4096> line;
  for (int index = 0; index < count; ++index) {
    FormatStackFrame(line, symbols[index]);
    if (!state.sink(index, line.data(), state.userData))
      return false;
  }
  return true;
}

}  // namespace Common
