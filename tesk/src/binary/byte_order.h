/*
 * Converts 32-bit and 64-bit integers and doubles to and from bytes stored least significant
 * first. Doubles travel as their 64-bit patterns through the integer functions, and those reverse
 * the bytes only on a big-endian host; elsewhere that branch is settled at compile time. The
 * caller guarantees that four or eight bytes are accessible at the pointer.
 */
#pragma once

// Little-endian loads and stores of the box file format, from and to any
// byte position.

#include <bit>
#include <cstdint>
#include <cstring>

namespace tesk::byte_order {

constexpr std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

// Swaps each half and exchanges the two: 0x0102030405060708 becomes 0x0807060504030201.
constexpr std::uint64_t swap64(std::uint64_t v) {
  return (static_cast<std::uint64_t>(swap32(static_cast<std::uint32_t>(v))) << 32) |
         swap32(static_cast<std::uint32_t>(v >> 32));
}

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  // Copied rather than read through a cast pointer, because p need not be aligned for the integer.
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = swap32(v);
  return v;
}

inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = swap64(v);
  return v;
}

inline double loadDouble(const std::uint8_t* p) { return std::bit_cast<double>(load64(p)); }

inline void store32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = swap32(v);
  std::memcpy(p, &v, sizeof v);
}

inline void store64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = swap64(v);
  std::memcpy(p, &v, sizeof v);
}

inline void storeDouble(std::uint8_t* p, double v) { store64(p, std::bit_cast<std::uint64_t>(v)); }

}  // namespace tesk::byte_order
