#include "ryn/view/title.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ryn::Testing {
namespace {

TEST(Title, HashesUnsignedBytesAndTheTerminator) {
  EXPECT_EQ(HashNameBytes("abc", 0), 0U);
  EXPECT_EQ(HashNameBytes("\xFF", 1), 0x9E3779B9U + 255);
  EXPECT_EQ(GetTitleHash(Title()), 0x9E3779B9U);
  EXPECT_EQ(GetTitleHash(Title("abc")), 0x28253CA30C4ACU);
  EXPECT_EQ(GetTitleHash(Title::FromLiteral("abc")), 0x28253CA30C4ACU);
}

TEST(Title, ANewTextGetsANewHash) {
  Title title = Title::FromLiteral("old");
  title.Assign("abc");
  EXPECT_EQ(GetTitleHash(title), 0x28253CA30C4ACU);
  title = Title();
  EXPECT_EQ(GetTitleHash(title), 0x9E3779B9U);
}

TEST(Title, OrdersByUnsignedBytesWhoeverOwnsThem) {
  const char* const ascending[] = {"", "B", "a", "ab", "b", "é"};
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      EXPECT_TRUE((Title(ascending[i]) <=> Title::FromLiteral(ascending[j])) == (i <=> j)) << i << ' ' << j;
      EXPECT_EQ(Title(ascending[i]) == Title::FromLiteral(ascending[j]), i == j) << i << ' ' << j;
    }
  }
}

TEST(Title, CopiesOfABorrowedTitleBorrowTheSameText) {
  const char* const literal = "borrowed";
  const Title source = Title::FromLiteral(literal);
  Title assigned("owned before");
  assigned = source;
  EXPECT_EQ(static_cast<const void*>(Title(source).GetText()), literal);
  EXPECT_EQ(static_cast<const void*>(assigned.GetText()), literal);
}

// A short text lies inside the title itself and a long one on the heap, so the two move differently.
TEST(Title, CopiesAndMovesOfAnOwnedTitleOutliveIt) {
  for (const std::string& text : {std::string("short"), std::string(100, 'x')}) {
    auto source = std::make_unique<Title>(text);
    const Title copy = *source;
    Title assigned = Title::FromLiteral("borrowed before");
    assigned = *source;
    const Title moved = std::move(*source);
    EXPECT_TRUE(source->IsEmpty());
    source.reset();

    for (const Title* title : std::initializer_list<const Title*>{&copy, &assigned, &moved}) {
      EXPECT_TRUE(title->OwnsText());
      EXPECT_EQ(title->GetText(), text);
    }
  }
}

}  // namespace
}  // namespace Ryn::Testing
