#include "binary/utf8.h"

#include <string>

#include "tesk/tesk_error.h"

namespace tesk::utf8 {

std::size_t firstInvalid(const std::uint8_t* bytes, std::size_t length) noexcept {
  std::size_t i = 0;
  while (i < length) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= length) break;
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The ranges of the second byte exclude overlong forms (after E0, F0),
    // surrogates (after ED) and code points above U+10FFFF (after F4).
    std::size_t need;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;  // a continuation byte, C0, C1 or F5 to FF
    }
    if (length - i <= need) return i;  // truncated sequence
    if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
    for (std::size_t k = 2; k <= need; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return i;
    }
    i += need + 1;
  }
  return length;
}

void requireValid(const std::uint8_t* bytes, std::size_t length) {
  if (isAscii(bytes, length)) return;
  const std::size_t bad = firstInvalid(bytes, length);
  if (bad != length) { throw FormatError("Malformed UTF-8 at byte " + std::to_string(bad) + "."); }
}

}  // namespace tesk::utf8
