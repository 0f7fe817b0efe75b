#include "common/catalogue.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "common/catalogue_format.h"
#include "common/module_path.h"
#include "platform/never_destroyed.h"
#include "platform/tz_pak/resource_api.h"

namespace Common {
namespace {

using Block = std::unique_ptr<unsigned char[]>;

constinit std::atomic<const MessageCatalogue*> CurrentCatalogue = nullptr;
constinit std::atomic<ResourceApi::ModuleHandle*> ResourceModule = nullptr;

// Errors refer to texts of earlier languages, so every block stays until unload. Only the language callback adds to
// the list, and callbacks run one at a time.
constinit NeverDestroyed<std::vector<Block>> LoadedCatalogues;

ResourceApi::ModuleHandle* GetResourceModule() {
  if (ResourceApi::ModuleHandle* const module = ResourceModule)
    return module;
  // The resource library expects to be asked for its default module before any other.
  ResourceApi::OpenModule(nullptr);
  ResourceApi::ModuleHandle* const opened = ResourceApi::OpenModule(GetModulePathWide().c_str());
  ResourceApi::ModuleHandle* published = nullptr;
  if (!opened || ResourceModule.compare_exchange_strong(published, opened))
    return opened;
  ResourceApi::CloseModule(opened);
  return published;
}

Block LoadResourceFile(const char* name, uint32_t& size) {
  return ResourceApi::LoadFile(GetResourceModule(), name, nullptr, size);
}

// Look-ups check nothing, so every text must be aligned and end inside the block.
bool IsValidCatalogue(const unsigned char* block, uint32_t size) {
  if (!block || size < sizeof(MessageCatalogue))
    return false;
  const auto& catalogue = *reinterpret_cast<const MessageCatalogue*>(block);
  if (catalogue.size != size || catalogue.count != CatalogueEntryCount)
    return false;
  // There is a zero: at worst the upper half of the count.
  const size_t lastZero = std::u16string_view(reinterpret_cast<const char16_t*>(block), size / 2).rfind(u'\0');
  for (size_t entry = 0; entry < CatalogueEntryCount; ++entry) {
    const size_t position = catalogue.TextPosition(entry);
    if (position % 2 != 0 || position / 2 > lastZero)
      return false;
  }
  return true;
}

void LoadMessageCatalogue() {
  uint32_t size = 0;
  Block block = LoadResourceFile(CatalogueFileName, size);
  // The catalogue is part of the module, so a bad one means that the module is damaged.
  if (!IsValidCatalogue(block.get(), size))
    std::abort();
  LoadedCatalogues->push_back(std::move(block));
  CurrentCatalogue = reinterpret_cast<const MessageCatalogue*>(LoadedCatalogues->back().get());
}

void OnLanguageChanged() noexcept {
  try {
    LoadMessageCatalogue();
  } catch (const std::bad_alloc&) {
    // The earlier catalogue stays. If there is none, the next look-up tries again.
  }
}

[[gnu::cold]] const MessageCatalogue* LoadFirstCatalogue() noexcept {
  const int savedErrno = errno;
  try {
    ResourceApi::SubscribeLanguageEvents(OnLanguageChanged);
  } catch (const std::bad_alloc&) {
    // The next look-up tries again.
  }
  errno = savedErrno;
  return CurrentCatalogue;
}

void StopLanguageEvents() { ResourceApi::UnsubscribeLanguageEvents(OnLanguageChanged); }

void FreeLoadedCatalogues() {
  CurrentCatalogue = nullptr;
  *LoadedCatalogues = std::vector<Block>();
}

void CloseResourceModule() {
  if (ResourceApi::ModuleHandle* const module = ResourceModule.exchange(nullptr))
    ResourceApi::CloseModule(module);
}

[[gnu::destructor(UnloadPriority)]] void UnloadCatalogues() {
  StopLanguageEvents();
  FreeLoadedCatalogues();
  CloseResourceModule();
}

}  // namespace

const char16_t* GetCatalogueText(MessageKey key) noexcept {
  const MessageCatalogue* catalogue = CurrentCatalogue;
  if (!catalogue)
    catalogue = LoadFirstCatalogue();
  if (!catalogue)
    return nullptr;
  const auto* const block = reinterpret_cast<const unsigned char*>(catalogue);
  return reinterpret_cast<const char16_t*>(block + catalogue->TextPosition(static_cast<size_t>(key)));
}

bool IsInCatalogue(const void* address) noexcept {
  const MessageCatalogue* const catalogue = CurrentCatalogue;
  return catalogue && reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(catalogue) < catalogue->size;
}

}  // namespace Common
