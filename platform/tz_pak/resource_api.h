// ResourceApi: files that are embedded in loaded modules, and the events of the user-interface language.
// An operation that runs out of memory throws std::bad_alloc, so null always means "there is none".
#pragma once

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace ResourceApi {

class ModuleHandle;

// Opens the resources of the loaded module with this absolute path, in which a byte b above 0x7F is given as
// 0xF800 + b. The file is never read, so it may have been replaced or deleted. A null path gives null.
ModuleHandle* OpenModule(const char16_t* path);
void CloseModule(ModuleHandle* module) noexcept;

// A copy of the file in the current language, or null, also for a null module. `variant` is reserved: pass null.
std::unique_ptr<unsigned char[]> LoadFile(ModuleHandle* module, const char* name, const char* variant, uint32_t& size);

// Callbacks run one at a time, on the thread that causes them.
using LanguageCallback = void (*)();

// Runs the callback now and on every language change. Subscribing again only runs it once more.
void SubscribeLanguageEvents(LanguageCallback callback);
// Once this returns, the callback neither runs on another thread nor is called again.
void UnsubscribeLanguageEvents(LanguageCallback callback) noexcept;
// Tells the subscribers to load their files anew. English is the only language that we ship.
void AnnounceLanguageChange();

}  // namespace ResourceApi

#pragma GCC visibility pop
