// `Title`, the name of a property or a trait, and its plain hash, the same in every process.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace Ryn {

constexpr std::uint64_t HashNameBytes(const char* bytes, int length) {
  std::uint64_t hash = 0;
  for (int i = 0; i < length; ++i)
    hash ^= static_cast<unsigned char>(bytes[i]) + std::uint64_t{0x9E3779B9} + (hash << 6) + (hash >> 2);
  return hash;
}

// The terminating zero is hashed too.
constexpr std::uint64_t HashTitleText(const char* text) {
  return HashNameBytes(text, static_cast<int>(std::char_traits<char>::length(text) + 1));
}

// Zero-terminated UTF-8 text, either owned or borrowed from static storage. Titles compare by their bytes alone.
class Title {
 public:
  Title() noexcept : text_(storage_.c_str()) {}

  // Owns a copy of the text.
  explicit Title(std::string_view text) : storage_(text), text_(storage_.c_str()) {}

  // Borrows the text, and so does every copy of the title: it must last as long as the library is loaded.
  static Title FromLiteral(const char* literal) noexcept { return {literal, HashTitleText(literal)}; }

  Title(const Title& other) : storage_(other.storage_), text_(TextFor(other.OwnsText(), other)), hash_(other.hash_) {}
  Title(Title&& other) noexcept : Title() { *this = std::move(other); }
  ~Title() = default;

  Title& operator=(const Title& other) {
    if (this != &other) {
      storage_ = other.storage_;
      text_ = TextFor(other.OwnsText(), other);
      hash_ = other.hash_;
    }
    return *this;
  }

  // Leaves `other` empty.
  Title& operator=(Title&& other) noexcept {
    if (this != &other) {
      const bool owned = other.OwnsText();
      storage_ = std::move(other.storage_);
      text_ = TextFor(owned, other);
      hash_ = std::exchange(other.hash_, 0);
      other.storage_.clear();
      other.text_ = other.storage_.c_str();
    }
    return *this;
  }

  // Takes a copy of the text, in the storage that the title already has if it fits.
  void Assign(std::string_view text) {
    storage_ = text;
    text_ = storage_.c_str();
    hash_ = 0;
  }

  const char* GetText() const noexcept { return text_; }
  bool IsEmpty() const noexcept { return *text_ == '\0'; }
  bool OwnsText() const noexcept { return text_ == storage_.c_str(); }

  friend bool operator==(const Title& left, const Title& right) noexcept {
    return std::strcmp(left.text_, right.text_) == 0;
  }

  friend std::strong_ordering operator<=>(const Title& left, const Title& right) noexcept {
    return std::strcmp(left.text_, right.text_) <=> 0;
  }

 private:
  friend std::uint64_t GetTitleHash(const Title& title) noexcept;

  Title(const char* borrowed, std::uint64_t hash) noexcept : text_(borrowed), hash_(hash) {}

  const char* TextFor(bool owned, const Title& source) const noexcept {
    return owned ? storage_.c_str() : source.text_;
  }

  std::string storage_;
  const char* text_;
  mutable std::uint64_t hash_ = 0;  // 0 until somebody asks.
};

inline std::uint64_t HashTitle(const Title& title) noexcept { return HashTitleText(title.GetText()); }

// Caches the hash in the title, so threads may share a title here only once it has been hashed.
inline std::uint64_t GetTitleHash(const Title& title) noexcept {
  if (title.hash_ == 0)
    title.hash_ = HashTitle(title);
  return title.hash_;
}

}  // namespace Ryn
