#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
  static std::uint32_t updateWithTables(std::uint32_t state, const std::uint8_t* bytes, std::size_t length);

  // The register after `count` zero bytes have gone through it, from
  // `state`: the register times x^(8 count) modulo the polynomial. Costs a
  // few multiplications, however large `count` is.
  static std::uint32_t updateWithZeros(std::uint32_t state, std::uint64_t count);
};

// The checksum of any range of one buffer in time bounded by a constant
// rather than by the range's length. The register is linear in its state
// and its input, so with P(i) the register after the first i bytes started
// from zero, the checksum of the bytes [a, b) is
//   finish(P(b) ^ updateWithZeros(P(a) ^ kInit, b - a)).
// P is kept at every kStride-th offset; P at any other offset is at most
// kStride - 1 bytes of checksumming away. Built in one pass over the
// buffer; holds one word per kStride bytes. The buffer must outlive it.
class Crc32RangeIndex {
 public:
  static constexpr std::size_t kStride = 256;

  explicit Crc32RangeIndex(std::span<const std::uint8_t> bytes);

  // Equals Crc32::compute(bytes.data(), offset, length); the range lies
  // inside the buffer.
  std::uint32_t compute(std::size_t offset, std::size_t length) const;

 private:
  // P(end): the register after bytes [0, end), started from zero.
  std::uint32_t _prefix(std::size_t end) const;

  std::span<const std::uint8_t> bytes_;
  std::vector<std::uint32_t> checkpoints_;
};

}  // namespace tesk
