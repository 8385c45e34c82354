#include "crypto/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#define TESK_CRC32_CLMUL 1
#include <emmintrin.h>
#include <tmmintrin.h>
#include <wmmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

#include "util/precondition.h"

namespace tesk {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Slicing-by-16: tables[0] is the classic byte-at-a-time table; tables[k][n]
// is the register contribution of byte n followed by k zero bytes. Sixteen
// independent lookups per 16 input bytes let the processor overlap them
// instead of waiting on the register after every byte.
constexpr int kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables makeTables() {
  Tables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t r = n;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1u) ? (r >> 1) ^ kPolynomial : r >> 1;
    tables[0][n] = r;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < kSlices; ++k) {
      const std::uint32_t previous = tables[k - 1][n];
      tables[k][n] = tables[0][previous & 0xFFu] ^ (previous >> 8);
    }
  }
  return tables;
}

constexpr Tables kTables = makeTables();

static_assert(kTables[0][0] == 0x00000000u && kTables[0][1] == 0x77073096u && kTables[0][2] == 0xEE0E612Cu &&
              kTables[0][3] == 0x990951BAu);

inline std::uint64_t loadLittle64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = ((v & 0x00000000000000FFull) << 56) | ((v & 0x000000000000FF00ull) << 40) |
        ((v & 0x0000000000FF0000ull) << 24) | ((v & 0x00000000FF000000ull) << 8) |
        ((v & 0x000000FF00000000ull) >> 8) | ((v & 0x0000FF0000000000ull) >> 24) |
        ((v & 0x00FF000000000000ull) >> 40) | ((v & 0xFF00000000000000ull) >> 56);
  }
  return v;
}

inline std::uint32_t step16(std::uint32_t crc, const std::uint8_t* p) {
  const auto& t = kTables;
  const std::uint64_t a = loadLittle64(p) ^ crc;
  const std::uint64_t b = loadLittle64(p + 8);
  return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
         t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
         t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
         t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56];
}

std::uint32_t tableUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t length) {
  const auto& t = kTables;
  for (; length >= 16; p += 16, length -= 16) crc = step16(crc, p);
  // The tail in as few dependent steps as possible: 8, then 4, then single
  // bytes.
  if (length >= 8) {
    const std::uint64_t a = loadLittle64(p) ^ crc;
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][(a >> 24) & 0xFF] ^
          t[3][(a >> 32) & 0xFF] ^ t[2][(a >> 40) & 0xFF] ^ t[1][(a >> 48) & 0xFF] ^ t[0][a >> 56];
    p += 8;
    length -= 8;
  }
  if (length >= 4) {
    std::uint32_t a;
    std::memcpy(&a, p, sizeof a);
    if constexpr (std::endian::native == std::endian::big) {
      a = (a >> 24) | ((a >> 8) & 0xFF00u) | ((a << 8) & 0xFF0000u) | (a << 24);
    }
    a ^= crc;
    crc = t[3][a & 0xFF] ^ t[2][(a >> 8) & 0xFF] ^ t[1][(a >> 16) & 0xFF] ^ t[0][a >> 24];
    p += 4;
    length -= 4;
  }
  while (length-- > 0) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Polynomials modulo P in the register's representation, which is
// reflected: bit 31 holds x^0, bit 0 x^31. Without branches on the
// operands, so that the processor need not guess them.
constexpr std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (int i = 0; i < 32; ++i) {
    product ^= b & (0u - ((a >> (31 - i)) & 1u));
    b = (b >> 1) ^ (kPolynomial & (0u - (b & 1u)));  // b *= x
  }
  return product;
}

constexpr std::uint32_t kOne = 0x80000000u;

constexpr std::uint32_t xPowerModP(std::uint64_t exponent) {
  std::uint32_t result = kOne;
  std::uint32_t square = 0x40000000u;  // x
  for (; exponent != 0; exponent >>= 1) {
    if (exponent & 1u) result = multiplyModP(result, square);
    square = multiplyModP(square, square);
  }
  return result;
}

// x^(8n) for n split into three 11-bit digits: table d, entry v holds
// x^(8 v 2^(11 d)). Lengths of ranges in a buffer stay below 2^33 bytes.
constexpr int kDigitBits = 11;
constexpr int kDigits = 3;
using ZeroTables = std::array<std::array<std::uint32_t, std::size_t{1} << kDigitBits>, kDigits>;

const ZeroTables& zeroTables() {
  static const ZeroTables tables = [] {
    ZeroTables made{};
    std::uint32_t unit = xPowerModP(8);  // x^(8 2^(11 d)) for the current d
    for (auto& table : made) {
      table[0] = kOne;
      for (std::size_t v = 1; v < table.size(); ++v) table[v] = multiplyModP(table[v - 1], unit);
      unit = multiplyModP(table.back(), unit);
    }
    return made;
  }();
  return tables;
}

#ifdef TESK_CRC32_CLMUL

// Folding with carry-less multiplication. The register only ever holds the
// input polynomial modulo P, so a 16-byte block may be replaced by its
// product with x^(8d) mod P, placed d bytes further on, without changing
// the result. Four 16-byte accumulators are folded 64 bytes ahead while the
// input lasts, then into one another and onto the rest of the input, and
// the last 16 bytes are reduced modulo P by carry-less multiplications too.

// The multiplier that moves a lane of a 16-byte block `distance` bytes
// ahead: the first (low) lane by x^(8d+32), the second by x^(8d-32), as
// 33-bit reflected constants (the extra low bit absorbs the one-bit offset
// of a reflected carry-less product).
constexpr std::uint64_t foldConstant(unsigned exponent) {
  return static_cast<std::uint64_t>(xPowerModP(exponent)) << 1;
}

constexpr std::uint64_t kFold64Low = foldConstant(8 * 64 + 32);
constexpr std::uint64_t kFold64High = foldConstant(8 * 64 - 32);
constexpr std::uint64_t kFold16Low = foldConstant(8 * 16 + 32);
constexpr std::uint64_t kFold16High = foldConstant(8 * 16 - 32);

// The last steps of the reduction: x^64 mod P for folding 64 bits to 32,
// and for the Barrett reduction P itself (reflected, 33 bits) and the
// quotient mu = x^64 / P (reflected, 33 bits).
constexpr std::uint64_t kFold4 = foldConstant(8 * 4 + 32);
constexpr std::uint64_t kBarrettP = 0x1DB710641ull;
constexpr std::uint64_t kBarrettMu = 0x1F7011641ull;

// pshufb masks that move the bytes of a 16-byte block: loaded from byte
// n, a block's first n bytes to its top; from byte 16 + n, its bytes from
// n on to its bottom. 0x80 clears a byte.
alignas(16) constexpr std::uint8_t kShiftMasks[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

static_assert(kFold64Low == 0x154442BD4ull && kFold64High == 0x1C6E41596ull && kFold16Low == 0x1751997D0ull &&
              kFold16High == 0x0CCAA009Eull && kFold4 == 0x163CD6124ull);

bool cpuHasClmul() {
#if defined(_MSC_VER) && !defined(__clang__)
  int info[4];
  __cpuid(info, 1);
  return (info[2] & (1 << 1)) != 0 && (info[2] & (1 << 9)) != 0;
#else
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_PCLMUL) != 0 && (c & bit_SSSE3) != 0;
#endif
}

#if defined(__GNUC__) || defined(__clang__)
#define TESK_TARGET_CLMUL __attribute__((target("sse2,ssse3,pclmul")))
#else
#define TESK_TARGET_CLMUL
#endif

TESK_TARGET_CLMUL inline __m128i fold(__m128i x, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11));
}

inline __m128i load128(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Requires length >= 64.
TESK_TARGET_CLMUL std::uint32_t updateWithClmul(std::uint32_t crc, const std::uint8_t* p,
                                                std::size_t length) {
  const __m128i by64 =
      _mm_set_epi64x(static_cast<long long>(kFold64High), static_cast<long long>(kFold64Low));
  const __m128i by16 =
      _mm_set_epi64x(static_cast<long long>(kFold16High), static_cast<long long>(kFold16Low));

  // A starting register is the same as that value XORed into the first four
  // input bytes with a zero register.
  __m128i x0 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load128(p + 16);
  __m128i x2 = load128(p + 32);
  __m128i x3 = load128(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x0 = _mm_xor_si128(fold(x0, by64), load128(p));
    x1 = _mm_xor_si128(fold(x1, by64), load128(p + 16));
    x2 = _mm_xor_si128(fold(x2, by64), load128(p + 32));
    x3 = _mm_xor_si128(fold(x3, by64), load128(p + 48));
  }
  __m128i x = _mm_xor_si128(fold(x0, by16), x1);
  x = _mm_xor_si128(fold(x, by16), x2);
  x = _mm_xor_si128(fold(x, by16), x3);
  for (; length >= 16; p += 16, length -= 16) x = _mm_xor_si128(fold(x, by16), load128(p));

  if (length != 0) {
    // The last `length` bytes extend the 16 of x: the last 16 bytes of the
    // message are x's bytes from `length` on followed by them, and x's first
    // `length` bytes, as a block that ends where those begin, are folded 16
    // bytes ahead onto it. The bytes before the tail lie in the input, so
    // the tail is read as the last 16 bytes of it and masked.
    const __m128i toTop = load128(kShiftMasks + length);
    const __m128i toBottom = load128(kShiftMasks + 16 + length);
    const __m128i tail = _mm_and_si128(load128(p + length - 16), _mm_shuffle_epi8(_mm_set1_epi8(-1), toTop));
    x = _mm_xor_si128(_mm_xor_si128(fold(_mm_shuffle_epi8(x, toTop), by16), _mm_shuffle_epi8(x, toBottom)),
                      tail);
  }

  // 128 bits to 64: the low half moved 8 bytes ahead onto the high one.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, by16, 0x10));
  // 64 bits to 32 (x^32 mod P in the same form), then the Barrett reduction
  // modulo P, with mu = x^64 / P.
  const __m128i by4 = _mm_set_epi64x(0, static_cast<long long>(kFold4));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), by4, 0x00));
  const __m128i barrett =
      _mm_set_epi64x(static_cast<long long>(kBarrettMu), static_cast<long long>(kBarrettP));
  __m128i quotient = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(quotient, barrett, 0x00));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

const bool kHasClmul = cpuHasClmul();

// multiplyModP by one carry-less multiplication. Shifted left by one, the
// 63-bit product of two reflected operands is the reflected 64-bit
// product: its high half holds x^0 to x^31, its low half L the terms
// x^32 to x^63, that is L x^32, which is L run through four zero bytes.
TESK_TARGET_CLMUL std::uint32_t multiplyWithClmul(std::uint32_t a, std::uint32_t b) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)),
                                               _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
  const std::uint64_t reflected = static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) << 1;
  const auto beyond = static_cast<std::uint32_t>(reflected);
  const auto& t = kTables;
  return static_cast<std::uint32_t>(reflected >> 32) ^ t[3][beyond & 0xFF] ^ t[2][(beyond >> 8) & 0xFF] ^
         t[1][(beyond >> 16) & 0xFF] ^ t[0][beyond >> 24];
}

#endif  // TESK_CRC32_CLMUL

// multiplyModP, by the processor's carry-less multiplication where it has
// one: the search past damage does a few per offset it tries.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
#ifdef TESK_CRC32_CLMUL
  if (kHasClmul) return multiplyWithClmul(a, b);
#endif
  return multiplyModP(a, b);
}

}  // namespace

std::uint32_t Crc32::update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
#ifdef TESK_CRC32_CLMUL
  if (length >= 64 && kHasClmul) return updateWithClmul(crc, bytes, length);
#endif
  return tableUpdate(crc, bytes, length);
}

std::uint32_t Crc32::updateWithTables(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
  return tableUpdate(crc, bytes, length);
}

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length) {
  return finish(update(kInit, bytes + offset, length));
}

std::uint32_t Crc32::updateWithZeros(std::uint32_t state, std::uint64_t count) {
  const ZeroTables& tables = zeroTables();
  constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;
  for (int d = 0; d < kDigits && count != 0; ++d, count >>= kDigitBits) {
    if ((count & kDigitMask) != 0) state = multiply(state, tables[d][count & kDigitMask]);
  }
  // Beyond the tables (no buffer is that large): powers of x^(8 2^33) by
  // squaring.
  if (count != 0) {
    std::uint32_t power = multiply(tables[kDigits - 1].back(), tables[kDigits - 1][1]);
    for (; count != 0; count >>= 1) {
      if (count & 1u) state = multiply(state, power);
      power = multiply(power, power);
    }
  }
  return state;
}

Crc32RangeIndex::Crc32RangeIndex(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  checkpoints_.reserve(bytes.size() / kStride + 1);
  std::uint32_t state = 0;
  checkpoints_.push_back(state);
  for (std::size_t at = 0; bytes.size() - at >= kStride; at += kStride) {
    state = Crc32::update(state, bytes.data() + at, kStride);
    checkpoints_.push_back(state);
  }
}

std::uint32_t Crc32RangeIndex::_prefix(std::size_t end) const {
  const std::size_t checkpoint = end / kStride;
  const std::size_t from = checkpoint * kStride;
  return Crc32::update(checkpoints_[checkpoint], bytes_.data() + from, end - from);
}

std::uint32_t Crc32RangeIndex::compute(std::size_t offset, std::size_t length) const {
  TESK_PRECONDITION(offset <= bytes_.size() && length <= bytes_.size() - offset);
  // A short range costs less checksummed directly than two prefixes.
  if (length <= 2 * kStride) return Crc32::compute(bytes_.data(), offset, length);
  return Crc32::finish(_prefix(offset + length) ^
                       Crc32::updateWithZeros(_prefix(offset) ^ Crc32::kInit, length));
}

}  // namespace tesk
