/*
 * Checks how trees turn into byte blobs and back, and who owns the memory that the interface hands
 * out. One fixed stream serves as the expected output of serialization and, whole or cut short, as
 * the input of deserialization. The later tests cover reading a blob's content and releasing
 * blobs, strings and arrays.
 */
#include "tests/dll/support.h"

namespace Testing {
namespace {

const Bytes Stream = {'U', 'C', 'P', 0x0D, 2, 0, 0, 0, 'a', 0, 'U', 6, 5,   0,  0,
                      0,   'E', 'T', 0x0D, 2, 0, 0, 0, 'k', 0, 'U', 0, 'E', 'E'};

TEST(Blobs, ATreeBecomesItsStreamAndComesBackIntoAReusedHandle) {
  const Handle tree = Record({{".a", 5}});
  EXPECT_OK(Data_AddNilTrait(tree, "", "k", nullptr));
  DataBlob* blob = nullptr;
  EXPECT_OK(Data_Serialize(tree, &blob));
  EXPECT_EQ(TakeBytes(blob), Stream);

  Handle reused = Sample();
  // The address is taken before the call, so the comparison shows that deserializing replaces the
  // tree inside an existing handle and doesn't allocate another one.
  const DataUnitHandle* address = reused;
  EXPECT_OK(Data_Deserialize(reused.Out(), Stream.data(), Stream.size(), nullptr));
  EXPECT_EQ(reused, address);
  EXPECT_EQ(Show(reused), Show(tree));
}

TEST(Blobs, AFailureHandsOutNothingAndKeepsTheOldTree) {
  Handle none;
  Handle reused = Sample();
  // The same failures run against a null handle and a filled one: the first must stay null, the
  // second must keep its tree.
  for (Handle* handle : {&none, &reused}) {
    EXPECT_EQ(Data_Deserialize(handle->Out(), nullptr, 0, nullptr), DATA_ERROR_GENERAL);
    EXPECT_EQ(Data_Deserialize(handle->Out(), Stream.data(), 0, nullptr), DATA_ERROR_GENERAL);
    EXPECT_EQ(Data_Deserialize(handle->Out(), Stream.data(), 14, nullptr), DATA_ERROR_CORRUPTED_STREAM);
  }
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Show(reused), Show(Sample()));
  // With no output, a cut stream still gives the corruption code and only a whole one gets as far
  // as the general error, so parsing comes before the check of the output pointer.
  EXPECT_EQ(Data_Deserialize(nullptr, Stream.data(), 14, nullptr), DATA_ERROR_CORRUPTED_STREAM);
  EXPECT_EQ(Data_Deserialize(nullptr, Stream.data(), Stream.size(), nullptr), DATA_ERROR_GENERAL);

  DataBlob* blob = nullptr;
  EXPECT_EQ(Data_Serialize(EmptyHandle(), &blob), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_Serialize(nullptr, &blob), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_Serialize(reused, nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(blob, nullptr);
}

TEST(Blobs, TheContentPointerIsWrittenBeforeTheSizeIsChecked) {
  const Values values;
  const uint8_t* data = nullptr;
  EXPECT_EQ(Ask(Data_GetBlobContent, nullptr, &data), DATA_ERROR_GENERAL);
  EXPECT_EQ(Ask(Data_GetBlobContent, values.error.argument, nullptr), DATA_ERROR_GENERAL);
  // This is the one call with both a blob and a data pointer. It fails for want of a size, yet
  // `data` is set afterwards, so a caller can't take a failure to mean that its pointer is
  // untouched.
  EXPECT_EQ(Data_GetBlobContent(values.error.argument, &data, nullptr), DATA_ERROR_GENERAL);
  EXPECT_NE(data, nullptr);
}

TEST(Blobs, ReleaseFunctionsDifferOverNull) {
  EXPECT_EQ(Data_FreeBlob(nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_FreeString(nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_FreeStringArray(nullptr, 3), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_FreeErrorArray(nullptr, 3), DATA_ERROR_GENERAL);
  // For arrays released with a count, null passes only when the count is zero. The byte array has
  // no count, and null is accepted there.
  EXPECT_OK(Data_FreeStringArray(nullptr, 0));
  EXPECT_OK(Data_FreeErrorArray(nullptr, 0));
  EXPECT_OK(Data_FreeByteArray(nullptr));
}

TEST(Blobs, AnItemMayBeTakenOutOfAnArrayBeforeItsRelease) {
  const Values values;
  const Handle unit = Record();
  EXPECT_OK(Data_AddErrorTrait(unit, "", "k", values.error.argument, nullptr));
  DataBlob** blobs = nullptr;
  ASSERT_EQ(Ask(Data_GetErrorTraitValues, unit, "", "k", &blobs), 1);
  // The null left in the slot keeps the array's release away from this blob, which is read
  // afterwards and needs a release of its own.
  DataBlob* kept = std::exchange(blobs[0], nullptr);
  EXPECT_OK(Data_FreeErrorArray(blobs, 1));
  EXPECT_EQ(Describe(kept), values.error.read);
  Release(kept);
}

}  // namespace
}  // namespace Testing
