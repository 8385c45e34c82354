/*
 * Checks a key against the range, length and text limits of its encoding and throws at the first
 * one broken.
 */
#include "binary/format_limits.h"

#include <string>

#include "binary/utf8.h"
#include "tesk/tesk_error.h"

namespace tesk {

void requireEncodableKey(const Key& key) {
  if (key.isInt()) {
    const std::int64_t value = key.asInt();
    if (value < 0 || value > kMaxIntKey) {
      throw TeskError("Integer keys must lie between 0 and 4294967295, got " + std::to_string(value) + ".");
    }
    return;
  }
  const std::string_view text = key.asString();
  // Counts bytes, not characters: 128 letters of two bytes each make 256 and are refused.
  if (text.size() > kMaxStringKeyBytes) {
    throw TeskError("String keys can have at most 255 bytes of UTF-8, got " + std::to_string(text.size()) +
                    ".");
  }
  if (!utf8::isValid(text)) throw TeskError("String keys must be well-formed UTF-8.");
}

}  // namespace tesk
