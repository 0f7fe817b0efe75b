// What the library makes of the files that a resource library may serve.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "common/catalogue.h"
#include "common/error_builder.h"
#include "platform/tz_pak/resource_api.h"

namespace {

std::optional<std::string> servedFile;
ResourceApi::LanguageCallback subscriber = nullptr;

}  // namespace

// An executable's definitions take the place of those in libtz_pak.so.
void ResourceApi::SubscribeLanguageEvents(LanguageCallback callback) {
  errno = ENOENT;
  subscriber = callback;
  callback();
}

std::unique_ptr<unsigned char[]> ResourceApi::LoadFile(ModuleHandle*, const char*, const char*, uint32_t& size) {
  if (!servedFile)
    return nullptr;
  size = static_cast<uint32_t>(servedFile->size());
  auto block = std::make_unique<unsigned char[]>(size);
  std::memcpy(block.get(), servedFile->data(), size);
  return block;
}

namespace Common {
namespace {

constexpr uint32_t LastSlot = 1904;
constexpr uint32_t FirstText = 1908;

std::string With(std::string file, size_t position, uint32_t value) {
  std::memcpy(&file[position], &value, sizeof(value));
  return file;
}

// Every entry has the same text of one letter.
std::string Catalogue(char letter) {
  std::string file = std::string(FirstText, '\0') + letter + std::string(3, '\0');
  for (uint32_t slot = 8; slot < FirstText; slot += 4)
    file = With(file, slot, FirstText - slot);
  return With(With(file, 0, FirstText + 4), 4, 475);
}

TEST(CatalogueDeathTest, AMalformedOneEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string good = Catalogue('a');
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"absent", std::nullopt},
      {"seven bytes", With(good, 0, 7).substr(0, 7)},
      {"slots cut off", With(good, 0, 100).substr(0, 100)},
      {"wrong size", good + "xx"},
      {"too few entries", With(good, 4, 474)},
      {"too many entries", With(good, 4, 476)},
      {"text at the end", With(good, LastSlot, 8)},
      {"distance that wraps", With(good, LastSlot, UINT32_MAX - 1)},
      {"odd position", With(good, LastSlot, 5)},
      {"no terminator", With(good, FirstText, 0x00620061)},
  };
  for (const auto& [name, file] : cases) {
    servedFile = file;
    EXPECT_EXIT(GetCatalogueText(MessageKey::OutOfRange), testing::KilledBySignal(SIGABRT), "") << name;
  }
}

TEST(Catalogue, ALanguageChangeLeavesEarlierErrorsTheirText) {
  servedFile = Catalogue('a');
  errno = EPERM;
  const Error earlier = MakeErrorWide(1, GetCatalogueText(MessageKey::OutOfRange), {});
  EXPECT_EQ(errno, EPERM);

  servedFile = Catalogue('b');
  subscriber();
  EXPECT_EQ(String(GetCatalogueText(MessageKey::OutOfRange)), u"b");
  EXPECT_EQ(earlier.GetMessage(), u"a");
}

}  // namespace
}  // namespace Common
