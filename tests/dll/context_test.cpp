/*
 * Follows the context data that a handle carries, as seen in its debug text, and checks how the
 * context functions and the library's start and shutdown treat null. Contexts are made with two
 * tags and two names, passed to calls that create or refill handles, and deleted before the text
 * is read.
 */
#include "ryn/construction/unit_factory.h"
#include "tests/dll/support.h"

namespace Testing {
namespace {

std::string DebugInfo(const DataUnitHandle* handle) {
  char16_t* text = nullptr;
  int length = 0;
  EXPECT_OK(Data_ExtractDebugInfo(handle, &text, &length));
  return TakeText(text, length);
}

// The module name comes before the executable name here, while Data_CreateDataContext takes them
// the other way round: u"server" goes in first and is shown as the executable.
std::string Info(const std::string& creation, const std::string& holder, const std::string& module,
                 const std::string& executable) {
  return "Creation linetag: " + creation + "\nCurrent holder linetag: " + holder + "\nModule name: " + module +
         "\nExecutable name: " + executable;
}

TEST(Contexts, AHandleKeepsACopyOfTheContextThatMadeIt) {
  DataContext* named = nullptr;
  DataContext* nameless = nullptr;
  EXPECT_OK(Data_CreateDataContext(0xFEDCBA9876543210, u"server", u"plugin", &named));
  EXPECT_OK(Data_CreateDataContext(0x1F, nullptr, nullptr, &nameless));
  // Only the holder tag moves, from the second argument to the first. `named` then has creation
  // tag 0xfedcba9876543210 and holder tag 0x1f.
  EXPECT_OK(Data_CopyDataContextHolderTag(named, nameless));

  const uint8_t nil[] = {'U', 0, 'E'};
  Handle made[3];
  // Made without a context, so its tags are zero and its names empty. The calls below pass `named`
  // while refilling it, and that must not change them.
  Handle reused = Record();
  EXPECT_OK(Data_AllocNilUnit(made[0].Out(), named));
  for (Handle* handle : {&made[1], &reused})
    EXPECT_OK(Data_Deserialize(handle->Out(), nil, sizeof(nil), named));
  // In the second round `reused` is both inputs and the output of the diff.
  for (Handle* handle : {&made[2], &reused})
    EXPECT_OK(Data_Diff(reused, "", reused, "", handle->Out(), named));
  // Deleting the context before the texts are read proves that the handles don't point into it.
  EXPECT_OK(Data_DeleteDataContext(named));
  for (const Handle& handle : made)
    EXPECT_EQ(DebugInfo(handle), Info("0xfedcba9876543210", "0x1f", "plugin", "server"));
  EXPECT_EQ(DebugInfo(reused), Info("0x0", "0x0", "", ""));

  EXPECT_OK(Data_UpdateContext(made[0], nameless));
  // A null on either side is accepted and does nothing. The final text still shows what the first
  // update set, with the creation tag and the names replaced as well.
  EXPECT_OK(Data_UpdateContext(made[0], nullptr));
  EXPECT_OK(Data_UpdateContext(nullptr, nameless));
  EXPECT_OK(Data_CopyDataContextHolderTag(nameless, nullptr));
  EXPECT_OK(Data_CopyDataContextHolderTag(nullptr, nameless));
  EXPECT_OK(Data_DeleteDataContext(nameless));
  EXPECT_EQ(DebugInfo(made[0]), Info("0x1f", "0x1f", "", ""));
}

TEST(Contexts, NullsAreAcceptedOrRefused) {
  int length = 0;
  EXPECT_EQ(DebugInfo(nullptr), "<Empty handle, no debug info>");
  EXPECT_EQ(Data_ExtractDebugInfo(nullptr, nullptr, &length), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_CreateDataContext(1, u"a", u"b", nullptr), DATA_ERROR_GENERAL);
  EXPECT_EQ(Data_Initialize(nullptr, nullptr), DATA_ERROR_GENERAL);
  EXPECT_OK(Data_DeleteDataContext(nullptr));
  EXPECT_OK(Data_FreeUnit(nullptr));
  GetRynViewUnitFactory(nullptr);
}

TEST(Library, ShutdownTakesNothingAway) {
  // Starting from the largest value makes the zero below proof that the call wrote its result.
  uint64_t result = UINT64_MAX;
  EXPECT_OK(Data_Initialize(nullptr, &result));
  EXPECT_EQ(result, 0U);
  Ryn::Construction::UnitFactory* before = nullptr;
  Ryn::Construction::UnitFactory* after = nullptr;
  GetRynViewUnitFactory(&before);
  EXPECT_OK(Data_Shutdown());
  GetRynViewUnitFactory(&after);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after, before);
  // The factory still answers after the shutdown: a null trait value is refused with an exception.
  EXPECT_THROW(after->CreateTrait(Ryn::Title("name"), nullptr), Common::Error);
}

}  // namespace
}  // namespace Testing
