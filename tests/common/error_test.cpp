#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "common/error_record.h"
#include "tests/support/failing_allocator.h"

namespace Common {
namespace {

using namespace Testing;
using Codes = std::vector<uint32_t>;

Error Coded(uint32_t code) { return MakeTracedError(code, u"text", {}); }

Error Because(Error error, const Error& reason) {
  AttachReason(error, reason);
  return error;
}

Codes CodesOf(Error error) {
  Codes codes;
  for (; error.GetPayload(); error = error.GetInner())
    codes.push_back(error.GetCode());
  return codes;
}

TEST(Error, CopiesItsMessageUnlessTheCatalogueHoldsIt) {
  const char16_t* const listed = GetCatalogueText(MessageKey::OutOfRange);
  const struct {
    Error error;
    String message;
    uint32_t size;
    uint64_t messageField;
  } cases[] = {
      {MakeErrorWide(1, listed, {}), listed, 80, reinterpret_cast<uintptr_t>(listed)},
      {MakeErrorWide(1, String(u"hello"), {}), u"hello", 92, 80},
      {MakeErrorNarrow(1, "\xC3\xA9", {}), u"\xC3\xA9", 83, 80},
      {MakeErrorNarrow(1, nullptr, {}), u"", 80, 0},
      {MakeTracedError(1, u"hello", {}), u"hello", 100, 88},
      {MakeTracedError(0, nullptr, {}), u"", 88, 0},
  };
  for (const auto& [error, message, size, messageField] : cases) {
    EXPECT_EQ(error.GetMessage(), message);
    EXPECT_EQ(error.GetPayload()->size, size);
    EXPECT_EQ(error.GetPayload()->message, messageField);
  }
  EXPECT_EQ(MakeErrorWide(0, u"no error", {}).GetPayload(), nullptr);
}

TEST(Error, CutsAMessageThatWouldWrapItsSize) {
  EXPECT_EQ(FittingMessageLength<char>(0xFFFFFFAD, 80), 0xFFFFFFADu);
  EXPECT_EQ(80 + FittingMessageLength<char>(0xFFFFFFAF, 80) + 1, 0xFFFFFFFFu);
  EXPECT_EQ(88 + 2 * (FittingMessageLength<char16_t>(size_t{1} << 31, 88) + 1), 0xFFFFFFFEu);
}

TEST(Error, AnswersOnlyTheExactNamesOfItsParameters) {
  const Error standard = MakeErrorWide(1, nullptr, {});
  const Error traced = Coded(1);
  EXPECT_STREQ(standard.GetParameterNames(), "$module");
  EXPECT_STREQ(traced.GetParameterNames(), "TraceLevel,$module");
  EXPECT_STREQ(traced.GetTextParameter("$module"), "ryn_glxa64_4625");
  EXPECT_EQ(traced.GetIntegerParameter("TraceLevel"), 1);
  EXPECT_EQ(standard.GetIntegerParameter("TraceLevel"), 0);
  for (const char* name : {"", "$modul", "$modules", "TraceLevels", "tracelevel"}) {
    EXPECT_EQ(traced.GetTextParameter(name), nullptr) << name;
    EXPECT_EQ(traced.GetIntegerParameter(name), 0) << name;
  }
}

TEST(Error, AChainIsFreedDownToTheFirstSharedRecord) {
  const size_t live = LiveAllocationCount();
  Error head = Because(Coded(1), Because(Coded(2), Coded(3)));
  Error middle = head.GetInner();
  head = EmptyError;
  EXPECT_EQ(LiveAllocationCount(), live + 2);
  middle = EmptyError;
  EXPECT_EQ(LiveAllocationCount(), live);
}

TEST(Error, AReasonChangesOnlyTheErrorThatItIsAttachedTo) {
  EXPECT_EQ(CodesOf(Because(EmptyError, Coded(2))), Codes({2}));
  EXPECT_EQ(CodesOf(Because(Because(Coded(1), Coded(2)), Coded(3))), Codes({1, 3}));

  const Error shared = Because(Coded(1), Coded(2));
  const Error changed = Because(shared, Coded(3));
  EXPECT_EQ(CodesOf(shared), Codes({1, 2}));
  EXPECT_EQ(CodesOf(changed), Codes({1, 3}));
  EXPECT_EQ(changed.GetMessage(), u"text");
  EXPECT_EQ(changed.GetIntegerParameter("TraceLevel"), 1);

  Error itself = Coded(1);
  AttachReason(itself, itself);
  EXPECT_EQ(CodesOf(itself), Codes({1, 1}));
}

TEST(Error, ExhaustedMemoryGivesTheStaticRecordAndDropsAReason) {
  const Error shared = Coded(1);
  Error first, second, withoutReason;
  {
    const FailingAllocator allocator(0, Failure::ForGood);
    first = Coded(1);
    second = MakeErrorNarrow(2, "text", {});
    withoutReason = Because(shared, first);
  }
  EXPECT_EQ(GetErrorCode(first), 0xFFF2u);
  EXPECT_EQ(first.GetMessage(), u"");
  EXPECT_EQ(first.GetPayload(), second.GetPayload());
  EXPECT_EQ(CodesOf(withoutReason), Codes({1}));

  const Error clone = Because(first, Coded(2));
  EXPECT_EQ(clone.GetPayload()->size, sizeof(ErrorPayload));
  EXPECT_EQ(CodesOf(Because(clone, Coded(3))), Codes({0xFFF2, 3}));
  EXPECT_EQ(CodesOf(first), Codes({0xFFF2}));
}

// Another module's clone of the out-of-memory record copies just the size that the record states, which ends before
// `size` itself. Here that copy ends where a page that can't be read begins, so a clone that reads past it crashes.
TEST(Error, ACloneOfAShortCopyOfTheOutOfMemoryRecordReadsOnlyItsBytes) {
  Error exhausted;
  {
    const FailingAllocator allocator(0, Failure::ForGood);
    exhausted = Coded(1);
  }
  const ErrorPayload& record = *exhausted.GetPayload();
  ASSERT_EQ(record.size, offsetof(ErrorPayload, size));

  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  auto* const pages =
      static_cast<unsigned char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  const auto unmap = [&](unsigned char* mapped) { munmap(mapped, 2 * page); };
  const std::unique_ptr<unsigned char, decltype(unmap)> mapping(pages, unmap);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  unsigned char* const copy = pages + page - record.size;
  std::memcpy(copy, &record, record.size);
  const auto* const shortCopy = reinterpret_cast<const ErrorPayload*>(copy);

  ErrorPayload* const clone = shortCopy->ops->Clone(shortCopy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->refcount, 1);
  EXPECT_EQ(clone->code, 0xFFF2u);
  EXPECT_EQ(clone->ops, record.ops);
  EXPECT_EQ(clone->size, sizeof(ErrorPayload));
  EXPECT_EQ(clone->message, 0u);
  const Error cloned(clone);
  EXPECT_EQ(cloned.GetMessage(), u"");
  EXPECT_EQ(CodesOf(Because(cloned, Coded(2))), Codes({0xFFF2, 2}));
}

TEST(Error, ThreadsShareAndCloneOneRecord) {
  const Error shared = Coded(1);
  std::vector<std::jthread> threads(4);
  for (std::jthread& thread : threads) {
    thread = std::jthread([&] {
      for (int round = 0; round < 2000; ++round)
        Because(shared, shared);
    });
  }
  threads.clear();
  EXPECT_EQ(shared.GetPayload()->refcount, 1);
}

}  // namespace
}  // namespace Common
