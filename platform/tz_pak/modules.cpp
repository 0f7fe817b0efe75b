#include <link.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/tz_pak/embedded_file.h"
#include "platform/tz_pak/resource_api.h"

namespace ResourceApi {

// Holds copies, so that it stays valid whatever becomes of the module.
class ModuleHandle {
 public:
  std::map<std::string, std::string, std::less<>> files;
};

namespace {

// The parts of a note start at multiples of four bytes.
constexpr size_t Padded(size_t size) { return (size + 3) & ~size_t{3}; }

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

template <class Receiver>
void ForEachEmbeddedFile(std::string_view notes, Receiver& receive) {
  Elf64_Nhdr header;
  while (notes.size() >= sizeof(header)) {
    std::memcpy(&header, notes.data(), sizeof(header));
    const size_t bodyPosition = sizeof(header) + Padded(header.n_namesz);
    const size_t noteSize = bodyPosition + Padded(header.n_descsz);
    if (noteSize > notes.size())
      return;
    const std::string_view owner = UpToZero(notes.substr(sizeof(header), header.n_namesz));
    const std::string_view body = notes.substr(bodyPosition, header.n_descsz);
    if (owner == EmbeddedFileOwner.data() && header.n_type == EmbeddedFileType &&
        body.size() >= sizeof(EmbeddedFileName))
      receive(UpToZero(body.substr(0, sizeof(EmbeddedFileName))), body.substr(sizeof(EmbeddedFileName)));
    notes.remove_prefix(noteSize);
  }
}

// A module as the dynamic loader has mapped it.
struct Image {
  Elf64_Addr base = 0;
  std::span<const Elf64_Phdr> segments;

  // Tools that edit a module can leave a segment of notes outside of what gets loaded.
  bool IsMapped(const Elf64_Phdr& notes) const {
    return std::ranges::any_of(segments, [&](const Elf64_Phdr& segment) {
      return segment.p_type == PT_LOAD && segment.p_vaddr <= notes.p_vaddr &&
             notes.p_vaddr + notes.p_memsz <= segment.p_vaddr + segment.p_memsz;
    });
  }

  template <class Receiver>
  void ForEachFile(Receiver receive) const {
    for (const Elf64_Phdr& segment : segments) {
      if (segment.p_type == PT_NOTE && segment.p_align == alignof(Elf64_Nhdr) && IsMapped(segment))
        ForEachEmbeddedFile({reinterpret_cast<const char*>(base + segment.p_vaddr), segment.p_memsz}, receive);
    }
  }

  bool HasFiles() const {
    bool found = false;
    ForEachFile([&](std::string_view, std::string_view) { found = true; });
    return found;
  }
};

std::string_view PopLastComponent(std::string_view& path) {
  const size_t slash = path.rfind('/');
  const std::string_view component = path.substr(slash + 1);
  path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
  return component;
}

// How well a path fits a module; the higher the better.
constexpr int NoFit = -1;
constexpr int CannotTell = 0;
constexpr int ExactFit = INT_MAX;

// The loader keeps a name as it was given, and the working directory of that time is gone. So a relative name only
// tells how the path ends, and each component that agrees counts. The executable has no name at all.
int RateFit(std::string_view loaderName, std::string_view path) {
  if (path.empty() || loaderName.find('/') == std::string_view::npos)
    return CannotTell;
  const bool absolute = loaderName.starts_with('/');
  int agreeing = 0;
  for (int parents = 0; !loaderName.empty();) {
    const std::string_view component = PopLastComponent(loaderName);
    if (component.empty() || component == ".")
      continue;
    if (component == "..")
      ++parents;
    else if (parents > 0)
      --parents;
    else if (component == PopLastComponent(path))
      ++agreeing;
    else
      return NoFit;
  }
  if (!absolute)
    return agreeing;
  return path.empty() ? ExactFit : NoFit;
}

struct Search {
  std::string path;
  int bestFit = NoFit;
  Image best;
};

// Runs under the loader's lock, so it neither allocates nor throws.
int ConsiderModule(dl_phdr_info* info, size_t, void* data) noexcept {
  Search& search = *static_cast<Search*>(data);
  const Image image{info->dlpi_addr, {info->dlpi_phdr, info->dlpi_phnum}};
  const int fit = RateFit(info->dlpi_name, search.path);
  if (fit > search.bestFit && image.HasFiles()) {
    search.bestFit = fit;
    search.best = image;
  }
  return 0;
}

}  // namespace

ModuleHandle* OpenModule(const char16_t* path) {
  if (!path)
    return nullptr;
  Search search;
  for (const char16_t unit : std::u16string_view(path))
    search.path += static_cast<char>(unit & 0xFF);
  dl_iterate_phdr(ConsiderModule, &search);
  if (search.bestFit == NoFit)
    return nullptr;

  auto module = std::make_unique<ModuleHandle>();
  search.best.ForEachFile(
      [&](std::string_view name, std::string_view contents) { module->files.emplace(name, contents); });
  return module.release();
}

void CloseModule(ModuleHandle* module) noexcept { delete module; }

std::unique_ptr<unsigned char[]> LoadFile(ModuleHandle* module, const char* name, const char*, uint32_t& size) {
  size = 0;
  if (!module)
    return nullptr;
  const auto file = module->files.find(name);
  if (file == module->files.end())
    return nullptr;
  const std::string& contents = file->second;
  auto block = std::make_unique<unsigned char[]>(contents.size());
  std::ranges::copy(contents, block.get());
  size = static_cast<uint32_t>(contents.size());
  return block;
}

}  // namespace ResourceApi
