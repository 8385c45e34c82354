/*
 * Checks the CRC-32 code by making independent ways to the same checksum agree. A slow bitwise
 * reference and a few known values anchor compute and the table code; those in turn serve as the
 * yardstick for running updates, for skipping over zero bytes and for the range index. Random
 * buffers come from fixed seeds, so a failure repeats with the same bytes.
 */
#include "crypto/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "binary_test_util.h"

namespace tesk {
namespace {

// The definition itself: one bit at a time, no table.
std::uint32_t referenceCrc(const std::uint8_t* bytes, std::size_t length) {
  // The register starts with all bits set and is inverted at the end, so empty input gives 0.
  std::uint32_t r = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    r ^= bytes[i];
    // Bits are taken lowest first, so the register shifts right, and the polynomial, in its
    // reflected form, is applied only when the bit shifted out is 1.
    for (int bit = 0; bit < 8; ++bit) r = (r & 1u) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return r ^ 0xFFFFFFFFu;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::uint32_t crcOf(std::string_view text) {
  return Crc32::compute(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size());
}

TEST(Crc32, KnownChecksums) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const auto& c : cases) EXPECT_EQ(crcOf(c.text), c.crc) << c.text;
}

TEST(Crc32, ChecksumOfTheWorkedFrame) {
  // Length field, key "QUEUE" and the integer value 0; the stored checksum
  // is A8 0E 47 8F.
  const auto frame =
      testing::hexBytes("18 00 00 00 01 05 51 55 45 55 45 01 00 00 00 00 00 00 00 00 A8 0E 47 8F");
  // The checksum is stored lowest byte first, so A8 0E 47 8F reads as 0x8F470EA8. It covers the 20
  // bytes before it, length field included: 0x18 is 24, which is 20 plus the 4 checksum bytes.
  EXPECT_EQ(Crc32::compute(frame.data(), 0, 20), 0x8F470EA8u);
  // The deleted frame for key 7: 40 CB 91 8A.
  const auto deleted = testing::hexBytes("0D 00 00 00 00 07 00 00 00 40 CB 91 8A");
  // Here the length 0x0D is 13: 9 bytes covered and 4 of checksum.
  EXPECT_EQ(Crc32::compute(deleted.data(), 0, 9), 0x8A91CB40u);
}

TEST(Crc32, OffsetAndLengthSelectTheRange) {
  const auto bytes = randomBytes(300, 1);
  // The largest pair ends at 100 + 199 = 299, inside the 300 bytes.
  for (std::size_t offset : {0u, 1u, 7u, 100u}) {
    for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 199u}) {
      EXPECT_EQ(Crc32::compute(bytes.data(), offset, length), referenceCrc(bytes.data() + offset, length))
          << offset << " " << length;
    }
  }
  EXPECT_EQ(Crc32::compute(std::span(bytes).subspan(5, 50)), referenceCrc(bytes.data() + 5, 50));
}

TEST(Crc32, EveryLengthAndAlignmentMatchesTheDefinition) {
  // Covers the tails of both the table code and the folding code.
  const auto bytes = randomBytes(1200, 2);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t length = 0; offset + length <= 1100; ++length) {
      const std::uint32_t expected = referenceCrc(bytes.data() + offset, length);
      // ASSERT stops at the first mismatch, as there are about 17,500 pairs of offset and length.
      ASSERT_EQ(Crc32::compute(bytes.data(), offset, length), expected) << offset << " " << length;
      // Calls the table code directly, so it is checked whichever path compute takes.
      ASSERT_EQ(Crc32::finish(Crc32::updateWithTables(Crc32::kInit, bytes.data() + offset, length)), expected)
          << offset << " " << length;
    }
  }
}

TEST(Crc32, LargeBufferMatchesTheDefinition) {
  // The 13 extra bytes leave an uneven tail after the long run.
  const auto bytes = randomBytes((1u << 20) + 13, 3);
  const std::uint32_t expected = referenceCrc(bytes.data(), bytes.size());
  EXPECT_EQ(Crc32::compute(bytes), expected);
  EXPECT_EQ(Crc32::finish(Crc32::updateWithTables(Crc32::kInit, bytes.data(), bytes.size())), expected);
}

TEST(Crc32, UpdateContinuesARunningChecksum) {
  const auto bytes = randomBytes(500, 4);
  const std::uint32_t whole = Crc32::compute(bytes);
  // Splits at 0 and 500 make one piece empty, which must leave the state as it was.
  for (std::size_t split : {0u, 1u, 64u, 100u, 499u, 500u}) {
    std::uint32_t state = Crc32::update(Crc32::kInit, bytes.data(), split);
    // The raw state is carried from call to call; finish belongs only after the last piece, since
    // it changes the value.
    state = Crc32::update(state, bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(Crc32::finish(state), whole) << split;
  }
}

TEST(Crc32, EveryFlippedBitChangesTheChecksum) {
  auto bytes = randomBytes(124, 5);
  const std::uint32_t original = Crc32::compute(bytes);
  for (std::size_t i = 0; i < bytes.size() * 8; ++i) {
    // Bit i lies in byte i / 8 at position i % 8, so i = 13 is bit 5 of byte 1. The same XOR below
    // restores it, so each checksum sees exactly one flipped bit.
    bytes[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_NE(Crc32::compute(bytes), original) << i;
    bytes[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
  }
}

TEST(Crc32, UpdateWithZerosEqualsFeedingThatManyZeroBytes) {
  const std::vector<std::uint8_t> zeros((1u << 20) + 5000, 0);
  // State 0 stays 0 over any number of zero bytes, so the other states are the ones that show a
  // wrong count.
  for (std::uint32_t state : {0u, 1u, 0x80000000u, Crc32::kInit, 0x12345678u}) {
    // Around the boundaries of the table digits (2^11, 2^22), and large.
    for (std::size_t count :
         {0u, 1u, 7u, 255u, 256u, 2047u, 2048u, 2049u, 4096u, 70000u, (1u << 20) + 4999u}) {
      EXPECT_EQ(Crc32::updateWithZeros(state, count), Crc32::updateWithTables(state, zeros.data(), count))
          << state << " " << count;
    }
  }
  // Beyond 2^22 and 2^33 bytes: x^(8(a + b)) = x^(8a) x^(8b).
  const std::uint64_t big = (std::uint64_t{1} << 22) + 12345;
  const std::uint64_t huge = (std::uint64_t{1} << 35) + 77;
  for (std::uint64_t count : {big, huge}) {
    EXPECT_EQ(Crc32::updateWithZeros(Crc32::updateWithZeros(0x5A5A5A5Au, count), 1000),
              Crc32::updateWithTables(Crc32::updateWithZeros(0x5A5A5A5Au, count), zeros.data(), 1000));
    // Counts like these exceed the zeros buffer, so the skip is compared with itself: count - 3
    // zeros followed by 3 more must equal count zeros in one step.
    EXPECT_EQ(Crc32::updateWithZeros(Crc32::updateWithZeros(0xC0FFEEu, count - 3), 3),
              Crc32::updateWithZeros(0xC0FFEEu, count));
  }
}

TEST(Crc32RangeIndex, EveryRangeHasTheChecksumOfItsBytes) {
  const std::size_t stride = Crc32RangeIndex::kStride;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, stride - 1, stride, stride + 1, 5 * stride + 17}) {
    const auto bytes = randomBytes(size, static_cast<unsigned>(size) + 6);
    const Crc32RangeIndex index(bytes);
    // Every range of the small buffers, with ends on, just before and just
    // after the index's checkpoints.
    for (std::size_t offset = 0; offset <= size; ++offset) {
      // Both ends run up to size inclusive, so empty ranges and ranges reaching the end are
      // covered; a size of 1 gives (0,0), (0,1) and (1,1).
      for (std::size_t end = offset; end <= size; ++end) {
        ASSERT_EQ(index.compute(offset, end - offset), Crc32::compute(bytes.data(), offset, end - offset))
            << size << ": " << offset << " " << end;
      }
    }
  }
  // Random ranges of a large buffer.
  const auto bytes = randomBytes((1u << 20) + 333, 7);
  const Crc32RangeIndex index(bytes);
  std::mt19937 random(8);
  for (int i = 0; i < 2000; ++i) {
    const std::size_t offset = random() % bytes.size();
    // The + 1 lets a range reach the end of the buffer. As offset is below the size, the divisor
    // is at least 2; at the last byte the length is 0 or 1.
    const std::size_t length = random() % (bytes.size() - offset + 1);
    ASSERT_EQ(index.compute(offset, length), Crc32::compute(bytes.data(), offset, length))
        << offset << " " << length;
  }
}

}  // namespace
}  // namespace tesk
