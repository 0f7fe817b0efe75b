// The environment is read once for a process, so most of these tests start a new one for each case.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <fstream>
#include <functional>

#include "common/assertion.h"
#include "common/back_trace.h"
#include "common/safe_close.h"
#include "common/text.h"
#include "common/trace.h"
#include "common/unix/mutex_unix.h"

namespace Common {
namespace {

using testing::ElementsAre;
using testing::ExitedWithCode;
using testing::KilledBySignal;
using Ending = std::function<bool(int)>;

void SetVariable(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }

class DiagnosticsDeathTest : public testing::Test {
 protected:
  DiagnosticsDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  ~DiagnosticsDeathTest() override {
    for (const char* name : {"TELVARI_SAFE_ASSERT", "TELVARI_SAFE_ASSERT_LOGFILE", "TELVARI_SAFE_CLOSE"})
      unsetenv(name);
  }
};

void PrintEvent(int32_t level, int32_t a, int32_t b, const char* text) {
  std::fprintf(stderr, "event %d %d %d %s\n", level, a, b, text);
}

[[noreturn]] void ExitWithResultOfAssertion() {
  SetAssertEventCallback(PrintEvent);
  std::exit(SafeAssert("x", "y", 7, "text"));
}

TEST_F(DiagnosticsDeathTest, TheEnvironmentSelectsTheActionsOfAnAssertion) {
  const std::string frames = "([^\n]*0x[^\n]*\n)+";
  const std::string everything = "text\nevent 5 0 27 text\n" + frames + "event 5 0 27 " + frames;
  const std::string longValue = "log" + std::string(124, ' ') + "abort";
  const struct {
    const char* value;
    Ending ending;
    std::string output;
  } cases[] = {
      {nullptr, ExitedWithCode(1), everything},
      {"", ExitedWithCode(1), everything},
      {"0x20", KilledBySignal(SIGABRT), ""},
      {"c", ExitedWithCode(1), "text\nevent 5 0 27 text\n"},
      {" log  abort", KilledBySignal(SIGABRT), "text\n"},
      {"log stack", ExitedWithCode(1), "text\n" + frames},
      {"debug stack", ExitedWithCode(1), ""},
      {"break msgbox", ExitedWithCode(1), ""},
      {"  ", ExitedWithCode(1), ""},
      {"Log abort", ExitedWithCode(0), ""},
      {"0x0", ExitedWithCode(0), ""},
      {longValue.c_str(), ExitedWithCode(1), "text\n"},
  };
  for (const auto& [value, ending, output] : cases) {
    SetVariable("TELVARI_SAFE_ASSERT", value);
    EXPECT_EXIT(ExitWithResultOfAssertion(), ending, testing::MatchesRegex(output)) << (value ? value : "unset");
  }
}

TEST_F(DiagnosticsDeathTest, TheLogIsAppendedToItsFileBeforeAnAbort) {
  SetVariable("TELVARI_SAFE_ASSERT", "log abort");
  // The child runs this test from its start, and must keep the name that its parent chose.
  setenv("TELVARI_SAFE_ASSERT_LOGFILE", (testing::TempDir() + "ryn-log-" + std::to_string(getpid())).c_str(), 0);
  const std::string path = std::getenv("TELVARI_SAFE_ASSERT_LOGFILE");
  std::ofstream(path) << "earlier\n";
  EXPECT_EXIT(AssertionFailed("x", "y", 7), KilledBySignal(SIGABRT), "^$");
  std::ifstream log(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "earlier\nAssertion failed: x, file y, line 7\n");
  std::remove(path.c_str());
}

TEST_F(DiagnosticsDeathTest, ALogFileThatCannotBeOpenedLeavesStandardError) {
  SetVariable("TELVARI_SAFE_ASSERT", "log abort");
  SetVariable("TELVARI_SAFE_ASSERT_LOGFILE", "/");
  EXPECT_EXIT(AssertionFailed("x", "y", 7), KilledBySignal(SIGABRT), "^Assertion failed: x, file y, line 7\n$");
}

TEST_F(DiagnosticsDeathTest, AnAssertionTrapsIntoADebuggerInsteadOfAborting) {
  constexpr int Untraceable = 77;
  SetVariable("TELVARI_SAFE_ASSERT", "break abort");
  const pid_t child = fork();
  if (child == 0)
    std::_Exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? SafeAssert("x", "y", 7, nullptr) : Untraceable);

  int status = 0;
  waitpid(child, &status, 0);
  if (ExitedWithCode(Untraceable)(status))
    GTEST_SKIP() << "this system forbids tracing";
  ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  waitpid(child, &status, 0);
  EXPECT_TRUE(ExitedWithCode(0)(status));
}

TEST_F(DiagnosticsDeathTest, UnlockingAMutexThatIsNotHeldIsReported) {
  SetVariable("TELVARI_SAFE_ASSERT", "log abort");
  EXPECT_DEATH(RecursiveMutex().Unlock(),
               "Assertion failed: ret == 0 && \"Probably unlock from non-owner thread!\", "
               "file common/unix/mutex_unix.cpp, line 51\n");
}

TEST_F(DiagnosticsDeathTest, TheEnvironmentSelectsTheReactionToAFailedClose) {
  const auto closeStreamTwice = [] {
    std::FILE* const stream = std::fopen("/dev/null", "r");
    close(fileno(stream));
    SafeFclose(stream);
    std::_Exit(0);
  };
  const std::pair<const char*, Ending> cases[] = {
      {nullptr, KilledBySignal(SIGABRT)},
      {"log,abort", KilledBySignal(SIGABRT)},
      {"abort nobreak", KilledBySignal(SIGTRAP)},
      {"", ExitedWithCode(0)},
  };
  for (const auto& [value, ending] : cases) {
    SetVariable("TELVARI_SAFE_CLOSE", value);
    EXPECT_EXIT(std::_Exit(SafeClose(-1) == -1 && errno == EBADF ? 0 : 1), ending, "");
    EXPECT_EXIT(closeStreamTwice(), ending, "");
  }
  EXPECT_EQ(SafeClose(open("/dev/null", O_RDONLY)), 0);
}

std::string Padded(std::string text, size_t width) { return text.append(width - text.size(), ' '); }

TEST(BackTrace, LaysOutFramesInColumns) {
  const std::pair<std::string, std::string> cases[] = {
      {"libc++.so(_ZN1A1fEv+0x1f) [0x10]",
       Padded("libc++.so", 30) + " ( " + Padded("A::f()", 40) + "  + 0x1f  )  [0x10]"},
      {"a.out(main) [0x10]", Padded("a.out", 30) + " ( " + Padded("main", 40) + "          )  [0x10]"},
      {"a) [0x10]", Padded("a) [0x10]", 40)},
  };
  for (auto [symbol, expected] : cases) {
    std::array<char, 200> line;
    FormatStackFrame(line, symbol.data());
    EXPECT_EQ(line.data(), expected);
  }
}

TEST(BackTrace, EndsAtItsLimitOrWhenTheSinkSaysSo) {
  std::vector<uint32_t> indexes;
  const BackTraceSink stopAtThird = [](uint32_t index, const char*, void* seen) {
    static_cast<std::vector<uint32_t>*>(seen)->push_back(index);
    return index < 2;
  };
  EXPECT_TRUE(CollectBackTrace({2, stopAtThird, &indexes}));
  EXPECT_FALSE(CollectBackTrace({32, stopAtThird, &indexes}));
  EXPECT_THAT(indexes, ElementsAre(0, 1, 0, 1, 2));
}

std::vector<std::string> traces;

void Note(const char* receiver, const char16_t* text) { traces.push_back(receiver + Utf16ToUtf8String(text)); }

struct OrdinarySink : TraceSink {
  void Write(void*, int32_t, int32_t, int32_t, const char16_t* text) override { Note("ordinary ", text); }
};

struct EagerSink : TraceSink {
  bool AcceptsEveryLevel() const override { return true; }
  void Write(void*, int32_t, int32_t, int32_t, const char16_t* text) override { Note("eager ", text); }
};

TEST(Trace, LowLevelsReachOnlyTheSinksThatAskForThem) {
  OrdinarySink ordinary;
  EagerSink eager;
  const auto five = [](void*, int32_t, int32_t, int32_t, const char16_t* text) { Note("five ", text); };
  const auto four = [](int32_t, int32_t, int32_t, const char16_t* text) { Note("four ", text); };
  const TraceSinkRegistry registry{{&ordinary, &eager}, {{five, four}, {nullptr, four}}};

  SetTraceSinkRegistry(&registry);
  TraceText(1, 0, 0, u"low");
  TraceNarrowText(2, 0, 0, "high");
  SetTraceSinkRegistry(nullptr);
  TraceText(2, 0, 0, u"unheard");
  EXPECT_THAT(traces, ElementsAre("eager low", "ordinary high", "eager high", "five high", "four high"));
}

}  // namespace
}  // namespace Common
