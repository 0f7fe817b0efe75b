/*
 * Checks the errors that the interface layer builds, by code, message and line tag, and the guard
 * that keeps lengths within an int. The errors are inspected directly as objects, while the length
 * check goes through Guarded, which turns its exception into a code.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ryn/dll/boundary.h"

namespace Ryn::Dll {
namespace {

TEST(InterfaceErrors, EachHasItsMessageAndItsPlace) {
  const struct {
    Common::Error error;
    uint32_t line;
    std::u16string message;
  } cases[] = {
      {NotImplemented(), 58, u"Not implemented."},
      {NullOutputReference(), 63, u"Null output reference."},
      {NullReference(), 68, u"Null reference."},
      {ApplyingDiffToEmptyUnit(), 73, u"RYN: Trying to apply diff to empty unit."},
      {RemoveMissingProperty(".é"), 78, u"RYN: Trying to remove missing property '.é'."},
      {UnitArrayExpected(nullptr), 83, u"RYN: Expected that path '' contains an array."},
      {InvalidArrayItem("a.b", 3), 88, u"Invalid array item at path a.b and index 3"},
      {ArrayUnitIndexAccess("a", UINT32_MAX), 98, u"RYN: Cannot access array unit at 'a' by index '4294967295'."},
  };
  for (const auto& [error, line, message] : cases) {
    SCOPED_TRACE(line);
    ASSERT_EQ(error.GetCode(), DATA_ERROR_GENERAL);
    EXPECT_EQ(error.GetMessage(), message);
    // The tag is one constant plus the row's number. For 58 the sum ends in 4B18, so a changed
    // number in either place breaks the match.
    EXPECT_EQ(error.GetPayload()->lineTag, 0xCCA790617E074ADE + line);
  }
}

TEST(InterfaceErrors, ALengthMustFitAnInt) {
  EXPECT_EQ(CheckLength(INT_MAX), INT_MAX);
  // The second length would become 5 if it were cut to 32 bits, so the range has to be checked
  // before the conversion.
  for (const size_t length : {size_t{INT_MAX} + 1, (size_t{1} << 32) + 5})
    EXPECT_EQ(Guarded([&] { CheckLength(length); }), DATA_ERROR_OUT_OF_RANGE);
}

}  // namespace
}  // namespace Ryn::Dll
