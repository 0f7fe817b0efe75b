#include "common/module_path.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace Common {
namespace {

// Where the module came from. It is noted at load, since a relative name means nothing after a change of directory.
struct ModuleFileName {
  ModuleFileName() noexcept {
    Dl_info info;
    const std::string_view loaderName = dladdr(this, &info) != 0 && info.dli_fname ? info.dli_fname : "";
    if (loaderName.find('/') == std::string_view::npos) {
      if (readlink("/proc/self/exe", start.data(), start.size() - 1) <= 0)
        start[0] = '\0';
    } else if (loaderName.starts_with('/') || getcwd(start.data(), start.size())) {
      name = loaderName;
    } else {
      start[0] = '\0';
    }
  }

  std::array<char, 4096> start{};  // The path that `name` is followed from.
  std::string_view name;
};

const ModuleFileName& GetModuleFileName() noexcept {
  static const ModuleFileName fileName;
  return fileName;
}

[[gnu::constructor]] void CacheModuleFileName() { GetModuleFileName(); }

}  // namespace

std::string GetModulePath() {
  const ModuleFileName& fileName = GetModuleFileName();
  std::string path = fileName.start.data();
  NormalizePath(path, fileName.name);
  return path;
}

String GetModulePathWide() { return WidenPath(GetModulePath()); }

String WidenPath(std::string_view path) {
  String wide(path.size(), u'\0');
  std::ranges::transform(path, wide.begin(),
                         [](unsigned char byte) { return static_cast<char16_t>(byte < 0x80 ? byte : 0xF800 + byte); });
  return wide;
}

void NormalizePath(std::string& result, std::string_view path) {
  if (path.starts_with('/'))
    result.assign(1, '/');
  while (!path.empty()) {
    const std::string_view component = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(component.size() + 1, path.size()));
    if (component == "..") {
      const size_t slash = result.rfind('/');
      result.resize(slash == 0 || slash == std::string::npos ? std::min<size_t>(result.size(), 1) : slash);
    } else if (!component.empty() && component != ".") {
      if (result.size() > 1)
        result += '/';
      result += component;
    }
  }
}

}  // namespace Common
