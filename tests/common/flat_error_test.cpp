#include "common/flat_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_builder.h"
#include "common/error_parameters.h"
#include "tests/support/failing_allocator.h"

namespace Common {
namespace {

using namespace Testing;
using Bytes = std::string;

template <class Number>
Bytes BytesOf(Number number) {
  return {reinterpret_cast<const char*>(&number), sizeof(number)};
}

Bytes Text(const Bytes& name, char type, const Bytes& text) { return name + '\0' + type + text + '\0'; }
Bytes Integer(const Bytes& name, int64_t integer) { return name + '\0' + 'N' + BytesOf(integer); }

Bytes Record(uint32_t code, const Bytes& message = "", const Bytes& parameters = "", LineTag lineTag = 0) {
  return BytesOf(code) + BytesOf(lineTag) + message + '\0' + parameters + '\0';
}

Bytes Form(const Bytes& records) { return '\1' + records; }

// The bytes get a block of their exact size, where a sanitizer notices a read past the end.
Error Read(const Bytes& form) { return DeserializeErrorChain(std::vector<unsigned char>(form.begin(), form.end())); }

Bytes Write(const Error& error) {
  const std::vector<unsigned char> bytes = SerializeErrorChain(error);
  return {bytes.begin(), bytes.end()};
}

TEST(FlatError, WritesAChainOutermostFirstAndReadsItBack) {
  Error error = MakeTracedError(0xFA000F, u"é\xD800", SourceFile{"ryn/a.cpp", 100}.At("Op", 53));
  AttachReason(error, MakeErrorNarrow(0xFA0001, "A", {}));
  const Bytes module = Text("$module", 'A', "ryn_glxa64_4625");
  const Bytes location = Text("$file", 'A', "ryn/a.cpp") + Text("$func", 'A', "Op") + Integer("$line", 53);
  const Bytes form = Form(Record(0xFA000F, "é\xED\xA0\x80", Integer("TraceLevel", 1) + module + location, 153) +
                          Record(0xFA0001, "A", module));
  EXPECT_EQ(Write(error), form);
  EXPECT_EQ(Write(EmptyError), Form(""));

  const Error rebuilt = Read(form);
  EXPECT_EQ(Write(rebuilt), form);
  EXPECT_EQ(rebuilt.GetMessage(), error.GetMessage());
  EXPECT_STREQ(rebuilt.GetParameterNames(), "TraceLevel,$module");
  EXPECT_EQ(rebuilt.GetTextParameter("$file"), nullptr);
  EXPECT_EQ(rebuilt.GetPayload()->file, Read(form).GetPayload()->file);
}

TEST(FlatError, StopsAtARecordThatRepeatedNamesWouldSwell) {
  const auto repeated = [](char type, size_t length) {
    Bytes parameters = Text("a", type, Bytes(length, 'x'));
    for (int i = 0; i < 10'000; ++i)
      parameters += Text("a", 'A', "");
    return Read(Form(Record(1) + Record(2, "", parameters)));
  };
  for (const char type : {'A', 'W'}) {
    EXPECT_EQ(repeated(type, 100).GetInner().GetCode(), 2U);
    EXPECT_EQ(Write(repeated(type, 10'000)), Form(Record(1)));
  }
}

TEST(FlatError, AnswersTheFirstParameterOfANameByItsType) {
  const Error error = Read(Form(Record(1, "",
                                       Text("wide", 'W', "é") + Text("ab", 'A', "\xFF") + Text("w", 'W', "x") +
                                           Integer("a", -5) + Text("a", 'A', "hidden") + Integer("$file", 7) +
                                           Integer("$line", 1) + Integer("$line", 0x100000002))));
  EXPECT_STREQ(error.GetParameterNames(), "wide,ab,w,a,a,$file");
  EXPECT_EQ(Write(error),
            Form(Record(1, "",
                        Text("wide", 'W', "é") + Text("ab", 'A', "\xFF") + Text("w", 'W', "x") + Integer("a", -5) +
                            Integer("a", -5) + Integer("$file", 7) + Integer("$line", 2))));
  EXPECT_EQ(error.GetPayload()->line, 2u);
  EXPECT_STREQ(error.GetTextParameter("ab"), "\xFF");
  EXPECT_EQ(error.GetIntegerParameter("a"), -5);
  EXPECT_EQ(error.GetTextParameter("a"), nullptr);
  EXPECT_EQ(error.GetTextParameter("ab,w"), nullptr);
  for (const auto& [name, text] : {std::pair{"wide", u"é"}, std::pair{"w", u"x"}}) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(error.GetWideTextParameter(name)) % 2, 0u);
    EXPECT_EQ(String(error.GetWideTextParameter(name)), text);
  }

  const std::vector<ErrorParameter> parameters = ReadErrorParameters(*error.GetPayload());
  EXPECT_EQ(parameters.size(), 6u);
  for (const auto& [name, text, wideText, integer] : parameters) {
    EXPECT_EQ(text, error.GetTextParameter(name.c_str())) << name;
    EXPECT_EQ(wideText, error.GetWideTextParameter(name.c_str())) << name;
    EXPECT_EQ(integer, error.GetIntegerParameter(name.c_str())) << name;
  }
}

// Names that share their first eight bytes, or of which one begins another, are told apart by all their bytes, and each
// run of equal names starts with the first of them: otherwise a later one would answer for some.
TEST(ErrorParameters, EachNameFindsTheFirstOfItsEquals) {
  const std::vector<std::string_view> pool = {"",         "a",    "ab",    "abcdefgh",     "abcdefghi", "abcdefghj",
                                              "abcdefgi", "\xFF", "a\x80", "abcdefgh\xFF", "\x01",      "abcdefghij"};
  std::mt19937 random(3);
  std::vector<std::string_view> names;
  for (int i = 0; i < 3000; ++i)
    names.push_back(pool[random() % pool.size()]);
  std::vector<uint32_t> expected;
  for (const std::string_view name : names)
    expected.push_back(static_cast<uint32_t>(std::ranges::find(names, name) - names.begin()));
  EXPECT_EQ(FindFirstIndexes(names), expected);
}

TEST(FlatError, WithoutParametersTheEmptyNameAnswersNothing) {
  // Taken for a table entry, this message would lead far outside the record.
  const Error error = Read(Form(Record(1, "zz")));
  EXPECT_EQ(error.GetTextParameter(""), nullptr);
  const std::vector<ErrorParameter> parameters = ReadErrorParameters(*error.GetPayload());
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_TRUE(parameters[0].name.empty() && !parameters[0].text && !parameters[0].wideText);
}

TEST(FlatError, KeepsTheRecordsBeforeTheFirstFault) {
  const Bytes good = Record(1, "good");
  std::vector<Bytes> faults = {
      Record(0) + good,
      Record(2, "\xFF") + good,
      Record(2, "", Text("name", 'W', "\xC0\x80")) + good,
      Record(2, "", Text("name", 'X', "text")) + good,
      Record(2, "", Text("a,b", 'A', "text")) + good,
  };
  const Bytes whole = Record(2, "message", Text("a", 'A', "x") + Text("w", 'W', "y") + Integer("n", -1));
  for (size_t size = 0; size < whole.size(); ++size)
    faults.push_back(whole.substr(0, size));

  for (const Bytes& fault : faults) {
    EXPECT_EQ(Write(Read(Form(good + fault))), Form(good)) << testing::PrintToString(fault);
    EXPECT_EQ(Read(Form(fault)).GetPayload(), nullptr) << testing::PrintToString(fault);
  }
  EXPECT_EQ(Read("").GetPayload(), nullptr);
  EXPECT_EQ(Read('\2' + good).GetPayload(), nullptr);
}

TEST(FlatError, CopesWithAMillionRecordsAndAMegabyteOfParameters) {
  Bytes parameters;
  for (int index = 0; parameters.size() < 1 << 20; ++index)
    parameters += Text(std::to_string(index), 'A', "");
  Bytes form = Form(Record(1, "", parameters));
  const Bytes record = Record(2);
  for (int count = 1; count < 1'000'000; ++count)
    form += record;
  EXPECT_TRUE(Write(Read(form)) == form);
}

// Also with more parameters than a record is checked for repeated names without: then their names are sorted.
TEST(FlatError, LeaksNothingWhenMemoryRunsOut) {
  const Bytes record = Record(1, "a message too long to be inline", Text("w", 'W', "text") + Text("$file", 'A', "f"));
  Bytes many;
  for (int i = 0; i < 70; ++i)
    many += Text("p" + std::to_string(i % 50), i % 2 == 0 ? 'A' : 'W', "value");
  for (const Bytes& form : {Form(record + record), Form(Record(2, "", many) + record)}) {
    Read(form);  // Interns the file.
    const size_t live = LiveAllocationCount();
    for (size_t successes = 0, done = false; !done; ++successes) {
      try {
        const FailingAllocator allocator(successes, Failure::Once);
        done = Write(Read(form)) == form;
        ASSERT_TRUE(done) << "a failure was swallowed";
      } catch (const std::bad_alloc&) {
        ASSERT_EQ(LiveAllocationCount(), live);
      }
    }
  }
}

}  // namespace
}  // namespace Common
