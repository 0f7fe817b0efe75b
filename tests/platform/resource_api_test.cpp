/*
 * Loads files embedded in the test's own executable back by name, and records in one shared string
 * which language subscribers run, and in what order.
 */
#include "platform/tz_pak/resource_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/tz_pak/embedded_file.h"

namespace ResourceApi {
namespace {

// The first has a size that makes its note end in padding.
TZ_EMBEDDED_FILE constexpr EmbeddedFile<std::array<char, 3>> First("first", {'a', 'b', 'c'});
TZ_EMBEDDED_FILE constexpr EmbeddedFile<std::array<char, 1>> Second("second", {'d'});

std::string Load(ModuleHandle* module, const char* name) {
  uint32_t size = 0;
  const auto block = LoadFile(module, name, nullptr, size);
  return block ? std::string(block.get(), block.get() + size) : "absent";
}

TEST(ResourceApi, LoadsTheFilesOfAModuleByName) {
  ModuleHandle* const module = OpenModule(std::filesystem::read_symlink("/proc/self/exe").u16string().c_str());
  EXPECT_EQ(Load(module, "first"), "abc");
  EXPECT_EQ(Load(module, "second"), "d");
  // A mere prefix of an embedded name must not match.
  EXPECT_EQ(Load(module, "firs"), "absent");
  CloseModule(module);
  EXPECT_EQ(Load(OpenModule(nullptr), "first"), "absent");
}

std::string calls;

void Stay() { calls += 's'; }

void Leave() {
  calls += 'l';
  // Unsubscribes from within its own call, so the subscription has to cope with a change while it
  // is calling.
  UnsubscribeLanguageEvents(Leave);
}

TEST(ResourceApi, CallsASubscriberAtOnceAndThenOncePerChange) {
  SubscribeLanguageEvents(Stay);
  SubscribeLanguageEvents(Stay);
  SubscribeLanguageEvents(Leave);
  EXPECT_EQ(calls, "ssl");
  AnnounceLanguageChange();
  // Only one 's' is added: subscribing twice counts once for a change, and the other subscriber
  // has already left.
  EXPECT_EQ(calls, "ssls");
  UnsubscribeLanguageEvents(Stay);
  AnnounceLanguageChange();
  EXPECT_EQ(calls, "ssls");
}

}  // namespace
}  // namespace ResourceApi
