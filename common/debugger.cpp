#include "common/debugger.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "common/safe_close.h"

namespace Common {

bool IsDebuggerAttached() noexcept {
  const int descriptor = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  std::array<char, 1025> status{};
  const ssize_t size = read(descriptor, status.data(), status.size() - 1);
  SafeClose(descriptor);

  constexpr char Label[] = "TracerPid:";
  const char* const line = size > 0 ? std::strstr(status.data(), Label) : nullptr;
  return line && std::strtol(line + std::strlen(Label), nullptr, 10) != 0;
}

}  // namespace Common
