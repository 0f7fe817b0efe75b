#include "common/assertion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "common/back_trace.h"
#include "common/debugger.h"
#include "common/safe_close.h"
#include "common/trace.h"
#include "platform/never_destroyed.h"

namespace Common {
namespace {

enum SafeAssertAction : int64_t {
  Break = 0x01,
  Debug = 0x02,
  Log = 0x04,
  Event = 0x08,
  MsgBox = 0x10,
  Abort = 0x20,
  Stack = 0x40,
  IgnoreAssertions = -1,
};

constexpr std::pair<std::string_view, SafeAssertAction> ActionWords[] = {
    {"break", Break},   {"debug", Debug}, {"log", Log},     {"event", Event},
    {"msgbox", MsgBox}, {"abort", Abort}, {"stack", Stack},
};

enum class LogTarget { StandardOutput, StandardError, File };

constexpr size_t MessageCapacity = 540;
constexpr size_t MaxWordsLength = 127;
constexpr int32_t MaxFrames = 32;
constexpr uint32_t OwnFrames = 2;  // CollectBackTrace and SafeAssert.

constinit std::atomic<AssertEventCallback> EventCallback = TraceNarrowText;
constinit std::atomic<std::FILE*> LogFile = nullptr;

[[gnu::destructor(UnloadPriority)]] void CloseAssertLogFile() {
  if (std::FILE* const file = LogFile.exchange(nullptr))
    SafeFclose(file);
}

class SafeAssertConfig {
 public:
  SafeAssertConfig() noexcept {
    const char* const value = std::getenv("TELVARI_SAFE_ASSERT");
    if (value && *value != '\0' && !ReadNumber(value))
      ReadWords(value);
  }

  bool IgnoresAssertions() const { return mask_ == IgnoreAssertions; }
  bool WantsAnyOf(int64_t actions) const { return (mask_ & actions) != 0; }

  // Null when there is nothing to write to.
  std::FILE* GetLog() const {
    if (target_ == LogTarget::File)
      return LogFile;
    return target_ == LogTarget::StandardOutput ? stdout : stderr;
  }

 private:
  bool ReadNumber(const char* value) {
    const bool prefixed = std::strstr(value, "0x") || std::strstr(value, "0X");
    char* end = nullptr;
    const int64_t number = std::strtol(prefixed ? value + 2 : value, &end, 16);
    if (*end != '\0' || number == 0)
      return false;
    mask_ = number;
    if (WantsAnyOf(Log))
      ChooseLogFile();
    return true;
  }

  void ReadWords(std::string_view words) {
    mask_ = 0;
    for (words = words.substr(0, MaxWordsLength); !words.empty();) {
      const std::string_view word = words.substr(0, words.find(' '));
      words.remove_prefix(std::min(word.size() + 1, words.size()));
      if (word.empty())
        continue;
      const auto* const known = std::ranges::find(ActionWords, word, [](const auto& entry) { return entry.first; });
      // IgnoreAssertions has every bit, so no later word undoes it.
      mask_ |= known == std::end(ActionWords) ? IgnoreAssertions : known->second;
      if (word == "log")
        ChooseLogFile();
    }
  }

  void ChooseLogFile() {
    const char* const name = std::getenv("TELVARI_SAFE_ASSERT_LOGFILE");
    if (!name || target_ == LogTarget::File || std::strcmp(name, "stderr") == 0)
      return;
    if (std::strcmp(name, "stdout") == 0) {
      target_ = LogTarget::StandardOutput;
    } else if (std::FILE* const file = std::fopen(name, "a")) {
      LogFile = file;
      target_ = LogTarget::File;
    }
  }

  int64_t mask_ = Debug | Log | Event | Stack;
  LogTarget target_ = LogTarget::StandardError;
};

const SafeAssertConfig& GetConfig() {
  static const SafeAssertConfig config;
  return config;
}

// Leaves the text on the stack, where a debugger or a core dump shows it.
void KeepTextForDebugger(const char* text) {
  std::array<char, MessageCapacity> copy;
  std::snprintf(copy.data(), copy.size(), "%s", text);
  __asm__ volatile("" : : "r"(copy.data()) : "memory");
}

// Flushes, because an abort may follow.
void WriteAssertLog(std::FILE* log, const char* text) {
  if (!log)
    return;
  std::fprintf(log, "%s\n", text);
  std::fflush(log);
}

void Record(const char* text) {
  if (GetConfig().WantsAnyOf(Debug))
    KeepTextForDebugger(text);
  if (GetConfig().WantsAnyOf(Log))
    WriteAssertLog(GetConfig().GetLog(), text);
}

// Null when no event is to be sent.
AssertEventCallback GetEventCallback() { return GetConfig().WantsAnyOf(Event) ? EventCallback.load() : nullptr; }

void SendEvent(const char* text) {
  try {
    if (const AssertEventCallback callback = GetEventCallback())
      callback(5, 0, 27, text);
  } catch (const std::bad_alloc&) {
    // The remaining actions matter more than the event.
  }
}

bool AssertBackTraceSink(uint32_t frameIndex, const char* line, void* userData) {
  if (frameIndex < OwnFrames)
    return true;
  Record(line);
  try {
    if (GetEventCallback()) {
      std::string& gathered = *static_cast<std::string*>(userData);
      gathered.append(gathered.empty() ? "" : "\n").append(line);
    }
  } catch (const std::bad_alloc&) {
    // The event goes without this line.
  }
  return true;
}

}  // namespace

void AssertionFailed(const char* expression, const char* file, uint32_t line) noexcept {
  std::array<char, MessageCapacity> message;
  const int length = std::snprintf(message.data(), message.size(), "Assertion failed: %s, file %s, line %d", expression,
                                   file, static_cast<int>(line));
  SafeAssert(expression, file, line, length < 0 ? nullptr : message.data());
}

[[gnu::noinline]] int32_t SafeAssert(const char* expression, const char*, uint32_t, const char* message) noexcept {
  const SafeAssertConfig& config = GetConfig();
  if (config.IgnoresAssertions())
    return 0;
  if (message) {
    Record(message);
    SendEvent(message);
  }
  if (config.WantsAnyOf(Stack) && config.WantsAnyOf(Debug | Log | Event)) {
    std::string gathered;
    CollectBackTrace({MaxFrames, AssertBackTraceSink, &gathered});
    SendEvent(gathered.c_str());
  }
  if ((config.WantsAnyOf(Break) || (config.WantsAnyOf(MsgBox) && expression)) && IsDebuggerAttached()) {
    TrapIntoDebugger();
    return 0;
  }
  if (config.WantsAnyOf(Abort))
    std::abort();
  return 1;
}

void SetAssertEventCallback(AssertEventCallback callback) noexcept { EventCallback = callback; }

}  // namespace Common
