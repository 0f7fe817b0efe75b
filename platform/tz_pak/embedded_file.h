// How a module carries a file for ResourceApi: as an ELF note. Notes are part of the loaded image, need no exported
// symbol and survive `strip`.
#pragma once

#include <elf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ResourceApi {

using NoteOwner = std::array<char, 8>;
using EmbeddedFileName = std::array<char, 32>;  // Padded with zeros.

constexpr NoteOwner EmbeddedFileOwner{"tz_pak"};
constexpr uint32_t EmbeddedFileType = 1;

// The bytes of `Contents` are the file.
template <class Contents>
struct EmbeddedFile {
  static_assert(std::is_trivially_copyable_v<Contents> && alignof(Contents) <= alignof(Elf64_Nhdr));

  consteval EmbeddedFile(std::string_view fileName, const Contents& fileContents) : contents(fileContents) {
    std::copy(fileName.begin(), fileName.end(), name.begin());
  }

  Elf64_Nhdr header{std::string_view(EmbeddedFileOwner.data()).size() + 1, sizeof(name) + sizeof(Contents),
                    EmbeddedFileType};
  NoteOwner owner = EmbeddedFileOwner;
  EmbeddedFileName name{};
  Contents contents;
};

}  // namespace ResourceApi

// Marks the definition of an EmbeddedFile. Nothing may pad a note: neither a wider alignment nor the guard zone that
// Clang's AddressSanitizer puts behind a variable.
#ifdef __clang__
#define TZ_EMBEDDED_FILE __attribute__((section(".note.tz_pak"), used, aligned(4), no_sanitize("address")))
#else
#define TZ_EMBEDDED_FILE __attribute__((section(".note.tz_pak"), used, aligned(4)))
#endif
