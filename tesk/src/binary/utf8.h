#pragma once

// Strict UTF-8 checking for text that crosses the file boundary. Well-formed
// means the shortest form of a code point from U+0000 to U+10FFFF that is no
// surrogate; anything else is rejected, never repaired or replaced.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tesk::utf8 {

// The offset of the first byte of the first malformed sequence, or
// `length` when all of it is well formed.
std::size_t firstInvalid(const std::uint8_t* bytes, std::size_t length) noexcept;

inline bool isAscii(const std::uint8_t* bytes, std::size_t length) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  // A short text, such as a key, in two overlapping words.
  if (length >= 8 && length <= 16) {
    std::uint64_t first;
    std::uint64_t last;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + length - 8, sizeof last);
    return ((first | last) & kHighBits) == 0;
  }
  std::size_t i = 0;
  // 32 bytes per test: four words ORed together.
  for (; i + 32 <= length; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, bytes + i, sizeof w);
    if ((w[0] | w[1] | w[2] | w[3]) & kHighBits) return false;
  }
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if (word & kHighBits) return false;
  }
  for (; i < length; ++i) {
    if (bytes[i] & 0x80) return false;
  }
  return true;
}

inline bool isValid(const std::uint8_t* bytes, std::size_t length) noexcept {
  return isAscii(bytes, length) || firstInvalid(bytes, length) == length;
}

inline bool isValid(std::string_view text) noexcept {
  return isValid(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Raises FormatError naming the offset of the first malformed sequence.
void requireValid(const std::uint8_t* bytes, std::size_t length);

}  // namespace tesk::utf8
