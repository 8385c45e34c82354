#pragma once

// Crafted box file contents that make the search past damage work hard.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "crypto/crc32.h"

namespace tesk::testing {

// Writes into `bytes`, from `start` on, `count` frames nested like
// parentheses, 16 bytes apart at the front and at the back, the outermost
// `size` bytes long. Each has an integer key and a value of type 13, which
// does not exist, and a checksum that holds over the frames inside it.
// Searched offset by offset, each passes its checksum and fails to decode,
// and together they are many times the file's size.
inline void nestUndecodableFrames(std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t size,
                                  std::size_t count) {
  for (std::size_t k = count; k-- > 0;) {
    const std::size_t at = start + 16 * k;
    const auto length = static_cast<std::uint32_t>(size - 32 * k);
    const std::uint8_t header[] = {static_cast<std::uint8_t>(length),
                                   static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length >> 16),
                                   static_cast<std::uint8_t>(length >> 24),
                                   0x00,
                                   0x01,
                                   0x00,
                                   0x00,
                                   0x00,
                                   0x0D};
    std::copy(std::begin(header), std::end(header), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    const std::uint32_t crc = Crc32::compute(bytes.data(), at, length - 4);
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[at + length - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
  }
}

}  // namespace tesk::testing
