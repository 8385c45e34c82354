#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tesk/binary/key.h"

namespace tesk {

// The order of keys: a negative result when `a` sorts before `b`, zero when
// they are equal, positive when `a` sorts after `b`. Only the sign counts.
using KeyComparator = int (*)(const Key& a, const Key& b);

// All integer keys first, ascending by value; then all string keys, compared
// by UTF-16 code units (the first differing unit decides, a prefix sorts
// first). An integer key never equals a string key.
int defaultKeyComparator(const Key& a, const Key& b);

// defaultKeyComparator with its body in view, so that a search loop that
// knows it is given that comparator can have the comparison inlined.
struct DefaultKeyOrder {
  static constexpr KeyComparator function = &defaultKeyComparator;

  static int compare(const Key& a, const Key& b) noexcept {
    if (a.isInt()) {
      if (!b.isInt()) return -1;
      const std::int64_t x = a.intUnchecked();
      const std::int64_t y = b.intUnchecked();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (b.isInt()) return 1;
    return compareUtf16(a.stringUnchecked(), b.stringUnchecked());
  }

  // Keys are UTF-8. Byte order is code-point order, and code-point order is
  // UTF-16 order except for one pair of ranges: a supplementary character
  // (U+10000 and up, a surrogate pair in UTF-16, lead byte F0..F4) sorts
  // before U+E000..U+FFFF (lead byte EE or EF), because surrogates start at
  // D800. Lead bytes are the only place where these bytes occur, so moving
  // EE and EF above every other byte value gives UTF-16 order when applied
  // to the first differing byte. Applied to arbitrary bytes it is still a
  // total order (plain lexicographic order over a permuted alphabet), so
  // malformed text cannot break the index.
  static unsigned byteWeight(unsigned char byte) noexcept {
    if (byte < 0xEE) return byte;
    if (byte <= 0xEF) return byte + 0x10u;  // EE, EF -> FE, FF
    return byte - 2u;                       // F0..FF -> EE..FD
  }

  // Index of the first byte where the two ranges differ, or n.
  static std::size_t firstDifference(const unsigned char* pa, const unsigned char* pb,
                                     std::size_t n) noexcept {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
      }
    }
    while (i < n && pa[i] == pb[i]) ++i;
    return i;
  }

  static int compareUtf16(std::string_view a, std::string_view b) noexcept {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const std::size_t i = firstDifference(pa, pb, n);
    if (i == n) {
      if (a.size() == b.size()) return 0;
      return a.size() < b.size() ? -1 : 1;
    }
    const unsigned char ca = pa[i];
    const unsigned char cb = pb[i];
    if ((ca | cb) < 0xEE) return ca < cb ? -1 : 1;  // the common case
    return byteWeight(ca) < byteWeight(cb) ? -1 : 1;
  }
};

}  // namespace tesk
