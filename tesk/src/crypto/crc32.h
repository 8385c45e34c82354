#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tesk {

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, register started at
// 0xFFFFFFFF, result inverted): the checksum of every frame in a box file.
// Inputs of 64 bytes and more are folded with carry-less multiplication on
// x86-64 processors that have it; everything else goes through
// slicing-by-16 tables. Both give exactly the byte-at-a-time result.
class Crc32 {
 public:
  // The CRC-32 of the `length` bytes of `bytes` starting at `offset`. The
  // caller keeps the range inside the buffer.
  static std::uint32_t compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length);
  static std::uint32_t compute(std::span<const std::uint8_t> bytes) {
    return compute(bytes.data(), 0, bytes.size());
  }

  // Continues a running checksum: update(update(kInit, a), b) followed by
  // finish() equals the checksum of a then b.
  static constexpr std::uint32_t kInit = 0xFFFFFFFFu;
  static std::uint32_t update(std::uint32_t state, const std::uint8_t* bytes, std::size_t length);
  static constexpr std::uint32_t finish(std::uint32_t state) { return state ^ 0xFFFFFFFFu; }

  // update() by the portable table code alone, even where the processor
  // offers a faster path; the two must agree.
  static std::uint32_t updateWithTables(std::uint32_t state, const std::uint8_t* bytes,
                                        std::size_t length);
};

}  // namespace tesk
