#include "common/safe_close.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/debugger.h"

namespace Common {
namespace {

enum class CloseMode { ReturnFailure, Abort, Trap };

constinit CloseMode SafeCloseMode = CloseMode::Abort;

[[gnu::constructor]] void ReadSafeCloseMode() {
  const char* const value = std::getenv("TELVARI_SAFE_CLOSE");
  if (!value)
    return;
  if (std::strstr(value, "break"))
    SafeCloseMode = CloseMode::Trap;
  else if (!std::strstr(value, "abort"))
    SafeCloseMode = CloseMode::ReturnFailure;
}

void ReactToFailure() {
  if (SafeCloseMode == CloseMode::Trap)
    TrapIntoDebugger();
  else if (SafeCloseMode == CloseMode::Abort)
    std::abort();
}

// The handle stays open, as the address is kept.
void* FindInLibc(const char* name) {
  if (void* const libc = dlopen("libc.so.6", RTLD_NOW)) {
    if (void* const address = dlsym(libc, name))
      return address;
    dlclose(libc);
  }
  ReactToFailure();
  std::abort();
}

// Threads that race to fill the cache all find the same address.
template <class Argument>
int CallLibc(const char* name, std::atomic<void*>& cache, Argument argument) {
  if (!cache)
    cache = FindInLibc(name);
  return reinterpret_cast<int (*)(Argument)>(cache.load())(argument);
}

}  // namespace

int SafeClose(int descriptor) noexcept {
  static constinit std::atomic<void*> address = nullptr;
  const int result = CallLibc("close", address, descriptor);
  if (result != 0 && errno == EBADF)
    ReactToFailure();
  return result;
}

void SafeFclose(std::FILE* stream) noexcept {
  static constinit std::atomic<void*> address = nullptr;
  if (CallLibc("fclose", address, stream) != 0)
    ReactToFailure();
}

}  // namespace Common
